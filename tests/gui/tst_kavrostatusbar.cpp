/*
 * Checks the main window's status bar: its speed, remaining, queue and account labels, its
 * shutdown and clipboard buttons and its speed limit box. A test first fills shared state
 * (settings, session record, account limits, stored task file), then builds either the bar in a
 * StatusBarFixture or a whole window through buildWindow(), and compares texts, tips and settings.
 * That order matters, because the bar takes its first texts and values from this state while it is
 * built; later changes reach it through an update call, a click, a key or a selection. init()
 * brings the shared state back to one baseline before each data row. The account logins are made
 * once, in initTestCase(), and useLogin() puts their results back.
 */
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <memory>

#include "app/kavro.h"
#include "app/listtabs.h"
#include "app/statusbarcontroller.h"
#include "core/fileserverlist.h"
#include "core/sessioninfo.h"
#include "core/task.h"
#include "core/tasks.h"
#include "core/tools.h"
#include "labelchecks.h"
#include "peerprocess.h"
#include "recordingdesktopservices.h"
#include "recordingmessages.h"
#include "recordingtrayservices.h"
#include "sharedstate.h"
#include "statusbarfixture.h"
#include "taskfixtures.h"
#include "transferfixtures.h"
#include "widgets/mylistwidget.h"
#include "widgets/win7label.h"
#include "windowfixtures.h"

namespace {

// 1 << 20 is 1048576 bytes, the unit the labels print as MB, so 10 * MB reads "10.00 MB".
constexpr qint64 MB = 1 << 20;
// Both sheets are compared as whole strings with the box's style sheet, so a changed blank or
// property order on either side fails the tests.
const QString NormalSheet = QStringLiteral("QSpinBox { font-weight: normal; }");
const QString RedSheet = QStringLiteral("QSpinBox { color: red; font-weight: bold; }");

// login:password:userId:flags:rights:transferLeft:points; the service's account limits are
// 100 KB/s down and 40 KB/s up, but for the limited account that it names none.
const QStringList Accounts{
        "free:free:1001:1:3:5000:12",
        "premium:premium:1003:2:3:2097152:7",
        "nolimit:nolimit:1004:1:3:5000:12",
};

// The same settings object the code under test uses: a value set here before a bar is built is
// what the bar reads.
QSettings *store()
{
    return Tools::instance()->settings();
}

// The window must hold a StatusBarController among its children, since the result of findChild()
// is dereferenced without a test for null.
StatusBarController &barOf(const Kavro &window)
{
    return *window.findChild<StatusBarController *>();
}

// The tests rely on the order of labels(): 0 is the speed, 1 the remaining size, 2 the queue or
// selection, 3 the account with its tool tip, 4 the caption of the limit box.
QString labelText(const StatusBarController &bar, int index)
{
    return bar.labels().at(index)->text();
}

// What a login against the service left behind.
struct Login
{
    // A login leaves its result in two places, sessionRecord and FileServerList. Both parts are
    // kept together here so that useLogin() can restore them as one.
    SessionInfo session;
    int downloadLimit = 0;
    int uploadLimit = 0;
};

// Gives the first task with that file name, or null. Callers use the result directly, so the name
// has to be one that the test wrote to the task file before it built the bar.
Task *taskNamed(const QString &name)
{
    for (Task *task : Tasks::instance()->tasks()) {
        if (task->hashcode()->fileName() == name)
            return task;
    }
    return nullptr;
}

// Rows are matched by task pointer, not by text. When the list has no row for the task, the
// selection stays as it was.
void selectTask(MyListWidget *list, const Task *task)
{
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        if (Tasks::taskFromItem(list->topLevelItem(row)) == task)
            list->selectRow(row);
    }
}

// The file name and size travel inside the key text, which is why taskNamed() can find the loaded
// task again by its file name. Fields not set here keep the defaults of StoredTask.
TaskFixtures::StoredTask stored(const QString &name, qint64 size, bool upload, int status)
{
    TaskFixtures::StoredTask record;
    record.hashcode = TaskFixtures::keyText(name, size);
    record.upload = upload;
    record.folder = QDir::tempPath();
    record.status = status;
    return record;
}

