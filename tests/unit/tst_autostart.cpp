/*
 * Checks how autostart entries are written, replaced and removed on disk, and which service
 * manager commands go with them. setAutostart() turns a name into a file id and writes either a
 * desktop file for logon or a service and timer, which it announces to the manager through the
 * installed CommandRunner. scheduleFeedChecks() builds on it, and SchedulerJobs runs it away from
 * the main thread. The tests share the configuration folder and the recording runner, so init()
 * empties both before each case. The system's own tools check the results too where they are
 * installed.
 */
#include <csignal>
#include <cerrno>

#include <QtTest>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "dialogs/feedschedule.h"
#include "dialogs/schedulerjobs.h"
#include "platform/autostart.h"
#include "platform/systemcommandrunner.h"
#include "platform/systemdunits.h"
#include "platform/xdgautostart.h"
#include "recordingcommandrunner.h"
#include "simulatedtime.h"
#include "transferfixtures.h"

// Lets a trigger be a column of test data; the macro specialises a Qt template, so it has to stand
// outside the unnamed namespace.
Q_DECLARE_METATYPE(AutostartTrigger)

namespace {

const QString CheckFeed = QStringLiteral("check-feed");

// init() deletes the autostart and systemd/user folders below this one before each case, so
// nothing worth keeping may be there.
QString configFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString unitPath(const QString &file)
{
    return configFolder() + QStringLiteral("/systemd/user/") + file;
}

// A missing file reads as one line, which no expected text holds.
QStringList fileLines(const QString &path)
{
    if (!QFileInfo::exists(path))
        return {QStringLiteral("(missing)")};
    // A file that ends with a newline yields an empty last item, which is why the expected lists
    // end in an empty string.
    return QString::fromUtf8(TransferFixtures::readFile(path)).split(QLatin1Char('\n'));
}

// A failed check returns from this helper alone: the case is marked as failed, but its caller runs
// on.
void writeFile(const QString &path, const QString &text)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QVERIFY(TransferFixtures::writeFile(path, text.toUtf8()));
}

// Every file and link under the units' folder, relative to it.
QStringList unitFiles()
{
    const QString folder = unitPath(QString());
    QStringList files;
    // QDir::System also lists links whose target is gone, such as one that enabling made for a
    // timer file since removed.
    QDirIterator it(folder, QDir::Files | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next().mid(folder.size());
    files.sort();
    return files;
}

QStringList onCalendar(const QString &timerFile)
{
    QStringList times;
    for (const QString &line : fileLines(unitPath(timerFile))) {
        if (line.startsWith(QLatin1String("OnCalendar=")))
            times << line.mid(11);
    }
    return times;
}

// In the days, the value 1 is Sunday, 2 Monday, 4 Tuesday and so on to 64 for Saturday. No
// interval means one run a day, and a weekly trigger with no day set runs on all seven.
AutostartTrigger trigger(int type, const QDateTime &start, int hours = 0, quint16 days = 0)
{
    AutostartTrigger trigger;
    trigger.type = type;
    trigger.start = start;
    trigger.intervalHours = hours;
    trigger.daysOfWeek = days;
    return trigger;
}

QStringList systemctl(const QStringList &arguments)
{
    return QStringList{"systemctl", "--user"} + arguments;
}

// The reload comes first, so that the manager knows the files just written before it is asked to
// enable one.
const QList<QStringList> EnableCalls
        = {systemctl({"daemon-reload"}), systemctl({"enable", "--now", "kavro-feed-check.timer"})};
// Here the order is reversed: disabling needs the timer file still known, and the reload makes the
// manager forget it.
const QList<QStringList> DisableCalls
        = {systemctl({"disable", "--now", "kavro-feed-check.timer"}), systemctl({"daemon-reload"})};

// 2024-03-03 is a Sunday.
const QDate Sunday(2024, 3, 3);

} // namespace

