/*
 * Runs the peer program as a child process and talks to it in lines of text: commands go to its
 * standard input, and its output is split into event lines. `launch` drops the record of an
 * earlier run and waits for the line `started`. `readLines` fills `m_lines` and, in step with it,
 * `m_taken`, whose flags let `waitFor` hand out each line once. The waits poll with
 * `QTest::qWait`, since that runs the event loop through which the output arrives.
 */
#include "peerprocess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtTest>

#include "testsupport.h"

PeerProcess::PeerProcess(QObject *parent)
    : QObject(parent)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &PeerProcess::readLines);
}

PeerProcess::~PeerProcess()
{
    stop();
}

void PeerProcess::stop(bool kill)
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Closing the input gives the service three seconds to end by itself; after that it is killed
    // all the same.
    if (!kill) {
        m_process.closeWriteChannel();
        if (m_process.waitForFinished(3000))
            return;
    }
    m_process.kill();
    m_process.waitForFinished(3000);
}

QString PeerProcess::uniqueLoopback()
{
    // The second number lies in 100 to 249 and the last in 1 to 254; the third is the low byte of
    // the process number, 52 for process 4660.
    auto *random = QRandomGenerator::global();
    return QStringLiteral("127.%1.%2.%3")
            .arg(100 + random->bounded(150))
            .arg(QCoreApplication::applicationPid() & 0xff)
            .arg(1 + random->bounded(254));
}

bool PeerProcess::start(const QStringList &arguments)
{
    return launch(peerProgram(), {}, arguments);
}

bool PeerProcess::startBundled(const QStringList &arguments)
{
    return launch(QStringLiteral("bash"),
                  {QStringLiteral(KAVRO_SOURCE_DIR "/tools/bundled-service.sh"), peerProgram()},
                  arguments);
}

bool PeerProcess::launch(const QString &program,
                         const QStringList &before,
                         const QStringList &arguments)
{
    m_address = uniqueLoopback();
    m_lines.clear();
    m_taken.clear();
    m_partial.clear();
    const QStringList own{QStringLiteral("--control"),
                          QStringLiteral("--address"),
                          m_address,
                          QStringLiteral("--store"),
                          m_store.path()};
    m_process.start(program, before + own + arguments);
    if (!m_process.waitForStarted(10000))
        return false;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000 && m_process.state() == QProcess::Running) {
        if (m_lines.contains(QStringLiteral("started")))
            return true;
        QTest::qWait(5);
    }
    return m_lines.contains(QStringLiteral("started"));
}

quint16 PeerProcess::port(quint16 requested) const
{
    // The space after the number keeps a request for 80 from matching a line about 8080.
    const QString prefix = QStringLiteral("listening %1 ").arg(requested);
    for (const QString &line : m_lines) {
        if (line.startsWith(prefix))
            return quint16(line.mid(prefix.size()).toUInt());
    }
    return 0;
}

bool PeerProcess::failedToListen() const
{
    return count(QStringLiteral("cannot-listen")) > 0;
}

void PeerProcess::command(const QString &line)
{
    m_process.write(line.toUtf8() + '\n');
    // Waits for the first word alone: after `drop 7` the answer is `done drop`. A time-out ends
    // the wait without a sign to the caller.
    waitFor(QStringLiteral("done ") + line.section(QLatin1Char(' '), 0, 0));
}

QString PeerProcess::waitFor(const QString &prefix, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    forever {
        for (int i = 0; i < m_lines.size(); ++i) {
            if (!m_taken[i] && m_lines[i].startsWith(prefix)) {
                m_taken[i] = true;
                return m_lines[i];
            }
        }
        if (timer.elapsed() > timeoutMs)
            return QString();
        QTest::qWait(5);
    }
}

int PeerProcess::count(const QString &prefix) const
{
    int n = 0;
    for (const QString &line : m_lines)
        n += line.startsWith(prefix) ? 1 : 0;
    return n;
}

void PeerProcess::readLines()
{
    // A read may stop inside a line or a character, so bytes without a line end wait in
    // `m_partial` for the next one.
    m_partial += m_process.readAllStandardOutput();
    int end;
    while ((end = m_partial.indexOf('\n')) >= 0) {
        m_lines.append(QString::fromUtf8(m_partial.left(end)));
        m_taken.append(false);
        m_partial.remove(0, end + 1);
    }
}