// Queued, paused and finished tasks of both directions; 4 MB of ten.bin have arrived.
void writeQueueTasks()
{
    // Write this before the fixture or window is built, as the tasks are loaded from the file at
    // that point. The 4 MB are not part of the records: queueLabel() sets them on the loaded task.
    TaskFixtures::writeTaskFile(
            TaskFixtures::taskFile(4,
                                   {stored("ten.bin", 10 * MB, false, Task::Queued),
                                    stored("twenty.bin", 20 * MB, false, Task::Queued),
                                    stored("paused.bin", 5 * MB, false, Task::Paused),
                                    stored("up.bin", 7 * MB, true, Task::Queued),
                                    stored("done.bin", 1 * MB, false, Task::Done),
                                    stored("sent.bin", 2 * MB, true, Task::Done)}));
}

} // namespace

// Qt Test runs initTestCase() once, then init() and cleanup() around each data row of a test. A
// private slot ending in _data supplies the rows of the slot with the same name.
class TestKavroStatusBar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void shutdownToolTip_data();
    void shutdownToolTip();
    void queueLabel_data();
    void queueLabel();
    void speedLabels_data();
    void speedLabels();
    void runningCountedOnce_data();
    void runningCountedOnce();
    void premiumExpiry_data();
    void premiumExpiry();
    void limitBox_data();
    void limitBox();
    void clipboardButton();
    void finishedPageInWindow();
    void typedLimitSurvivesTick();
    void shutdownCountSurvivesPageVisit();
    void foldedLabelRefits_data();
    void foldedLabelRefits();

private:
    std::unique_ptr<Kavro> buildWindow(int page);
    void useLogin(const QString &account);

    // Started in initTestCase() and held as a member, so the process object outlives the logins
    // made against it.
    PeerProcess m_peer;
    // Keyed by login name, the first field of an Accounts entry.
    QMap<QString, Login> m_logins;
    // The three recorders are made anew by init() and dropped by cleanup(), so what one row
    // recorded is gone before the next.
    std::unique_ptr<RecordingDesktopServices> m_desktop;
    std::unique_ptr<RecordingTrayServices> m_tray;
    std::unique_ptr<RecordingMessages> m_messages;
};

// Each account logs in once; the tests put back what its login left.
void TestKavroStatusBar::initTestCase()
{
    // The first pair of limits holds for accounts in general; the second overrides it for the
    // account nolimit, whose zeros mean that no limit is named.
    QStringList options{"--limits", "100,40", "--limits", "nolimit=0,0"};
    for (const QString &account : Accounts)
        options << "--account" << account;
    QVERIFY(TransferFixtures::startService(m_peer, options));
    for (const QString &account : Accounts) {
        // The part before the first colon: "free:free:1001:1:3:5000:12" gives "free".
        const QString login = account.section(':', 0, 0);
        QVERIFY2(TransferFixtures::logIn(login), qPrintable(login));
        FileServerList *servers = FileServerList::instance();
        // Copied before the next turn of the loop, because the next login writes to the same
        // session record and the same two limits.
        m_logins.insert(
                login,
                {sessionRecord, servers->accountDownloadLimit(), servers->accountUploadLimit()});
    }
}

void TestKavroStatusBar::init()
{
    resetSharedState();
    // Set after the reset, which would otherwise undo it. This premium account with both rights is
    // the baseline; tests that need another account overwrite it before they build their bar.
    sessionRecord.rights = RightsFlag::CanDownload | RightsFlag::CanUpload;
    sessionRecord.accountFlags = AccountFlag::Premium;
    store()->clear();
    // Without a task file a new bar starts with no stored tasks, unless the test writes its own. A
    // file left by an earlier row would change the counts and sums in the labels.
    QFile::remove(Tools::dataFilePath(QStringLiteral("tasks.bin")));
    WindowFixtures::resetCloseFlags();
    // These counters are globals that outlive a window, so a count from an earlier test would
    // carry over into the next.
    finishedDownloadCount = 0;
    finishedUploadCount = 0;
    m_desktop = std::make_unique<RecordingDesktopServices>();
    m_tray = std::make_unique<RecordingTrayServices>();
    m_messages = std::make_unique<RecordingMessages>();
}