// Entries at logon as desktop files, timed entries as user units of the service manager, and
// the job that keeps the feed-check schedule, all against a recording command runner.
class TestAutostart : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void entryIds_data();
    void entryIds();
    void logonEntryText_data();
    void logonEntryText();
    void hiddenEntryDoesNotExist_data();
    void hiddenEntryDoesNotExist();
    void timerCalendar_data();
    void timerCalendar();
    void serviceExecLine_data();
    void serviceExecLine();
    void unitsAreEnabledAndDisabled_data();
    void unitsAreEnabledAndDisabled();
    void oneNameHasOneKindOfEntry();
    void failingRunnerLeavesNoFiles();
    void hungCommandIsKilledAtItsTimeout();
    void scheduleFeedChecks_data();
    void scheduleFeedChecks();
    void lastRequestedScheduleWins();
    void logonEntryDoesNotWaitForAJob();

private:
    RecordingCommandRunner m_runner;
};

void TestAutostart::init()
{
    QDir(configFolder() + QStringLiteral("/autostart")).removeRecursively();
    QDir(unitPath(QString())).removeRecursively();
    m_runner.clear();
    m_runner.setFailing(false);
    m_runner.setDelay(0);
}

void TestAutostart::entryIds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("id");

    QTest::newRow("program") << "Kavro"
                             << "kavro";
    QTest::newRow("boot check") << "Kavro feed check (boot)"
                                << "kavro-feed-check-boot";
    QTest::newRow("idle check") << "Kavro (system idle)"
                                << "kavro-system-idle";
    // Letters go to lower case, and a run of other characters becomes one dash: the blank, the two
    // dashes, the blank and the Ü between "Kavro" and "n" make a single one. Dashes at either end
    // are dropped.
    QTest::newRow("runs trimmed") << "  Kavro -- Ünïcode_Check!! "
                                  << "kavro-n-code-check";
}

void TestAutostart::entryIds()
{
    QFETCH(QString, name);
    QFETCH(QString, id);
    QCOMPARE(autostartId(name), id);
}

// The file holds the value's escapes over the argument's quoting.
void TestAutostart::logonEntryText_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("exec");

    QTest::newRow("plain") << "/opt/kavro/Kavro" << QString() << "Exec=\"/opt/kavro/Kavro\"";
    // A percent sign starts a field code in Exec lines, so a literal one is written twice.
    QTest::newRow("space and percent")
            << "/home/a b/100%/Kavro" << CheckFeed << "Exec=\"/home/a b/100%%/Kavro\" check-feed";
    // The argument quoting puts a backslash before the dollar, the quotes and the backslash, and
    // the value's escapes then double each backslash: two stand before the dollar, and the path's
    // single backslash becomes four.
    QTest::newRow("dollar, quote and backslash")
            << "/tmp/$HOME/\"q\"/a\\b/Kavro" << CheckFeed
            << "Exec=\"/tmp/\\\\$HOME/\\\\\"q\\\\\"/a\\\\\\\\b/Kavro\" check-feed";
}

void TestAutostart::logonEntryText()
{
    QFETCH(QString, program);
    QFETCH(QString, arguments);
    QFETCH(QString, exec);

    const QString name = QStringLiteral("Kavro feed check (boot)");
    QVERIFY(setAutostart(name, program, arguments, trigger(AutostartTrigger::AtLogon, {})));
    const QString path = XdgAutostart::filePath(QStringLiteral("kavro-feed-check-boot"));
    QCOMPARE(path, configFolder() + "/autostart/kavro-feed-check-boot.desktop");
    QCOMPARE(fileLines(path),
             QStringList({"[Desktop Entry]", "Type=Application", "Name=" + name, exec, ""}));
    QVERIFY(autostartExists(name));
    // The session reads desktop files by itself, so no command goes to the service manager, here
    // or on removal.
    QVERIFY(m_runner.calls().isEmpty());

    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    if (!validator.isEmpty()) {
        QProcess check;
        check.start(validator, {path});
        QVERIFY(check.waitForFinished());
        QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput().constData());
    }
    QVERIFY(removeAutostart(name));
    QVERIFY(!QFile::exists(path));
    QVERIFY(m_runner.calls().isEmpty());
}

