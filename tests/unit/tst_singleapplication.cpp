/*
 * Runs the instance program as real child processes and reads what they print. The first process
 * started with an id is expected to report "primary" and keep running, a second one with the same
 * id reports "secondary" and exits, and a process given a message as well hands it to the primary,
 * which prints it. Both tests take a new id from newId(), wait for the primary's line before
 * starting anything else, and kill the primary at the end.
 */
#include <QDir>
#include <QProcess>
#include <QtTest>

#include "testsupport.h"

// A process of the instance program whose output lines are collected.
class Instance
{
public:
    explicit Instance(const QProcessEnvironment &environment)
    {
        m_process.setProcessEnvironment(environment);
        // Error output goes to the test's own error stream, so lines() compares standard output
        // alone.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }

    void start(const QStringList &arguments) { m_process.start(instanceProgram(), arguments); }
    QProcess &process() { return m_process; }

    // Each read drains the pipe, so the bytes are gathered in m_output and every call returns all
    // lines since the start. The retrying compares depend on that. Decoding the whole buffer anew
    // also keeps a UTF-8 character intact when two reads split it.
    QStringList lines()
    {
        m_output += m_process.readAllStandardOutput();
        return QString::fromUtf8(m_output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

class TestSingleApplication : public QObject
{
    Q_OBJECT

private slots:
    void handOver_data();
    void handOver();
    void crashedPrimaryIsRecovered();

private:
    static QString newId();
    static int send(const QProcessEnvironment &environment, const QString &id, const QString &text);
};

QString TestSingleApplication::newId()
{
    static int count = 0;
    return QStringLiteral("instance-test-%1").arg(++count);
}

// Returns the sender's exit code, or -1 if it did not start or finish within 30 seconds.
int TestSingleApplication::send(const QProcessEnvironment &environment,
                                const QString &id,
                                const QString &text)
{
    Instance sender(environment);
    sender.start({id, text});
    if (!sender.process().waitForFinished(30000))
        return -1;
    return sender.process().exitCode();
}

void TestSingleApplication::handOver_data()
{
    QTest::addColumn<bool>("runtimeDir");
    QTest::addColumn<QString>("message");
    QTest::newRow("link") << true << QStringLiteral("kavro://download/?hashcode=a1b2");
    QTest::newRow("long text") << true << QString(100000, QLatin1Char('x'));
    QTest::newRow("temporary folder, non-ASCII")
            << false << QString::fromUtf8("Zażółć gęślą jaźń \xf0\x9f\x93\x81");
}

void TestSingleApplication::handOver()
{
    QFETCH(bool, runtimeDir);
    QFETCH(QString, message);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!runtimeDir)
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    const QString folder = runtimeDir ? qEnvironmentVariable("XDG_RUNTIME_DIR") : QDir::tempPath();
    const QString id = newId();

    Instance primary(environment);
    primary.start({id});
    QTRY_COMPARE_WITH_TIMEOUT(primary.lines(), QStringList{"primary"}, 30000);

    Instance other(environment);
    other.start({id});
    QVERIFY(other.process().waitForFinished(30000));
    QCOMPARE(other.lines(), QStringList{"secondary"});

    QCOMPARE(send(environment, id, message), 0);
    QTRY_COMPARE_WITH_TIMEOUT(primary.lines(), (QStringList{"primary", message}), 10000);

    // Without QDir::System the listing would leave out sockets.
    const QFileInfoList entries
            = QDir(folder).entryInfoList({id + QLatin1Char('*')}, QDir::AllEntries | QDir::System);
    QVERIFY(!entries.isEmpty());
    const QFile::Permissions foreign = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    for (const QFileInfo &entry : entries) {
        // Only entries that are neither files nor folders, such as the socket, must be closed to
        // group and others: mode 0700 passes, 0755 fails.
        if (!entry.isFile() && !entry.isDir())
            QVERIFY2(!(entry.permissions() & foreign), qPrintable(entry.fileName()));
    }
    primary.process().kill();
    primary.process().waitForFinished();
}

void TestSingleApplication::crashedPrimaryIsRecovered()
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString id = newId();
    Instance crashed(environment);
    crashed.start({id});
    QTRY_COMPARE_WITH_TIMEOUT(crashed.lines(), QStringList{"primary"}, 30000);
    // A kill gives the process no chance to clean up after itself.
    crashed.process().kill();
    QVERIFY(crashed.process().waitForFinished(30000));
    const QDir runtime(qEnvironmentVariable("XDG_RUNTIME_DIR"));
    // The killed primary left its lock file and its socket behind.
    QCOMPARE(runtime.entryList({id + QLatin1Char('*')}, QDir::AllEntries | QDir::System).size(), 2);

    // The same id makes this process meet the leftovers, and it must still become primary.
    Instance primary(environment);
    primary.start({id});
    QTRY_COMPARE_WITH_TIMEOUT(primary.lines(), QStringList{"primary"}, 30000);
    QCOMPARE(send(environment, id, QStringLiteral("after the crash")), 0);
    QTRY_COMPARE_WITH_TIMEOUT(primary.lines(), (QStringList{"primary", "after the crash"}), 10000);
    primary.process().kill();
    primary.process().waitForFinished();
}

QTEST_MAIN(TestSingleApplication)
#include "tst_singleapplication.moc"