// Releases the recorders in the reverse of the order in which init() made them. Qt Test also calls
// this after a row that failed.
void TestKavroStatusBar::cleanup()
{
    m_messages.reset();
    m_tray.reset();
    m_desktop.reset();
}

// The window of the current account on a page; none when the build warned or chose another page.
std::unique_ptr<Kavro> TestKavroStatusBar::buildWindow(int page)
{
    // The page is chosen through the setting, as the window picks its first tab while it is built.
    // Changing it afterwards would test a page switch instead.
    store()->setValue(QStringLiteral("Main/ActiveTab"), page);
    auto window
            = WindowFixtures::buildQuietWindow(sessionRecord.accountFlags, sessionRecord.rights);
    // A window on the wrong page is destroyed here and null returned, so the caller's QVERIFY
    // stops the test before it compares labels of another page.
    if (window && window->form().tabWidget->currentIndex() != page)
        return nullptr;
    return window;
}

void TestKavroStatusBar::useLogin(const QString &account)
{
    // QMap::value() gives a default Login for an unknown name: an empty session and two zero
    // limits. The name must therefore be one of Accounts.
    const Login login = m_logins.value(account);
    sessionRecord = login.session;
    FileServerList::instance()->setAccountDownloadLimit(login.downloadLimit);
    FileServerList::instance()->setAccountUploadLimit(login.uploadLimit);
}

void TestKavroStatusBar::shutdownToolTip_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<int>("files");
    QTest::addColumn<QVariant>("action");
    QTest::addColumn<QString>("toolTip");

    // 7 has no wording of its own, so its tip ends after the file count and a blank. An invalid
    // QVariant marks the row where the key is left out.
    const QList<QPair<QVariant, QString>> actions{
            {0, "shutdown computer."},
            {1, "close Kavro."},
            {2, "restart computer."},
            {3, "hibernate computer."},
            {4, "suspend computer."},
            {5, "log off."},
            {7, ""},
            // What the completion steps do when the key is absent.
            {QVariant(), "close Kavro."},
    };
    const QMap<int, QString> files{{0, "all files"}, {1, "1 file"}, {3, "3 files"}};
    // Two directions, three file counts and eight actions give 48 rows. Upload with 3 files and
    // action 2, for example, expects "After upload 3 files restart computer."
    for (const bool upload : {false, true}) {
        const QString direction = upload ? "upload" : "download";
        for (auto file = files.cbegin(); file != files.cend(); ++file) {
            for (const auto &action : actions) {
                const QString actionName
                        = action.first.isValid() ? action.first.toString() : "absent";
                QTest::addRow("%s, %d files, action %s",
                              qPrintable(direction),
                              file.key(),
                              qPrintable(actionName))
                        << upload << file.key() << action.first
                        << QStringLiteral("After %1 %2 %3")
                                   .arg(direction, file.value(), action.second);
            }
        }
    }
}

void TestKavroStatusBar::shutdownToolTip()
{
    QFETCH(bool, upload);
    QFETCH(int, files);
    QFETCH(QVariant, action);
    QFETCH(QString, toolTip);

    // The word is joined to "loadShutdown...": "Up" gives "Shutdown/UploadShutdownFiles" and
    // "Down" gives "Shutdown/DownloadShutdownFiles".
    const QString word = upload ? "Up" : "Down";
    store()->setValue("Shutdown/" + word + "loadShutdownFiles", files);
    if (action.isValid())
        store()->setValue("Shutdown/" + word + "loadShutdownAction", action);
    // The other direction's keys must not leak into the tip.
    const QString other = upload ? "Down" : "Up";
    // 9 files appear in none of the expected tips, so reading the wrong direction's count always
    // shows up as a mismatch.
    store()->setValue("Shutdown/" + other + "loadShutdownFiles", 9);
    store()->setValue("Shutdown/" + other + "loadShutdownAction", 5);
    // Built after the settings are stored, since the tip is compared with no update in between.
    StatusBarFixture fixture(upload ? ActiveUploadsPage : ActiveDownloadsPage);

    QCOMPARE(fixture.bar().shutdownButton()->toolTip(), toolTip);
    QCOMPARE(labelText(fixture.bar(), 4), upload ? "Upload speed limit:" : "Download speed limit:");
}