void TestAutostart::hiddenEntryDoesNotExist_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("exists");

    QTest::newRow("shown") << "[Desktop Entry]\nName=Kavro\nHidden=false\n" << true;
    QTest::newRow("hidden") << "[Desktop Entry]\nName=Kavro\nHidden = true\n" << false;
    // Hidden counts in the main group alone; the same key under an action does not remove the
    // entry.
    QTest::newRow("hidden in another group")
            << "[Desktop Entry]\nName=Kavro\n[Desktop Action x]\nHidden=true\n"
            << true;
}

void TestAutostart::hiddenEntryDoesNotExist()
{
    QFETCH(QString, text);
    QFETCH(bool, exists);

    QVERIFY(!autostartExists(QStringLiteral("Kavro")));
    writeFile(XdgAutostart::filePath(QStringLiteral("kavro")), text);
    QCOMPARE(autostartExists(QStringLiteral("Kavro")), exists);
}

void TestAutostart::timerCalendar_data()
{
    QTest::addColumn<AutostartTrigger>("trigger");
    QTest::addColumn<QStringList>("calendar");

    const QDateTime morning(Sunday, QTime(10, 25));
    QStringList everyTwoHours;
    // The list starts at the trigger's hour and runs on past midnight: 24 / 2 gives twelve times,
    // the last two hours before the first.
    for (int hour : {10, 12, 14, 16, 18, 20, 22, 0, 2, 4, 6, 8})
        everyTwoHours << QStringLiteral("*-*-* %1:25:00").arg(hour, 2, 10, QLatin1Char('0'));
    QTest::newRow("daily, every 2 hours")
            << trigger(AutostartTrigger::Daily, morning, 2) << everyTwoHours;
    // Offsets of 0, 5, 10, 15 and 20 hours lie within a day; the next, 25, does not, so the day
    // starts over at 10:25.
    QTest::newRow("daily, every 5 hours") << trigger(AutostartTrigger::Daily, morning, 5)
                                          << QStringList{"*-*-* 10:25:00",
                                                         "*-*-* 15:25:00",
                                                         "*-*-* 20:25:00",
                                                         "*-*-* 01:25:00",
                                                         "*-*-* 06:25:00"};
    QTest::newRow("daily, once, seconds kept")
            << trigger(AutostartTrigger::Daily, QDateTime(Sunday, QTime(7, 5, 9, 500)))
            << QStringList{"*-*-* 07:05:09"};
    QTest::newRow("weekly, Monday and Friday")
            << trigger(AutostartTrigger::Weekly, QDateTime(Sunday, QTime(8, 0)), 0, 2 | 32)
            << QStringList{"Mon,Fri *-*-* 08:00:00"};
    QTest::newRow("weekly, no day is every day")
            << trigger(AutostartTrigger::Weekly, QDateTime(Sunday, QTime(8, 0)))
            << QStringList{"Mon,Tue,Wed,Thu,Fri,Sat,Sun *-*-* 08:00:00"};
    // Times beyond midnight move to the next day: 20:00 plus 6 hours is Monday 02:00, and the
    // 24-hour offset is left out because it would be Monday 20:00, a day that was not chosen.
    QTest::newRow("weekly, past midnight")
            << trigger(AutostartTrigger::Weekly, QDateTime(Sunday, QTime(20, 0)), 6, 1)
            << QStringList{"Sun *-*-* 20:00:00",
                           "Mon *-*-* 02:00:00",
                           "Mon *-*-* 08:00:00",
                           "Mon *-*-* 14:00:00"};
    // 23:00 plus 12 hours is 11:00 a day later, where Saturday wraps round to Sunday; the names
    // are listed from Monday on.
    QTest::newRow("weekly, Saturday into Sunday")
            << trigger(AutostartTrigger::Weekly, QDateTime(Sunday, QTime(23, 0)), 12, 64 | 2)
            << QStringList{"Mon,Sat *-*-* 23:00:00", "Tue,Sun *-*-* 11:00:00"};
    // The start time has no part here: the timer fires each quarter of an hour, and the service
    // decides whether the session is idle.
    QTest::newRow("when idle") << trigger(AutostartTrigger::WhenIdle, morning)
                               << QStringList{"*-*-* *:00/15:00"};
}

