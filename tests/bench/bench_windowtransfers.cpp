#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

#include "app/commandline.h"
#include "app/kavro.h"
#include "app/runmainwindow.h"
#include "core/abstractprovider.h"
#include "core/hashcode.h"
#include "core/ratecontroller.h"
#include "core/rctcpsocket.h"
#include "core/settingskeys.h"
#include "core/task.h"
#include "core/tasks.h"
#include "core/tools.h"
#include "core/userauth.h"
#include "core/vexoprovider.h"
#include "platform/singleapplication.h"
#include "benchmode.h"
#include "bytetrace.h"
#include "delayline.h"
#include "peerprocess.h"
#include "recordingdesktopservices.h"
#include "recordingmessages.h"
#include "recordingpowerservices.h"
#include "recordingtrayservices.h"
#include "taskfixtures.h"
#include "transferfixtures.h"
#include "windowfixtures.h"

using namespace TransferFixtures;

// Prints how well the limits hold for a transfer the program runs as a user meets it: the main
// window with its task file, its queue, transfer manager and provider, the limit from the
// settings, against the bundled service over loopback and over links with a round trip of
// their own. Figures only: nothing here fails on speed.
namespace {
constexpr qint64 MiB = 1 << 20;
// Ten seconds at the no-limit rate, with room.
const qint64 FileSize = (quickBenchmarks() ? 96 : 640) * MiB + 3;
const int MeasureMs = quickBenchmarks() ? 4000 : 10000;
// A link's erratic run shows only among several.
const int Runs = quickBenchmarks() ? 1 : 3;
const int FirstByteMs = 60000;
constexpr int SampleMs = 10;
// What a real link carries in one packet.
constexpr int LinkMtu = 1500;
const QString Account = QStringLiteral("moderator");
const QString SourceName = QStringLiteral("window-source.bin");

QSettings *store()
{
    return Tools::instance()->settings();
}

QString limitName(int kilobytes)
{
    if (kilobytes <= 0)
        return QStringLiteral("no limit");
    return kilobytes >= 1024 ? QStringLiteral("%1 MB/s").arg(kilobytes / 1024)
                             : QStringLiteral("%1 KB/s").arg(kilobytes);
}

const char *direction(bool upload)
{
    return upload ? "upload" : "download";
}

// What one run counted, from the window's start: the task's bytes and the socket's.
struct Counts
{
    ByteTrace task;
    ByteTrace socket;
    qint64 firstByteMs = -1;
};

// Samples the window's only task until MeasureMs after its first byte, then closes the window.
class Sampler : public QObject
{
public:
    Sampler(Kavro &window, bool upload, Counts &counts)
        : m_window(window)
        , m_upload(upload)
        , m_counts(counts)
    {
        m_clock.start();
        connect(&m_timer, &QTimer::timeout, this, [this] { sample(); });
        m_timer.start(SampleMs);
    }

private:
    void sample()
    {
        const qint64 now = m_clock.elapsed();
        const QList<Task *> tasks = Tasks::instance()->tasks();
        Task *task = tasks.isEmpty() ? nullptr : tasks.first();
        const qint64 moved = task ? qint64(task->transferred()) : 0;
        if (moved > 0 && m_counts.firstByteMs < 0)
            m_counts.firstByteMs = now;
        if (m_counts.firstByteMs >= 0)
            m_counts.task.add(now, moved);
        // From before the task's first byte: what the socket read while the task's first block
        // filled belongs to the seconds it was read in, not to the first sample's.
        if (task)
            sampleSocket(task, now);
        const bool measured
                = m_counts.firstByteMs >= 0 && now >= m_counts.firstByteMs + MeasureMs + 100;
        if (measured || (m_counts.firstByteMs < 0 && now > FirstByteMs)
            || (task && task->status() == Task::Done)) {
            m_timer.stop();
            m_window.close();
        }
    }