void TestKavroStatusBar::queueLabel_data()
{
    // Pages by number: 0 holds the active downloads, 1 the active uploads, 2 the finished
    // downloads, 3 the finished uploads.
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("queueText");
    QTest::addColumn<QString>("remainingText");

    // 4 MB of the 10 MB download have arrived; the paused one is counted only when selected.
    QTest::newRow("queued downloads") << 0 << ""
                                      << "Files in queue: 2 (30.00 MB)"
                                      << "Remaining: 26.00 MB";
    // A selection replaces the queue in both labels: only paused.bin counts, and with nothing
    // arrived its whole 5 MB remain, whatever else is queued.
    QTest::newRow("selected paused download") << 0 << "paused.bin"
                                              << "Selected files: 1 (5.00 MB)"
                                              << "Remaining: 5.00 MB";
    QTest::newRow("queued uploads") << 1 << ""
                                    << "Files in queue: 1 (7.00 MB)"
                                    << "Remaining: 7.00 MB";
    QTest::newRow("downloaded") << 2 << ""
                                << "Downloaded: 1 (1.00 MB)"
                                << "Remaining: 0.00 B";
    QTest::newRow("uploaded") << 3 << ""
                              << "Uploaded: 1 (2.00 MB)"
                              << "Remaining: 0.00 B";
    // Same count and size as the row above, so only the wording shows that the selection was
    // noticed. A finished task has nothing remaining, selected or not.
    QTest::newRow("selected upload among the uploaded") << 3 << "sent.bin"
                                                        << "Selected files: 1 (2.00 MB)"
                                                        << "Remaining: 0.00 B";
}

void TestKavroStatusBar::queueLabel()
{
    QFETCH(int, page);
    QFETCH(QString, selected);
    QFETCH(QString, queueText);
    QFETCH(QString, remainingText);

    writeQueueTasks();
    StatusBarFixture fixture(page);
    // Shows that the whole file was loaded, before the next line dereferences one of its tasks.
    QCOMPARE(Tasks::instance()->tasks().size(), 6);
    // From here ten.bin has 10 - 4 = 6 MB to go, and with the 20 MB of twenty.bin the label has to
    // say 26.00 MB, while the queue text still gives full sizes: 10 + 20 = 30 MB.
    taskNamed("ten.bin")->setTransferred(4 * MB);
    if (!selected.isEmpty())
        selectTask(fixture.list(page), taskNamed(selected));
    // As the next tick would.
    fixture.bar().update(FullUpdate, 0, 0);

    QCOMPARE(labelText(fixture.bar(), 2), queueText);
    QCOMPARE(labelText(fixture.bar(), 1), remainingText);
}

void TestKavroStatusBar::speedLabels_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<bool>("barHidden");
    QTest::addColumn<float>("speed");
    QTest::addColumn<QString>("speedText");
    QTest::addColumn<QString>("remainingText");

    // 3 MB of running transfers and the queued 1 MB task remain.
    QTest::newRow("download at 1 MB/s")
            << false << false << float(MB) << "Download speed: 1.00 MB/s"
            << "Remaining: 4.00 MB (4s)";
    // The time is the remaining size over the speed: 4 MB at 512 KB/s takes 8 s, against 4 s at 1
    // MB/s in the row above.
    QTest::newRow("upload at 512 KB/s")
            << true << false << float(MB / 2) << "Upload speed: 512.00 KB/s"
            << "Remaining: 4.00 MB (8s)";
    // At speed zero there is no time to give, so the brackets are dropped, but the running 3 MB
    // are still added.
    QTest::newRow("standing still") << false << false << 0.0f << "Download speed: 0.00 B/s"
                                    << "Remaining: 4.00 MB";
    // The update leaves both labels as the fixture built them: no speed, and just the queued 1 MB
    // without the 3 MB passed in. The hidden bar below behaves the same way.
    QTest::newRow("negative speed keeps the labels")
            << false << false << -1.0f << "Download speed: 0.00 B/s"
            << "Remaining: 1.00 MB";
    QTest::newRow("hidden status bar") << false << true << float(MB) << "Download speed: 0.00 B/s"
                                       << "Remaining: 1.00 MB";
}

