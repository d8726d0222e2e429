/*
 * Runs the real program as a child process and watches how it behaves beside a running instance. A
 * separate instance program plays that instance: startPrimary() launches it, it prints a line when
 * ready and one for each message, and received() collects the lines. The tests compare the whole
 * history since the start, so a lost, extra or repeated message shows up. modes() checks the
 * parsing of arguments alone, without starting a process.
 */
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "app/commandline.h"
#include "testsupport.h"
#include "unusedaddress.h"

// The program against a running instance held by the instance program under the program's id.
class TestProgramEntry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void modes_data();
    void modes();
    void handsItsArgumentOver_data();
    void handsItsArgumentOver();
    void feedCheckWithoutNewsEnds();
    void updateReplacesTheOldExecutable_data();
    void updateReplacesTheOldExecutable();

private:
    void startPrimary();
    void stopPrimary();
    QStringList received();
    static int runKavro(const QString &program, const QStringList &arguments);
    static bool primaryTakes(const QString &message);

    QProcess m_primary;
    // Everything the primary has printed since startPrimary(); output can arrive in pieces, which
    // are joined here.
    QByteArray m_output;
};

void TestProgramEntry::startPrimary()
{
    m_output.clear();
    // Only errors are forwarded, so standard output stays readable for received().
    m_primary.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_primary.start(instanceProgram(), {QStringLiteral("Kavro")});
    QTRY_COMPARE_WITH_TIMEOUT(received(), QStringList{"primary"}, 30000);
}

void TestProgramEntry::stopPrimary()
{
    m_primary.kill();
    m_primary.waitForFinished(30000);
}

QStringList TestProgramEntry::received()
{
    m_output += m_primary.readAllStandardOutput();
    return QString::fromUtf8(m_output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The programs started here keep their settings in the test's own data folder.
void TestProgramEntry::initTestCase()
{
    const QString folder
            = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Kavro";
    QVERIFY(QDir().mkpath(folder));
    QSettings settings(folder + "/settings.ini", QSettings::IniFormat);
    UnusedAddress::pointAtNoService(&settings);
    // Written out now, since the child processes read the file and not this object.
    settings.sync();
    QCOMPARE(settings.status(), QSettings::NoError);
}

int TestProgramEntry::runKavro(const QString &program, const QStringList &arguments)
{
    QProcess kavro;
    kavro.setProcessChannelMode(QProcess::ForwardedChannels);
    kavro.start(program, arguments);
    // A run that lasts over 60 seconds, or that crashes, gives -1, so a comparison with 0 covers
    // both.
    if (!kavro.waitForFinished(60000)) {
        kavro.kill();
        // Waits for the killed process to go, as a QProcess should not be destroyed while its
        // process runs.
        kavro.waitForFinished();
        return -1;
    }
    return kavro.exitStatus() == QProcess::NormalExit ? kavro.exitCode() : -1;
}

// True when a running primary of the program's id acknowledged the message.
bool TestProgramEntry::primaryTakes(const QString &message)
{
    QProcess sender;
    sender.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sender.start(instanceProgram(), {QStringLiteral("Kavro"), message});
    return sender.waitForFinished(30000) && sender.exitStatus() == QProcess::NormalExit
            && sender.exitCode() == 0;
}

void TestProgramEntry::modes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("crash");
    QTest::addColumn<bool>("update");
    QTest::addColumn<bool>("feedCheck");
    QTest::addColumn<QString>("argument");
    QTest::newRow("none") << QStringList{} << false << false << false << QString();
    // The words crash and update select a mode only with a second argument, and crash only in
    // lower case; otherwise the word is an ordinary argument.
    QTest::newRow("crash alone") << QStringList{"crash"} << false << false << false << "crash";
    QTest::newRow("crash with dump")
            << QStringList{"crash", "/tmp/a.dmp"} << true << false << false << "crash";
    QTest::newRow("Crash with dump")
            << QStringList{"Crash", "/tmp/a.dmp"} << false << false << false << "Crash";
    QTest::newRow("update alone") << QStringList{"update"} << false << false << false << "update";
    QTest::newRow("update with path")
            << QStringList{"update", "/opt/Kavro"} << false << true << false << "update";
    QTest::newRow("check-feed") << QStringList{"check-feed"} << false << false << true
                                << "check-feed";
    QTest::newRow("link") << QStringList{"kavro://download/?hashcode=x"} << false << false << false
                          << "kavro://download/?hashcode=x";
}

void TestProgramEntry::modes()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, crash);
    QFETCH(bool, update);
    QFETCH(bool, feedCheck);
    QFETCH(QString, argument);
    // The list begins with the program's name, so argument() is its second entry and parameter()
    // its third.
    const CommandLine commandLine(QStringList{"Kavro"} + arguments);
    QCOMPARE(commandLine.isCrashReport(), crash);
    QCOMPARE(commandLine.isUpdate(), update);
    QCOMPARE(commandLine.isFeedCheck(), feedCheck);
    QCOMPARE(commandLine.hasArgument(), !arguments.isEmpty());
    QCOMPARE(commandLine.argument(), argument);
    // value(1) gives an empty string when there is no second argument, and parameter() has to
    // match that.
    QCOMPARE(commandLine.parameter(), arguments.value(1));
}