void TestAutostart::timerCalendar()
{
    QFETCH(AutostartTrigger, trigger);
    QFETCH(QStringList, calendar);

    QCOMPARE(autostartCalendar(trigger), calendar);
    const QString analyze = QStandardPaths::findExecutable("systemd-analyze");
    if (analyze.isEmpty())
        return;
    QProcess check;
    check.start(analyze, QStringList("calendar") + calendar);
    QVERIFY(check.waitForFinished());
    QVERIFY2(check.exitCode() == 0, check.readAllStandardError().constData());
}

// The manager takes "$" in a program's path as it stands, and refuses quotes and backslashes
// there; as env's argument the path goes through the argument rules.
void TestAutostart::serviceExecLine_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("exec");

    QTest::newRow("space, percent, dollar") << "a b/100%/$HOME"
                                            << "ExecStart=\"%1/a b/100%%/$HOME/Kavro\" check-feed";
    // Quotes or a backslash in the path bring in env; then a backslash goes before each double
    // quote and backslash, and dollar and percent signs are doubled, while the apostrophe stays as
    // it is.
    QTest::newRow("quote and backslash")
            << "it's \"q\"/a\\b/$x%"
            << "ExecStart=/usr/bin/env \"%1/it's \\\"q\\\"/a\\\\b/$$x%%/Kavro\" check-feed";
}

void TestAutostart::serviceExecLine()
{
    QFETCH(QString, folder);
    QFETCH(QString, exec);

    QTemporaryDir base;
    const QString program = base.path() + '/' + folder + QStringLiteral("/Kavro");
    QVERIFY(QDir().mkpath(QFileInfo(program).path()));
    // A real executable has to stand at that path, because the verification below checks that the
    // command exists and can be run.
    QVERIFY(QFile::copy(QStandardPaths::findExecutable("true"), program));
    const QString service
            = SystemdUnits::serviceText("Kavro feed check", program, CheckFeed, false);
    QCOMPARE(service.split('\n'),
             QStringList({"[Unit]",
                          "Description=Kavro feed check",
                          "",
                          "[Service]",
                          "Type=oneshot",
                          exec.arg(base.path()),
                          ""}));

    // The manager's own reading finds the program.
    const QString analyze = QStandardPaths::findExecutable("systemd-analyze");
    if (analyze.isEmpty())
        return;
    const QString file = base.path() + QStringLiteral("/check.service");
    writeFile(file, service);
    QProcess check;
    check.start(analyze, {"verify", file});
    QVERIFY(check.waitForFinished());
    QVERIFY2(check.exitCode() == 0, check.readAllStandardError().constData());
}

void TestAutostart::unitsAreEnabledAndDisabled_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("service");

    const QString exec = "ExecStart=\"/opt/kavro/Kavro\" check-feed";
    QTest::newRow("weekly") << int(AutostartTrigger::Weekly) << QStringList{"Type=oneshot", exec};
    // A condition that exits with 1 makes systemd skip the run without counting it as failed; grep
    // -x wants the whole line to match, so an idle hint of false gives 1.
    QTest::newRow("idle") << int(AutostartTrigger::WhenIdle)
                          << QStringList{"Type=oneshot",
                                         "ExecCondition=/bin/sh -c \"busctl get-property "
                                         "org.freedesktop.login1 "
                                         "/org/freedesktop/login1/session/auto "
                                         "org.freedesktop.login1.Session IdleHint | grep -qx "
                                         "'b true'\"",
                                         exec};
}