void TestKavroStatusBar::speedLabels()
{
    QFETCH(bool, upload);
    QFETCH(bool, barHidden);
    QFETCH(float, speed);
    QFETCH(QString, speedText);
    QFETCH(QString, remainingText);

    TaskFixtures::writeTaskFile(
            TaskFixtures::taskFile(4, {stored("queued.bin", MB, upload, Task::Queued)}));
    StatusBarFixture fixture(upload ? ActiveUploadsPage : ActiveDownloadsPage);
    StatusBarController &bar = fixture.bar();
    // Hidden after the fixture has filled the labels, so that their first texts are there to be
    // kept.
    bar.toolBar()->setHidden(barHidden);
    // The last argument is what the running transfers still have to fetch or send; the bar adds
    // the queued tasks itself, here 3 + 1 = 4 MB.
    bar.update(SpeedUpdate, speed, 3 * MB);

    QCOMPARE(labelText(bar, 0), speedText);
    QCOMPARE(labelText(bar, 1), remainingText);
}

void TestKavroStatusBar::runningCountedOnce_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<bool>("tick");
    QTest::addColumn<QString>("remainingText");

    // 4 MB of the running 10 MB download have arrived; the tick's sum holds its 6 MB.
    QTest::newRow("tick, running one selected") << "ten.bin" << true << "Remaining: 6.00 MB (6s)";
    // The tick brings 6 MB for the running task and the bar adds the queued 20 MB: 26 MB, or 26 s
    // at 1 MB/s. Adding the running task from the list as well would give 32 MB.
    QTest::newRow("tick, nothing selected") << "" << true << "Remaining: 26.00 MB (26s)";
    QTest::newRow("tick, queued one selected")
            << "twenty.bin" << true << "Remaining: 26.00 MB (26s)";
    // A full update passes no sum, so the 6 MB must come from the selected task itself, 10 - 4,
    // and without a speed there is no time.
    QTest::newRow("full update, running one selected")
            << "ten.bin" << false << "Remaining: 6.00 MB";
}

void TestKavroStatusBar::runningCountedOnce()
{
    QFETCH(QString, selected);
    QFETCH(bool, tick);
    QFETCH(QString, remainingText);

    TaskFixtures::writeTaskFile(
            TaskFixtures::taskFile(4,
                                   {stored("ten.bin", 10 * MB, false, Task::Queued),
                                    stored("twenty.bin", 20 * MB, false, Task::Queued)}));
    StatusBarFixture fixture(ActiveDownloadsPage);
    Task *running = taskNamed("ten.bin");
    running->setTransferred(4 * MB);
    // The file stores the task as queued; it is made running by hand, with no transfer behind it,
    // so its 4 MB stay put during the test.
    running->setStatus(Task::Running);
    running->setActive(true);
    if (!selected.isEmpty())
        selectTask(fixture.form().DownloadList, taskNamed(selected));
    if (tick)
        fixture.bar().update(SpeedUpdate, float(MB), 6 * MB);
    else
        fixture.bar().update(FullUpdate, 0, 0);
    // Done before the compare, since a failing QCOMPARE returns at once and would leave the task
    // active.
    running->setActive(false);

    QCOMPARE(labelText(fixture.bar(), 1), remainingText);
}

void TestKavroStatusBar::premiumExpiry_data()
{
    QTest::addColumn<QDate>("expiry");
    QTest::addColumn<bool>("shown");

    // The expiry day itself still counts as premium; from the day after, or without a valid date,
    // the line is left out of the tip.
    QTest::newRow("expires today") << QDate::currentDate() << true;
    QTest::newRow("expired yesterday") << QDate::currentDate().addDays(-1) << false;
    QTest::newRow("no date") << QDate() << false;
}

void TestKavroStatusBar::premiumExpiry()
{
    QFETCH(QDate, expiry);
    QFETCH(bool, shown);

    sessionRecord.points = 3;
    // Set before the fixture is built, since the tip is compared straight after with no update.
    sessionRecord.premiumExpiry = expiry;
    StatusBarFixture fixture(ActiveDownloadsPage);

    const QString premium
            = QStringLiteral("Premium account expires: <b style=\"color: green;\">%1</b><br />");
    QCOMPARE(fixture.bar().labels().at(3)->toolTip(),
             (shown ? premium.arg(expiry.toString("yyyy-MM-dd")) : QString())
                     + "Transfer left: <b style=\"color: red;\">0.00 B</b><br />Collected points: "
                       "<b style=\"color: green;\">3</b>");
}