void TestProgramEntry::handsItsArgumentOver_data()
{
    QTest::addColumn<QString>("argument");
    QTest::newRow("link") << QStringLiteral("kavro://download/?hashcode=a1b2");
    // Without a dump path this is no crash report, so the word is passed on like a link.
    QTest::newRow("crash alone") << QStringLiteral("crash");
    QTest::newRow("check-feed") << QStringLiteral("check-feed");
}

void TestProgramEntry::handsItsArgumentOver()
{
    QFETCH(QString, argument);
    startPrimary();
    QCOMPARE(runKavro(kavroProgram(), {argument}), 0);
    QTRY_COMPARE_WITH_TIMEOUT(received(), (QStringList{"primary", argument}), 10000);
    stopPrimary();
}

void TestProgramEntry::feedCheckWithoutNewsEnds()
{
    // No primary runs here, so the program has to end by itself; if it stayed open, runKavro()
    // would give -1.
    QCOMPARE(runKavro(kavroProgram(), {QStringLiteral("check-feed")}), 0);
}

void TestProgramEntry::updateReplacesTheOldExecutable_data()
{
    QTest::addColumn<bool>("oldEnds");
    QTest::newRow("old instance ends") << true;
    QTest::newRow("old instance stays") << false;
}

// The old instance is still ending when the update starts: the updated program takes its place
// once it is gone, and hands over only to an instance that stays.
void TestProgramEntry::updateReplacesTheOldExecutable()
{
    QFETCH(bool, oldEnds);
    QTemporaryDir dir;
    const QString oldPath = dir.filePath(QStringLiteral("Kavro"));
    const QString newPath = dir.filePath(QStringLiteral("Kavro_new-v2.1"));
    // QFile::copy() keeps the permissions, so the copy can be executed.
    QVERIFY(QFile::copy(kavroProgram(), newPath));
    QFile old(oldPath);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // Three bytes, so the size check at the end tells this file from the real program.
    old.write("old");
    old.close();

    startPrimary();
    if (!oldEnds) {
        // The primary stays, so the program hands over its argument and ends. The file checks at
        // the end hold here too: the executable is replaced in both cases.
        QCOMPARE(runKavro(newPath, {QStringLiteral("update"), oldPath}), 0);
        QTRY_COMPARE_WITH_TIMEOUT(received(), (QStringList{"primary", "update"}), 10000);
        stopPrimary();
    } else {
        QProcess kavro;
        kavro.setProcessChannelMode(QProcess::ForwardedChannels);
        kavro.start(newPath, {QStringLiteral("update"), oldPath});
        QVERIFY(kavro.waitForStarted(30000));
        // Gives the update time to meet the primary while it still runs; if it were stopped at
        // once, the update might find no instance to wait for.
        QTest::qWait(1500);
        stopPrimary();
        // Each try starts a process: a time-bounded loop rather than QTRY's count of waits.
        const QDeadlineTimer deadline(20000);
        bool taken = false;
        while (!taken && !deadline.hasExpired()) {
            QTest::qWait(200);
            // The primary has been killed by now, so an answer has to come from the updated
            // program.
            taken = primaryTakes(QStringLiteral("hello"));
        }
        QVERIFY(taken);
        QCOMPARE(kavro.state(), QProcess::Running);
        // No update line follows, so the old instance was not handed the argument before it ended.
        QCOMPARE(received(), QStringList{"primary"});
        // The updated program runs on as the new instance, so it is ended before its temporary
        // folder is removed.
        kavro.kill();
        kavro.waitForFinished(30000);
    }
    // Qt names an application after its executable by default, so a folder with the new file's
    // name would mean that the program had lost sight of its usual data.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QVERIFY2(!QFileInfo::exists(dataHome + "/Kavro_new-v2.1"),
             "the update keeps the program's data folder");
    QVERIFY(!QFile::exists(newPath));
    QCOMPARE(QFileInfo(oldPath).size(), QFileInfo(kavroProgram()).size());
}

QTEST_MAIN(TestProgramEntry)
#include "tst_programentry.moc"