void TestAutostart::unitsAreEnabledAndDisabled()
{
    QFETCH(int, type);
    QFETCH(QStringList, service);

    const QString name = QStringLiteral("Kavro feed check");
    const AutostartTrigger when = trigger(type, QDateTime(Sunday, QTime(9, 30)), 0, 4);
    QVERIFY(setAutostart(name, "/opt/kavro/Kavro", CheckFeed, when));
    QCOMPARE(m_runner.calls(), EnableCalls);
    QCOMPARE(unitFiles(), QStringList({"kavro-feed-check.service", "kavro-feed-check.timer"}));
    QCOMPARE(fileLines(unitPath("kavro-feed-check.service")).mid(4, service.size()), service);
    QStringList timer = {"[Unit]", "Description=" + name, "", "[Timer]"};
    for (const QString &time : autostartCalendar(when))
        timer << "OnCalendar=" + time;
    timer << ""
          << "[Install]"
          << "WantedBy=timers.target"
          << "";
    QCOMPARE(fileLines(unitPath("kavro-feed-check.timer")), timer);

    // What enabling links is removed with the files.
    writeFile(unitPath("timers.target.wants/kavro-feed-check.timer"), QString());
    m_runner.clear();
    QVERIFY(removeAutostart(name));
    QCOMPARE(m_runner.calls(), DisableCalls);
    // The link was put there by hand, since the recording runner makes none; it has to go along
    // with the two files.
    QCOMPARE(unitFiles(), QStringList());

    m_runner.clear();
    // Removing an entry that is not there succeeds and sends no command.
    QVERIFY(removeAutostart(name));
    QVERIFY(m_runner.calls().isEmpty());
}

void TestAutostart::oneNameHasOneKindOfEntry()
{
    const QString name = QStringLiteral("Kavro feed check");
    const QString entry = XdgAutostart::filePath(QStringLiteral("kavro-feed-check"));
    QVERIFY(setAutostart(name, "/opt/Kavro", CheckFeed, trigger(AutostartTrigger::AtLogon, {})));
    QVERIFY(QFile::exists(entry));
    // The same name changes from logon to daily, and the desktop file must go, or both entries
    // would start the program.
    QVERIFY(setAutostart(name,
                         "/opt/Kavro",
                         CheckFeed,
                         trigger(AutostartTrigger::Daily, QDateTime(Sunday, QTime(0, 0)))));
    QVERIFY(!QFile::exists(entry));
    QCOMPARE(unitFiles(), QStringList({"kavro-feed-check.service", "kavro-feed-check.timer"}));

    m_runner.clear();
    QVERIFY(setAutostart(name, "/opt/Kavro", CheckFeed, trigger(AutostartTrigger::AtLogon, {})));
    QCOMPARE(m_runner.calls(), DisableCalls);
    QCOMPARE(unitFiles(), QStringList());
    QVERIFY(autostartExists(name));
}

// A manager that cannot be reached must not leave a timer behind that a later start would pick
// up, nor a stale one: the old entry is gone as well.
void TestAutostart::failingRunnerLeavesNoFiles()
{
    const QString name = QStringLiteral("Kavro feed check");
    const AutostartTrigger daily
            = trigger(AutostartTrigger::Daily, QDateTime(Sunday, QTime(0, 0)), 3);
    // Written while the runner still works, so the failing call below finds old files and a link
    // to clear away.
    QVERIFY(setAutostart(name, "/opt/Kavro", CheckFeed, daily));
    writeFile(unitPath("timers.target.wants/kavro-feed-check.timer"), QString());

    m_runner.setFailing(true);
    QVERIFY(!setAutostart(name, "/opt/Kavro", CheckFeed, daily));
    QCOMPARE(unitFiles(), QStringList());
    QVERIFY(!setAutostart(name, "/opt/Kavro", CheckFeed, daily));
    QCOMPARE(unitFiles(), QStringList());
    QVERIFY(!setAutostart(
            name, "/opt/Kavro", CheckFeed, trigger(0, QDateTime(Sunday, QTime(0, 0)))));
}