void TestKavroStatusBar::limitBox_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<int>("page");
    QTest::addColumn<QVariant>("before");
    // The account's download limit when the box was last filled, where a new login lowered it
    // since; 0 for the login's own.
    QTest::addColumn<int>("filledLimit");
    QTest::addColumn<int>("entered");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("red");

    // Stands for an absent key, both before and after the entry: QSettings::value() gives an
    // invalid QVariant for a key that was never stored.
    const QVariant none;
    // Entries from 1 to 10 are shown but not stored; 11 is the first that is. The rows with 5, 10
    // and 11 pin down that edge, and 0 is separate: it is stored and means off.
    QTest::newRow("5 stores nothing") << "premium" << 0 << none << 0 << 5 << none << 5 << false;
    QTest::newRow("10 stores nothing") << "premium" << 0 << none << 0 << 10 << none << 10 << false;
    QTest::newRow("11 stored, red and bold")
            << "premium" << 0 << none << 0 << 11 << QVariant(11) << 11 << true;
    QTest::newRow("0 stores off") << "premium" << 0 << QVariant(200) << 0 << 0 << QVariant(0) << 0
                                  << false;
    QTest::newRow("60 stored, red and bold")
            << "premium" << 0 << none << 0 << 60 << QVariant(60) << 60 << true;
    QTest::newRow("60 on the uploads page")
            << "premium" << 1 << none << 0 << 60 << QVariant(60) << 60 << true;
    // The box is filled while the limit is 200, so it accepts 150. The limit is 100 by the time of
    // the entry, so nothing is stored and the box falls back to 100, in red.
    QTest::newRow("limited, 150 over its limit of 100 on downloads")
            << "free" << 0 << none << 200 << 150 << none << 100 << true;
    // The account's limit binds downloads alone: 150 is stored here although the service names 40
    // for uploads.
    QTest::newRow("limited, 150 on uploads")
            << "free" << 1 << none << 0 << 150 << QVariant(150) << 150 << true;
    QTest::newRow("limited, 60 within its limit")
            << "free" << 0 << none << 0 << 60 << QVariant(60) << 60 << true;
    // A limited account cannot switch its download limit off, so the 0 is refused and the box
    // returns to the stored 50. The account nolimit, further down, may do so.
    QTest::newRow("limited, off on downloads keeps the stored limit")
            << "free" << 0 << QVariant(50) << 0 << 0 << QVariant(50) << 50 << true;
    QTest::newRow("limited without a limit, the full range on downloads")
            << "nolimit" << 0 << none << 0 << 102400 << QVariant(102400) << 102400 << true;
    QTest::newRow("limited without a limit, off on downloads")
            << "nolimit" << 0 << QVariant(50) << 0 << 0 << QVariant(0) << 0 << false;
    QTest::newRow("limited without a limit, 150 on uploads")
            << "nolimit" << 1 << none << 0 << 150 << QVariant(150) << 150 << true;
}

void TestKavroStatusBar::limitBox()
{
    QFETCH(QString, account);
    QFETCH(int, page);
    QFETCH(QVariant, before);
    QFETCH(int, filledLimit);
    QFETCH(int, entered);
    QFETCH(QVariant, stored);
    QFETCH(int, shown);
    QFETCH(bool, red);

    const QString key = page == 1 ? "Connection/UploadSpeedLimit" : "Connection/DownloadSpeedLimit";
    const QString otherKey
            = page == 1 ? "Connection/DownloadSpeedLimit" : "Connection/UploadSpeedLimit";
    // Called twice on purpose: here the login's limits are set so that filledLimit can replace one
    // of them while the box is filled, and after the fixture is built they are put back, as a new
    // login would.
    useLogin(account);
    if (before.isValid())
        store()->setValue(key, before);
    if (filledLimit > 0)
        FileServerList::instance()->setAccountDownloadLimit(filledLimit);
    StatusBarFixture fixture(page);
    useLogin(account);
    QSpinBox *box = fixture.bar().limitBox();
    // QSpinBox clamps the value to its range and signals only a change, so a row has to enter
    // something other than what the box already shows.
    box->setValue(entered);

    QCOMPARE(store()->value(key), stored);
    QVERIFY(!store()->contains(otherKey));
    QCOMPARE(box->value(), shown);
    QCOMPARE(box->styleSheet(), red ? RedSheet : NormalSheet);
}