    // A retry brings a new provider and socket: their counts add to those before.
    void sampleSocket(Task *task, qint64 now)
    {
        // Looked up, not asked of the manager, which would make a provider before its time; a
        // retry's provider comes after the one it replaces.
        const QList<RcTcpSocket *> sockets = task->manager()->findChildren<RcTcpSocket *>();
        if (sockets.isEmpty())
            return;
        RcTcpSocket *socket = sockets.last();
        if (socket != m_socket) {
            m_base += m_last;
            m_socket = socket;
        }
        m_last = m_upload ? socket->bytesMovedOut() : socket->bytesMovedIn();
        m_counts.socket.add(now, m_base + m_last);
    }

    Kavro &m_window;
    bool m_upload;
    Counts &m_counts;
    QTimer m_timer;
    QElapsedTimer m_clock;
    RcTcpSocket *m_socket = nullptr;
    qint64 m_base = 0;
    qint64 m_last = 0;
};
} // namespace

class BenchWindowTransfers : public QObject
{
    Q_OBJECT

public:
    explicit BenchWindowTransfers(SingleApplication &app)
        : m_app(app)
    {
    }

private slots:
    void initTestCase();
    void transfers_data();
    void transfers();
    void cleanupTestCase();

private:
    void openLink(int roundTripMs);
    QString startService();
    QString storeFile();
    void onClient(const std::function<void()> &work);
    Counts runWindow(bool upload, int limitKB);

    SingleApplication &m_app;
    RecordingDesktopServices m_desktop;
    RecordingMessages m_messages;
    RecordingTrayServices m_tray;
    RecordingPowerServices m_power;
    QTemporaryDir m_sources;
    // The link of the rows run last, with its service and the file stored there.
    int m_roundTripMs = -1;
    QString m_linkSkipped;
    QString m_linkBroken;
    qint64 m_sendBufferMax = 0;
    std::unique_ptr<DelayLine> m_line;
    std::unique_ptr<PeerProcess> m_peer;
    QString m_storedKey;
};

void BenchWindowTransfers::initTestCase()
{
    Task::registerMetaTypes();
    AbstractProvider::registerMetaTypes();
    QVERIFY(m_sources.isValid());
    const QByteArray block = pattern(MiB);
    QFile source(m_sources.filePath(SourceName));
    QVERIFY(source.open(QIODevice::WriteOnly));
    for (qint64 left = FileSize; left > 0; left -= block.size())
        QVERIFY(source.write(block.constData(), qMin<qint64>(left, block.size())) > 0);
    source.close();
    // Each window logs in at its start with these credentials; a close asks nothing.
    store()->setValue(QStringLiteral("Main/UserData"),
                      UserAuth(Account, Account).encodeStoredCredentials());
    store()->setValue(Key::MainAskBeforeClose, false);
}

void BenchWindowTransfers::transfers_data()
{
    QTest::addColumn<int>("roundTrip");
    QTest::addColumn<bool>("upload");
    QTest::addColumn<int>("limitKB");
    // Link by link, so that each link's service and stored file serve all of its rows.
    for (int roundTrip : {0, 20, 100}) {
        for (bool upload : {false, true}) {
            for (int limit : {300, 5 * 1024, 0}) {
                if (quickBenchmarks()
                    && !((roundTrip == 0 && limit == 300) || (roundTrip == 20 && limit == 0)))
                    continue;
                if (quickBenchmarks() && upload)
                    continue;
                QTest::addRow("%s at %s, %s",
                              direction(upload),
                              qPrintable(limitName(limit)),
                              qPrintable(roundTrip > 0
                                                 ? QStringLiteral("round trip %1 ms").arg(roundTrip)
                                                 : QStringLiteral("loopback")))
                        << roundTrip << upload << limit;
            }
        }
    }
}