// The real runner against a "systemctl" that never ends.
void TestAutostart::hungCommandIsKilledAtItsTimeout()
{
    QTemporaryDir bin;
    const QString pids = bin.path() + QStringLiteral("/pids");
    // The script notes its process id and then becomes sleep through exec, so the noted id is that
    // of the process that hangs.
    writeFile(bin.path() + QStringLiteral("/systemctl"),
              QStringLiteral("#!/bin/sh\necho $$ >> '%1'\nexec sleep 30\n").arg(pids));
    QFile(bin.path() + QStringLiteral("/systemctl"))
            .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // The script's folder goes in front, so that it is found before a real systemctl; the rest
    // stays, as the script needs sleep from there.
    qputenv("PATH", bin.path().toLocal8Bit() + ':' + path);
    SystemCommandRunner runner(200);
    CommandRunner::install(&runner);

    QElapsedTimer elapsed;
    elapsed.start();
    const bool written = setAutostart(
            "Kavro feed check", "/opt/Kavro", CheckFeed, trigger(AutostartTrigger::Daily, {}));
    const qint64 ms = elapsed.elapsed();
    // Put back before the first check, because a failed QVERIFY returns at once and would leave a
    // destroyed local runner installed and PATH changed.
    CommandRunner::install(&m_runner);
    qputenv("PATH", path);

    QVERIFY(!written);
    QVERIFY2(ms < 5000, QByteArray::number(ms).constData());
    QCOMPARE(unitFiles(), QStringList());
    // The reload, then the reload after the files were removed: each killed.
    const QStringList started = fileLines(pids).filter(QRegularExpression("^\\d+$"));
    QCOMPARE(started.size(), 2);
    // Signal 0 sends nothing and tests whether the process exists; ESRCH means that it is gone and
    // has been reaped, as a zombie would still be found.
    for (const QString &pid : started)
        QVERIFY(::kill(pid.toInt(), 0) == -1 && errno == ESRCH);
}

void TestAutostart::scheduleFeedChecks_data()
{
    QTest::addColumn<bool>("hourly");
    QTest::addColumn<bool>("daily");
    QTest::addColumn<QStringList>("timers");
    QTest::addColumn<QStringList>("calendar");

    // The clock stands at Friday 2024-03-01 12:00; the page asks for every 5 hours, for Monday
    // and Friday at 08:30.
    QTest::newRow("neither") << false << false << QStringList() << QStringList();
    // 5.9 hours count as 5, starting at the clock's 12:00: 12, 17, 22, then 3 and 8 of the next
    // day.
    QTest::newRow("hourly") << true << false << QStringList{"kavro-feed-check.timer"}
                            << QStringList{"*-*-* 12:00:00",
                                           "*-*-* 17:00:00",
                                           "*-*-* 22:00:00",
                                           "*-*-* 03:00:00",
                                           "*-*-* 08:00:00"};
    QTest::newRow("daily") << false << true << QStringList{"kavro-feed-check-weekly.timer"}
                           << QStringList{"Mon,Fri *-*-* 08:30:00"};
    // With both, one timer carries the days and the interval: 08:30 plus 20 hours is 04:30 on the
    // next day, so Monday and Friday become Tuesday and Saturday.
    QTest::newRow("both") << true << true << QStringList{"kavro-feed-check-weekly.timer"}
                          << QStringList{"Mon,Fri *-*-* 08:30:00",
                                         "Mon,Fri *-*-* 13:30:00",
                                         "Mon,Fri *-*-* 18:30:00",
                                         "Mon,Fri *-*-* 23:30:00",
                                         "Tue,Sat *-*-* 04:30:00"};
}