void TestKavroStatusBar::typedLimitSurvivesTick()
{
    // Differs from the 60 typed below, so the page switch at the end shows which direction's
    // setting filled the box.
    store()->setValue(QStringLiteral("Connection/UploadSpeedLimit"), 300);
    const auto window = buildWindow(ActiveDownloadsPage);
    QVERIFY(window);
    QSpinBox *box = barOf(*window).limitBox();
    // Wide enough that the box is not folded into the tool bar's extension.
    window->resize(1800, 600);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    // With the old text selected, the first key replaces it instead of being added to it.
    box->selectAll();

    QTest::keyClick(box, Qt::Key_6);
    // The box holds 6 now, which is too small to be stored. A tick that refilled the box from the
    // settings would drop it, and the 0 typed next would not make 60.
    window->UpdateStatusBar(SpeedUpdate, 0, 0);
    QTest::keyClick(box, Qt::Key_0);
    window->UpdateStatusBar(SpeedUpdate, 0, 0);
    QCOMPARE(box->value(), 60);
    QCOMPARE(store()->value("Connection/DownloadSpeedLimit").toInt(), 60);
    QCOMPARE(box->styleSheet(), RedSheet);

    // Focus shields the box from ticks, not from a change of page: it has to show the uploads' 300
    // while it still has the focus.
    window->findChild<ListTabs *>()->transfersTabBar()->setCurrentPage(ActiveUploadsPage);
    QVERIFY(box->hasFocus());
    QCOMPARE(box->value(), 300);
}

// Armed for 3 downloads with 2 finished: showing the uploads page, whose shutdown is off, sets
// the button and back again without starting the count afresh.
void TestKavroStatusBar::shutdownCountSurvivesPageVisit()
{
    store()->setValue(QStringLiteral("Shutdown/DownloadShutdownFiles"), 3);
    TaskFixtures::writeTaskFile(TaskFixtures::taskFile(4,
                                                       {stored("a.bin", MB, false, Task::Queued),
                                                        stored("b.bin", MB, false, Task::Queued),
                                                        stored("c.bin", MB, false, Task::Queued)}));
    const auto window = buildWindow(ActiveDownloadsPage);
    QVERIFY(window);
    // A leftover count, so that the click's reset to 0 can be seen. Starting from 0 the compare
    // below would prove nothing.
    finishedDownloadCount = 5;
    QTest::mouseClick(barOf(*window).shutdownButton(), Qt::LeftButton);
    QVERIFY(store()->value("Shutdown/DownloadShutdownEnabled").toBool());
    QCOMPARE(finishedDownloadCount, 0);
    // Stands in for the end of a transfer: the status goes to Done first, then the task reports
    // its end, which raises the finished count by one.
    const auto finish = [](const QString &name) {
        Task *task = taskNamed(name);
        task->setStatus(Task::Done);
        task->handleTransferFinished();
    };
    finish("a.bin");
    finish("b.bin");

    window->findChild<ListTabs *>()->transfersTabBar()->setCurrentPage(ActiveUploadsPage);
    QVERIFY(!barOf(*window).shutdownButton()->isChecked());
    window->findChild<ListTabs *>()->transfersTabBar()->setCurrentPage(ActiveDownloadsPage);
    QVERIFY(barOf(*window).shutdownButton()->isChecked());
    // If setting the button by program counted as a click, the count would be 0 here, c.bin would
    // bring it to 1 of 3, and the shutdown would not come.
    QCOMPARE(finishedDownloadCount, 2);
    QVERIFY(!store()->value("Shutdown/UploadShutdownEnabled").toBool());

    // The spy records just what is emitted after it exists, so it has to be made before the third
    // task finishes.
    QSignalSpy shutdown(Tasks::instance(), &Tasks::signalShutdown);
    finish("c.bin");
    QCOMPARE(shutdown.count(), 1);

    // The shutdown disarmed the direction; arming it again starts the count afresh.
    window->UpdateStatusBar();
    QVERIFY(!barOf(*window).shutdownButton()->isChecked());
    // Disarming leaves the count at 3; it is the next click that sets it to 0.
    QCOMPARE(finishedDownloadCount, 3);
    QTest::mouseClick(barOf(*window).shutdownButton(), Qt::LeftButton);
    QCOMPARE(finishedDownloadCount, 0);
}