// The average over the MeasureMs from the first byte against the limit, within a few per cent
// either way (a limit that comes late lets the start run far above it), and the busiest second
// at the socket; with no limit the average against the controller's cap. Each case runs
// Runs times; its goal holds when it holds in every run.
void BenchWindowTransfers::transfers()
{
    QFETCH(int, roundTrip);
    QFETCH(bool, upload);
    QFETCH(int, limitKB);
    if (roundTrip != m_roundTripMs)
        openLink(roundTrip);
    if (!m_linkSkipped.isEmpty()) {
        qInfo("skipped: %s", qPrintable(m_linkSkipped));
        return;
    }
    QVERIFY2(m_linkBroken.isEmpty(), qPrintable(m_linkBroken));
    const double rate = limitKB > 0 ? limitKB * 1024.0 : double(RateController::NoLimit);
    QVector<double> averages;
    QVector<double> busiest;
    for (int i = 0; i < Runs; ++i) {
        const Counts counts = runWindow(upload, limitKB);
        if (counts.firstByteMs < 0)
            qInfo("the service's last lines:\n%s",
                  qPrintable(m_peer->lines().mid(m_peer->lines().size() - 30).join('\n')));
        QVERIFY2(counts.firstByteMs >= 0, "no byte moved");
        const qint64 from = counts.firstByteMs;
        averages << counts.task.movedBetween(from, from + MeasureMs) * 1000.0 / MeasureMs / rate;
        busiest << counts.socket.busiestSecond() / rate;
        const qint64 settledMs = MeasureMs - 2000;
        qInfo("run %d: first byte %lld ms after the start; average %.3f x the rate, from 2 s on "
              "%.3f; busiest second at the socket %.3f, from 2 s on %.3f",
              i + 1,
              from,
              averages.last(),
              counts.task.movedBetween(from + 2000, from + MeasureMs) * 1000.0 / settledMs / rate,
              busiest.last(),
              counts.socket.busiestSecond(from + 2000) / rate);
    }
    const Spread average = spread(averages);
    if (limitKB <= 0) {
        qInfo("FIGURE %s: %.1f MiB/s over %d s from the first byte, %.3f x the cap of %.0f B/s "
              "(median of %d, min %.3f, max %.3f; goal >= 0.95 in every run): %s",
              QTest::currentDataTag(),
              average.median * rate / MiB,
              MeasureMs / 1000,
              average.median,
              rate,
              Runs,
              average.min,
              average.max,
              goalText(average.min >= 0.95));
        if (upload && roundTrip > 0)
            qInfo("one stream's bound with the client's largest send buffer (%lld bytes) over a "
                  "%d ms round trip: %.3f x the cap",
                  m_sendBufferMax,
                  roundTrip,
                  m_sendBufferMax * 1000.0 / roundTrip / rate);
        return;
    }
    const Spread peak = spread(busiest);
    qInfo("FIGURE %s: average %.3f x the limit over %d s from the first byte (median of %d, min "
          "%.3f, max %.3f; goal 0.97 to 1.03 in every run): %s; busiest second at the socket %.4f "
          "(min %.4f, max %.4f; goal <= 1.05 in every run): %s",
          QTest::currentDataTag(),
          average.median,
          MeasureMs / 1000,
          Runs,
          average.min,
          average.max,
          goalText(average.min >= 0.97 && average.max <= 1.03),
          peak.median,
          peak.min,
          peak.max,
          goalText(peak.max <= 1.05));
}

void BenchWindowTransfers::cleanupTestCase()
{
    onClient([] { RateController::instance()->setDownloadLimit(0); });
    m_peer.reset();
    m_line.reset();
    store()->remove(Key::ConnectionDownloadSpeedLimit);
    store()->remove(Key::ConnectionUploadSpeedLimit);
}

// A fresh link with the service on its far side and the file stored there. A machine without
// namespaces or TUN devices skips the link; a service that fails on it fails its rows.
void BenchWindowTransfers::openLink(int roundTripMs)
{
    m_peer.reset();
    m_line.reset();
    m_storedKey.clear();
    m_linkSkipped.clear();
    m_roundTripMs = roundTripMs;
    if (roundTripMs > 0) {
        m_line = std::make_unique<DelayLine>();
        const QString why = m_line->open(roundTripMs, LinkMtu);
        if (!why.isEmpty()) {
            m_linkSkipped = QStringLiteral("no delay line: %1").arg(why);
            return;
        }
    }
    onClient([this] {
        QFile wmem(QStringLiteral("/proc/sys/net/ipv4/tcp_wmem"));
        m_sendBufferMax = wmem.open(QIODevice::ReadOnly)
                ? wmem.readAll().simplified().split(' ').value(2).toLongLong()
                : 0;
    });
    m_linkBroken = startService();
    if (m_linkBroken.isEmpty())
        m_linkBroken = storeFile();
}