void TestAutostart::scheduleFeedChecks()
{
    QFETCH(bool, hourly);
    QFETCH(bool, daily);
    QFETCH(QStringList, timers);
    QFETCH(QStringList, calendar);

    // Entries from before stand under the three names, so a row also shows that the ones it does
    // not ask for are taken away.
    const AutostartTrigger earlier
            = trigger(AutostartTrigger::Daily, QDateTime(Sunday, QTime(0, 0)));
    for (const QString name : {"Kavro feed check", "Kavro feed check (weekly)"})
        QVERIFY(setAutostart(name, "/opt/Kavro", CheckFeed, earlier));
    QVERIFY(setAutostart("Kavro Subscription Check", "/opt/Kavro", CheckFeed, earlier));
    QVERIFY(setAutostart("Kavro Subscription Check",
                         "/opt/Kavro",
                         CheckFeed,
                         trigger(AutostartTrigger::AtLogon, {})));

    // Has to exist before the schedule is made, since the hourly start is taken from the clock.
    SimulatedTime clock;
    FeedSchedule schedule;
    schedule.hourly = hourly;
    schedule.daily = daily;
    schedule.hours = 5.9;
    schedule.time = QTime(8, 30);
    // This list begins with Monday, unlike the trigger's bits, which begin with Sunday.
    schedule.days = {true, false, false, false, true, false, false};
    // The leading colons reach the free function; the test slot of the same name hides it inside
    // the class.
    QVERIFY(::scheduleFeedChecks(schedule));

    QCOMPARE(unitFiles().filter(".timer"), timers);
    QVERIFY(!QFile::exists(XdgAutostart::filePath("kavro-subscription-check")));
    if (!timers.isEmpty()) {
        QCOMPARE(onCalendar(timers.first()), calendar);
        QVERIFY(fileLines(unitPath(QString(timers.first()).replace(".timer", ".service")))
                        .contains("ExecStart=\"" + QCoreApplication::applicationFilePath()
                                  + "\" check-feed"));
    }
}

void TestAutostart::lastRequestedScheduleWins()
{
    // The delay stretches each job, so that jobs would overlap if they did not wait for each
    // other.
    m_runner.setDelay(5);
    QObject receiver;
    QList<int> finished;
    QList<int> requested;
    for (int request = 0; request < 20; ++request) {
        FeedSchedule schedule;
        schedule.hourly = request % 2 == 1;
        schedule.hours = request + 1;
        SchedulerJobs::start([schedule] { return ::scheduleFeedChecks(schedule); },
                             &receiver,
                             [&finished, request](bool written) {
                                 if (written && QThread::currentThread() == qApp->thread())
                                     finished << request;
                             });
        requested << request;
    }
    SchedulerJobs::waitForDone();
    // The jobs are done by now, but their callbacks still wait in the event loop, which this macro
    // runs.
    QTRY_COMPARE(finished.size(), 20);
    QCOMPARE(finished, requested);
    QCOMPARE(unitFiles(), QStringList({"kavro-feed-check.service", "kavro-feed-check.timer"}));
    // The last request, number 19, asks for 20 hours, which gives offsets 0 and 20, hence two
    // times.
    QCOMPARE(onCalendar("kavro-feed-check.timer").size(), 2);
    QCOMPARE(m_runner.calls().mid(m_runner.calls().size() - 2), EnableCalls);
}

// The job waits on the manager outside the mutex, so an entry at logon goes ahead meanwhile.
void TestAutostart::logonEntryDoesNotWaitForAJob()
{
    m_runner.hold();
    QObject receiver;
    bool jobResult = false;
    SchedulerJobs::start(
            [] {
                return setAutostart(
                        "Kavro feed check",
                        "/opt/Kavro",
                        CheckFeed,
                        trigger(AutostartTrigger::Daily, QDateTime(Sunday, QTime(0, 0))));
            },
            &receiver,
            [&jobResult](bool written) { jobResult = written; });
    // The job is now stopped inside its first command, which lets the checks below run while it
    // waits.
    QVERIFY(m_runner.waitForHeldCall(5000));
    // Fails here rather than hanging below when a command runs under the mutex.
    QVERIFY(autostartMutex.tryLock(2000));
    // Given back at once, as the setAutostart() below takes it too.
    autostartMutex.unlock();

    QVERIFY(setAutostart("Kavro", "/opt/Kavro", QString(), trigger(AutostartTrigger::AtLogon, {})));
    QVERIFY(autostartExists("Kavro"));
    QCOMPARE(m_runner.calls().size(), 1);

    // Released before the wait, which would otherwise not end.
    m_runner.release();
    SchedulerJobs::waitForDone();
    QTRY_VERIFY(jobResult);
}

QTEST_MAIN(TestAutostart)
#include "tst_autostart.moc"