void TestKavroStatusBar::clipboardButton()
{
    StatusBarFixture fixture(ActiveDownloadsPage);
    QToolButton *button = fixture.bar().clipboardButton();
    QVERIFY(button->isChecked());
    // init() cleared the settings, so this true was stored while the bar was built: the default is
    // written out, not just shown.
    QCOMPARE(store()->value("Main/LookForHashcodeInClipboard"), QVariant(true));

    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(store()->value("Main/LookForHashcodeInClipboard"), QVariant(false));
    // The update sets the button from the setting, so it must find the stored false and not switch
    // the button on again.
    fixture.bar().update(FullUpdate, 0, 0);
    QVERIFY(!button->isChecked());
}

// A click on the first finished tab shows the downloaded list, which the bar counts; a row
// selected there updates the bar, and the window then closes with it selected.
void TestKavroStatusBar::finishedPageInWindow()
{
    writeQueueTasks();
    const auto window = buildWindow(ActiveDownloadsPage);
    QVERIFY(window);
    MyTabBar *tabs = window->findChild<ListTabs *>()->finishedTabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(0).center());
    QCOMPARE(window->form().tabWidget->currentIndex(), FinishedDownloadsPage);
    window->UpdateStatusBar();
    QCOMPARE(labelText(barOf(*window), 2), "Downloaded: 1 (1.00 MB)");
    QCOMPARE(labelText(barOf(*window), 1), "Remaining: 0.00 B");

    // No UpdateStatusBar() follows: the label has to change through the selection alone.
    selectTask(window->currentList(false), taskNamed("done.bin"));
    QCOMPARE(labelText(barOf(*window), 2), "Selected files: 1 (1.00 MB)");
}

void TestKavroStatusBar::foldedLabelRefits_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<qint32>("flags");
    QTest::newRow("queue") << 2 << qint32(AccountFlag::Premium);
    QTest::newRow("account, in rich text") << 3 << qint32(AccountFlag::Premium);
    // Two words, each of which must stay whole.
    QTest::newRow("free account") << 3 << qint32(AccountFlag::BandwidthLimited);
}

// On a bar narrow enough to fold the label, its text grows while nothing else changes, as when
// the window sits idle: the label shows it whole, on the bar.
void TestKavroStatusBar::foldedLabelRefits()
{
    QFETCH(int, index);
    QFETCH(qint32, flags);
    sessionRecord.accountFlags = flags;
    writeQueueTasks();
    StatusBarFixture fixture(ActiveDownloadsPage);
    Win7Label *label = fixture.bar().labels().at(index);
    QMainWindow &host = fixture.host();
    // Narrows the host by 10 px a step until the label folds. Events are handled after each step,
    // so the new layout is in place before wordWrap() is asked again; the width test ends the loop
    // if it never folds.
    for (int width = host.width(); !label->wordWrap() && width > 0; width -= 10) {
        host.resize(width, host.height());
        QCoreApplication::processEvents();
    }
    // Also fails when the bar became so narrow that the label was hidden instead of folded.
    QVERIFY(label->wordWrap() && label->isVisible());
    // The fold's own new layout comes first: after it, nothing else changes.
    QCoreApplication::processEvents();
    QVERIFY2(showsTextWhole(label), qPrintable(label->text()));
    label->setText(label->text() + QStringLiteral(" and a few words more"));
    // Retried, because the label may get its new size from a later layout event and not within
    // setText().
    QTRY_VERIFY2(showsTextWhole(label), qPrintable(label->text()));
    QVERIFY(label->isVisible());
    QVERIFY(fixture.bar().toolBar()->rect().contains(label->geometry()));
}

// Supplies main() with a QApplication, which the widgets need. The .moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestKavroStatusBar)
#include "tst_kavrostatusbar.moc"