// The service as the README starts it, one file server beside the login host; over a delay
// line both on its server side.
QString BenchWindowTransfers::startService()
{
    m_peer = std::make_unique<PeerProcess>();
    QStringList arguments{"--login-ports",
                          "0",
                          "--file-server-port",
                          "0",
                          "--web-port",
                          "0",
                          "--account",
                          Account + ":" + Account + ":1010:2:7"};
    QString host = PeerProcess::uniqueLoopback();
    bool started = false;
    if (m_line) {
        host = QString::fromLatin1(DelayLine::ServerAddress);
        arguments << "--address" << host;
    }
    arguments << "--file-server" << QStringLiteral("%1:%2:1099511627776").arg(ServerId).arg(host);
    if (m_line)
        m_line->inServer([&] { started = m_peer->start(arguments); });
    else
        started = m_peer->start(arguments);
    const QString port = m_peer->waitFor(QStringLiteral("file-server-port "));
    if (!started || port.isEmpty())
        return QStringLiteral("the service did not start");
    store()->setValue(QStringLiteral("Connection/LoginHost"), m_line ? host : m_peer->address());
    store()->setValue(QStringLiteral("Connection/LSPort"), m_peer->port(0));
    store()->setValue(QStringLiteral("Connection/FSPort"), port.section(' ', 1).toInt());
    return QString();
}

// Uploads the source file once over a plain socket, for the downloads of this link.
QString BenchWindowTransfers::storeFile()
{
    QString why;
    onClient([&] {
        if (!logIn(Account)) {
            why = QStringLiteral("no login");
            return;
        }
        Task task;
        if (!prepareTask(task, FileSize, SourceName)) {
            why = QStringLiteral("no key");
            return;
        }
        VexoProvider provider(&task, false);
        QElapsedTimer clock;
        clock.start();
        const Outcome outcome = runUpload(provider, m_sources.filePath(SourceName));
        if (!outcome.finished)
            why = QStringLiteral("the file was not stored (error %1 after %2 ms, %3 bytes sent)")
                          .arg(outcome.error)
                          .arg(clock.elapsed())
                          .arg(task.transferred());
        else
            m_storedKey = task.hashcode()->toString();
    });
    return why;
}

// Client work happens on the client's side of the link, so that its sockets live there.
void BenchWindowTransfers::onClient(const std::function<void()> &work)
{
    if (m_line)
        m_line->inClient(work);
    else
        work();
}

// One window with one running task in its task file, as the program finds it at its start.
Counts BenchWindowTransfers::runWindow(bool upload, int limitKB)
{
    QTemporaryDir targets;
    TaskFixtures::StoredTask running;
    running.upload = upload;
    running.hashcode = upload ? newKey(SourceName, FileSize) : m_storedKey;
    running.folder = upload ? m_sources.path() : targets.path();
    running.status = Task::Running;
    TaskFixtures::writeTaskFile(TaskFixtures::taskFile(4, {running}));
    store()->setValue(Key::ConnectionDownloadSpeedLimit, upload ? 0 : limitKB);
    store()->setValue(Key::ConnectionUploadSpeedLimit, upload ? limitKB : 0);
    WindowFixtures::resetCloseFlags();
    Counts counts;
    std::unique_ptr<Sampler> sampler;
    onClient([&] {
        runMainWindow(m_app, CommandLine({"Kavro"}), nullptr, [&](Kavro &window) {
            sampler = std::make_unique<Sampler>(window, upload, counts);
        });
    });
    sampler.reset();
    // The close leaves its flags set, and a provider started under them stops at once.
    WindowFixtures::resetCloseFlags();
    TaskFixtures::clearTasks();
    // The controller holds every second to the limit, also the one before the next run.
    QTest::qWait(1100);
    return counts;
}

int main(int argc, char *argv[])
{
    // An id of its own, so that the program's own id stays free.
    SingleApplication app(QStringLiteral("kavro-window-bench"), argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    BenchWindowTransfers bench(app);
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&bench, argc, argv);
}

#include "bench_windowtransfers.moc"
