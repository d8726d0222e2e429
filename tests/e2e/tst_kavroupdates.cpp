/*
 * Builds a fresh main window for each test row and drives its periodic work by hand, so that
 * speeds, limits, stalls and tray hovering can be checked without real waiting. One fake service
 * and one login serve the whole run, while init and cleanup renew the recorders, the simulated
 * clock and the window around each row. A typical test puts tasks into the window's lists, changes
 * their byte counts itself, advances the clock and calls the window's update slots, then reads the
 * rows, the title, the tray or the rate controller. The controller, the task collection, the
 * server list and the settings are shared by the process, so what a test leaves in them has to be
 * undone before the next one.
 */
#include <QtTest>

#include <QCursor>
#include <QSpinBox>
#include <climits>
#include <memory>

#include "app/kavro.h"
#include "app/sizeupdates.h"
#include "app/speedupdates.h"
#include "app/statusbarcontroller.h"
#include "app/traycontroller.h"
#include "core/abstractprovider.h"
#include "core/fileserverlist.h"
#include "core/hashcode.h"
#include "core/ratecontroller.h"
#include "core/sessioninfo.h"
#include "core/task.h"
#include "core/tasks.h"
#include "core/tools.h"
#include "dialogs/settings.h"
#include "peerprocess.h"
#include "queuefixtures.h"
#include "recordingdesktopservices.h"
#include "recordingkeepawake.h"
#include "recordingmessages.h"
#include "recordingtrayservices.h"
#include "simulatedtime.h"
#include "taskfixtures.h"
#include "widgets/itemprogressbar.h"
#include "widgets/mylistwidgetitem.h"
#include "widgets/trayicon.h"
#include "windowfixtures.h"

using namespace QueueFixtures;

namespace {

// Id of the extra file server that initTestCase gives the service, so that one test can have tasks
// under two different server limits.
constexpr qint32 SecondServer = 14;
// Preset for the direction a limits row does not test. A tick that skipped that direction would
// leave this number standing and fail the comparison with NoLimit.
constexpr int Untouched = 12345;

QSettings *store()
{
    return Tools::instance()->settings();
}

// Returns a generated key for a file of the given size on the given server. The serial goes into
// both name and path, so repeated calls give distinct keys even for equal arguments: the first
// call uses u1.bin and f323456781, the second u2.bin and f323456782.
QString keyOn(qint32 server, qint64 size)
{
    static int serial = 0;
    Hashcode key;
    key.setServerId(server);
    key.setFileName(QStringLiteral("u%1.bin").arg(++serial));
    key.setPath(QStringLiteral("KavroUploads/f%1").arg(323456780 + serial));
    key.setSize(size);
    key.setHashModifier(7);
    return key.generate();
}

// Builds the expected text with the program's own size formatter, so the title rows do not depend
// on how that formatter rounds or names its units.
QString speedText(qint64 bytes)
{
    return Tools::formatSize(bytes) + QStringLiteral("/s");
}

} // namespace

class TestKavroUpdates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void limits_data();
    void limits();
    void limitsApplyAtOnce_data();
    void limitsApplyAtOnce();
    void limitsFollowTheActiveTasks_data();
    void limitsFollowTheActiveTasks();
    void timersKeepTheirPace();
    void title_data();
    void title();
    void stallPausesWithCountdown();
    void progressIsClamped();
    void sizesOnlyWhileSeen_data();
    void sizesOnlyWhileSeen();
    void speedsWhileSeen_data();
    void speedsWhileSeen();
    void keepAwakeOncePerRun();
    void trayHover_data();
    void trayHover();

private:
    // Returns null when the generated key does not parse, so callers that go on to use the task
    // rely on the key being valid.
    Task *addActiveTask(qint32 server, bool upload, qint64 size = 100000);
    // Moves the clock by ms, then runs the speed slot once.
    void tick(qint64 ms);

    PeerProcess m_peer;
    std::unique_ptr<RecordingDesktopServices> m_desktop;
    std::unique_ptr<RecordingMessages> m_messages;
    std::unique_ptr<RecordingTrayServices> m_tray;
    std::unique_ptr<RecordingKeepAwake> m_keepAwake;
    std::unique_ptr<SimulatedTime> m_time;
    // Declared after the recorders and the clock, so that it would be destroyed before them if a
    // window were still open when the test object goes.
    std::unique_ptr<Kavro> m_window;
};

void TestKavroUpdates::initTestCase()
{
    AbstractProvider::registerMetaTypes();
    // Without the fixtures' lists: the window's own lists hold the rows. The account brings no
    // limits of its own: each case names those it sets.
    QVERIFY(TransferFixtures::startService(
            m_peer,
            {"--file-server",
             QStringLiteral("%1:127.0.0.1:100000000").arg(SecondServer),
             "--limits",
             "0,0"}));
    // Logged in once for the whole run; a failure here keeps the tests from running at all.
    QVERIFY(logIn("free"));
}

void TestKavroUpdates::init()
{
    // The recorders and the clock have to stand before the window is built, since its construction
    // may already use desktop services, message boxes, the tray or timers.
    m_desktop = std::make_unique<RecordingDesktopServices>();
    m_messages = std::make_unique<RecordingMessages>();
    m_tray = std::make_unique<RecordingTrayServices>();
    m_keepAwake = std::make_unique<RecordingKeepAwake>();
    m_time = std::make_unique<SimulatedTime>();
    // Removed keys bring back the program's defaults, so a limit or title setting stored by one
    // row does not reach the next.
    store()->remove("Notify");
    store()->remove("Connection/DownloadSpeedLimit");
    store()->remove("Connection/UploadSpeedLimit");
    store()->remove("Connection/TitleSpeedInfo");
    store()->setValue("Notify/CloseTimer", false);
    // The window would load what the last test saved.
    QFile::remove(TaskFixtures::taskFilePath());
    QStringList warnings;
    m_window = WindowFixtures::buildWindow(AccountFlag::BandwidthLimited,
                                           RightsFlag::CanDownload | RightsFlag::CanUpload,
                                           &warnings);
    // Anything warned about while the window was built fails the row here, with the warnings as
    // its message.
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    // The window's own timers would sample at their own pace.
    m_window->findChild<SpeedUpdates *>()->timer()->stop();
    // With both timers stopped, a speed or size update happens when a test calls the slot, so the
    // bytes added between two calls belong to a known span of time.
    m_window->findChild<SizeUpdates *>()->timer()->stop();
}

void TestKavroUpdates::cleanup()
{
    // Tasks go first: they are children of the window and their rows sit in its lists. The window
    // follows, while the recorders and the clock it was built with still exist.
    clearTasks();
    WindowFixtures::closeWindow(m_window);
    // The server list outlives the window, so limits set by a test would hold for the next row.
    // The loop's entries are const, hence the second lookup by id to write to them.
    for (const FileServerEntry &entry : FileServerList::instance()->servers()) {
        FileServerList::instance()->find(entry.id)->downloadLimit = 0;
        FileServerList::instance()->find(entry.id)->uploadLimit = 0;
    }
    FileServerList::instance()->setAccountDownloadLimit(0);
    FileServerList::instance()->setAccountUploadLimit(0);
    // Released in the reverse order of their creation in init, once the window is gone.
    m_time.reset();
    m_keepAwake.reset();
    m_tray.reset();
    m_messages.reset();
    m_desktop.reset();
}

// Active, with its row, but not started: the test moves its bytes.
Task *TestKavroUpdates::addActiveTask(qint32 server, bool upload, qint64 size)
{
    Tasks *tasks = Tasks::instance();
    // The window owns the task, which also covers the early return below, where the task has not
    // joined the collection yet.
    auto *task = new Task(m_window.get());
    if (!task->hashcode()->parse(keyOn(server, size)))
        return nullptr;
    task->setUpload(upload);
    task->setStatus(Task::Running);
    task->setActive(true);
    // Saving stays suspended from before the task joins the collection until its row exists.
    // Afterwards the flag is set to false, not put back to an earlier value, so this must not be
    // called inside a caller's own suspension.
    tasks->setSaveSuspended(true);
    tasks->addTask(task);
    task->PrepareRow(upload ? m_window->form().UploadList : m_window->form().DownloadList,
                     Task::ActiveRow);
    tasks->setSaveSuspended(false);
    return task;
}

void TestKavroUpdates::tick(qint64 ms)
{
    // The clock moves before the slot runs, so the slot sees ms of elapsed time since the previous
    // tick. The slot lives in the same thread and is therefore called directly: its results can be
    // checked as soon as tick returns.
    m_time->advance(ms);
    QMetaObject::invokeMethod(m_window.get(), "UpdateSpeeds");
}

void TestKavroUpdates::limits_data()
{
    // Settings and limits are in KiB per second, with 0 for no limit; the expected value is in
    // bytes per second. The smallest limit that is set wins: 50, 200 and 100 give 50 * 1024 =
    // 51200.
    QTest::addColumn<int>("setting");
    QTest::addColumn<QList<int>>("serverLimits");
    QTest::addColumn<int>("account");
    QTest::addColumn<bool>("upload");
    QTest::addColumn<int>("expected");
    QTest::newRow("no limit anywhere")
            << 0 << QList<int>{0} << 0 << false << RateController::NoLimit;
    QTest::newRow("account below server") << 0 << QList<int>{200} << 100 << false << 100 * 1024;
    QTest::newRow("setting below both") << 50 << QList<int>{200} << 100 << false << 50 * 1024;
    // The limit holds for the whole direction, so with active tasks on both servers the stricter
    // one decides: 200 * 1024 = 204800.
    QTest::newRow("two servers") << 0 << QList<int>{300, 200} << 0 << false << 200 * 1024;
    // 2097152 * 1024 is 2147483648, one more than an int holds. The limit has to stop at INT_MAX;
    // a wrapped product would be negative.
    QTest::newRow("beyond an int") << 2097152 << QList<int>{0} << 0 << false << INT_MAX;
    QTest::newRow("uploads") << 0 << QList<int>{0} << 70 << true << 70 * 1024;
}

void TestKavroUpdates::limits()
{
    QFETCH(int, setting);
    QFETCH(QList<int>, serverLimits);
    QFETCH(int, account);
    QFETCH(bool, upload);
    QFETCH(int, expected);
    const QString direction = upload ? "Up" : "Down";
    // Gives Connection/UploadSpeedLimit or Connection/DownloadSpeedLimit, the two keys init
    // removes.
    store()->setValue("Connection/" + direction + "loadSpeedLimit", setting);
    FileServerList *servers = FileServerList::instance();
    const QList<qint32> ids{TransferFixtures::ServerId, SecondServer};
    for (int i = 0; i < serverLimits.size(); ++i) {
        // A server's limit counts through an active task on it, so each limit in the row gets a
        // task of its own. The first goes to the fixtures' server, the second to SecondServer.
        FileServerEntry *entry = servers->find(ids.at(i));
        (upload ? entry->uploadLimit : entry->downloadLimit) = serverLimits.at(i);
        QVERIFY(addActiveTask(ids.at(i), upload));
    }
    if (upload)
        servers->setAccountUploadLimit(account);
    else
        servers->setAccountDownloadLimit(account);
    RateController *controller = RateController::instance();
    // The other direction has no active task, and none of its limits is set.
    if (upload)
        controller->setDownloadLimit(Untouched);
    else
        controller->setUploadLimit(Untouched);
    // The limits were written straight into the entries after or before tasks joined, so the
    // comparison waits for a tick that works them out from the final state.
    tick(2000);
    QCOMPARE(upload ? controller->uploadLimit() : controller->downloadLimit(), expected);
    QCOMPARE(upload ? controller->downloadLimit() : controller->uploadLimit(),
             RateController::NoLimit);
}

void TestKavroUpdates::limitsApplyAtOnce_data()
{
    QTest::addColumn<bool>("fromDialog");
    QTest::newRow("the limit box changes") << false;
    QTest::newRow("the settings dialog changes") << true;
}

// The user's new limit comes between two ticks: it must be with the controller before the next
// tick, or a small file goes through unlimited.
void TestKavroUpdates::limitsApplyAtOnce()
{
    QFETCH(bool, fromDialog);
    RateController *controller = RateController::instance();
    // The box takes no value above a limited account's own.
    FileServerList::instance()->setAccountDownloadLimit(500);
    // Establishes the account's 500 * 1024 = 512000 as the starting point, so the later value can
    // come from nothing but the user's change.
    tick(2000);
    QCOMPARE(controller->downloadLimit(), 500 * 1024);
    if (!fromDialog) {
        m_window->findChild<StatusBarController *>()->limitBox()->setValue(300);
        // No tick lies between the change and this check, so the value must have reached the
        // controller from within setValue.
        QCOMPARE(controller->downloadLimit(), 300 * 1024);
        return;
    }
    // The dialog is looked up as a child of the window right after the trigger, so the action must
    // return while the dialog is still open.
    m_window->form().actionUstawienia->trigger();
    auto *dialog = m_window->findChild<Settings *>();
    QVERIFY(dialog);
    auto *box = dialog->findChild<QSpinBox *>(QStringLiteral("dlSpeedLimit"));
    QVERIFY(box);
    box->setValue(300);
    // Checked before the dialog closes: the edit itself has to apply the limit, without waiting
    // for the dialog to be accepted.
    QCOMPARE(controller->downloadLimit(), 300 * 1024);
    dialog->close();
}

void TestKavroUpdates::limitsFollowTheActiveTasks_data()
{
    QTest::addColumn<bool>("removed");
    QTest::newRow("the transfer ends") << false;
    QTest::newRow("the transfer is removed") << true;
}

// A transfer under a server limit, active before it joins the collection as a resumed one is:
// the limit comes with it and goes with it, not at the next tick, while a transfer on a server
// without a limit runs on.
void TestKavroUpdates::limitsFollowTheActiveTasks()
{
    QFETCH(bool, removed);
    RateController *controller = RateController::instance();
    // The unlimited transfer stays active throughout, so the direction is never idle and NoLimit
    // below means that the other server's limit was lifted.
    QVERIFY(addActiveTask(SecondServer, false));
    tick(2000);
    QCOMPARE(controller->downloadLimit(), RateController::NoLimit);
    // Writing the field changes nothing in the controller yet, as no active task uses this server.
    // The limit arrives with the task added next, without a tick.
    FileServerList::instance()->find(TransferFixtures::ServerId)->downloadLimit = 200;
    Task *task = addActiveTask(TransferFixtures::ServerId, false);
    QVERIFY(task);
    QCOMPARE(controller->downloadLimit(), 200 * 1024);
    if (removed) {
        // The task is not used after its removal; this branch ends with the controller's value.
        Tasks::instance()->removeTask(task, false);
        QCOMPARE(controller->downloadLimit(), RateController::NoLimit);
        return;
    }
    task->setActive(false);
    QCOMPARE(controller->downloadLimit(), RateController::NoLimit);
    // Activating the same task again must bring its limit back, which shows that ending a transfer
    // did not cut it off from the limit calculation.
    task->setActive(true);
    QCOMPARE(controller->downloadLimit(), 200 * 1024);
}

// Tests stop both timers and call their slots; what they would run at is read from the timers.
void TestKavroUpdates::timersKeepTheirPace()
{
    // A stopped QTimer keeps its interval and its single-shot setting, so both can still be read
    // after init has stopped it.
    const QTimer *speeds = m_window->findChild<SpeedUpdates *>()->timer();
    const QTimer *sizes = m_window->findChild<SizeUpdates *>()->timer();
    QCOMPARE(speeds->interval(), 2000);
    QCOMPARE(sizes->interval(), 100);
    QVERIFY(!speeds->isSingleShot());
    QVERIFY(!sizes->isSingleShot());
}

void TestKavroUpdates::title_data()
{
    QTest::addColumn<qint64>("down");
    QTest::addColumn<qint64>("up");
    QTest::addColumn<QVariant>("speedInTitle");
    QTest::addColumn<QString>("prefix");
    // An invalid value tells title() to leave the setting unset, so those rows also check that
    // speeds appear in the title by default.
    const QVariant absent;
    QTest::newRow("nothing moves") << qint64(0) << qint64(0) << absent << QString();
    QTest::newRow("downloads") << qint64(4096) << qint64(0) << absent
                               << "[D: " + speedText(4096) + "] ";
    QTest::newRow("uploads") << qint64(0) << qint64(2048) << absent
                             << "[U: " + speedText(2048) + "] ";
    QTest::newRow("both") << qint64(4096) << qint64(2048) << absent
                          << "[D: " + speedText(4096) + " | U: " + speedText(2048) + "] ";
    QTest::newRow("switched off") << qint64(4096) << qint64(2048) << QVariant(false) << QString();
}

void TestKavroUpdates::title()
{
    QFETCH(qint64, down);
    QFETCH(qint64, up);
    QFETCH(QVariant, speedInTitle);
    QFETCH(QString, prefix);
    if (speedInTitle.isValid())
        store()->setValue("Connection/TitleSpeedInfo", speedInTitle);
    Task *download = addActiveTask(TransferFixtures::ServerId, false);
    Task *upload = addActiveTask(TransferFixtures::ServerId, true);
    // One byte and a tick give both tasks a starting sample. The bytes added afterwards are then
    // measured over exactly the second tick.
    download->setTransferred(1);
    upload->setTransferred(1);
    tick(2000);
    // A tick lasts two seconds, so twice the wanted speed is added: 4096 becomes 8192 bytes, which
    // over 2000 ms is 4096 bytes per second again.
    download->addTransferred(quint64(down) * 2);
    upload->addTransferred(quint64(up) * 2);
    tick(2000);
    QCOMPARE(m_window->windowTitle(), prefix + "Kavro v2.0");
}

void TestKavroUpdates::stallPausesWithCountdown()
{
    Task *task = addActiveTask(TransferFixtures::ServerId, false);
    task->setTransferred(5000);
    // The first tick takes in the 5000 bytes. The second finds the same count 31 seconds later,
    // long enough for the transfer to be given up as stalled.
    tick(1000);
    tick(31000);
    QCOMPARE(task->status(), int(Task::Error));
    QVERIFY(!task->isActive());
    QVERIFY(Tasks::instance()->activeTasks().isEmpty());
    // The countdown text may be written after the tick has returned, so it is polled for; the
    // status and the active flag are expected at once.
    QTRY_VERIFY(statusColumn(task).startsWith("Connection lost... Reconnect in"));
}

// Three times the size is full, not 300 % narrowed to 44 %.
void TestKavroUpdates::progressIsClamped()
{
    Task *task = addActiveTask(TransferFixtures::ServerId, false, 1000);
    task->setTransferred(3000);
    QMetaObject::invokeMethod(m_window.get(), "UpdateSizes");
    const auto bar = task->activeRow()
                             ->data(Task::ProgressColumn, Qt::DisplayRole)
                             .value<ItemProgressBar>();
    QCOMPARE(int(bar.percent), 100);
    // The clamp concerns the bar alone: the transferred column still shows the real 3000 bytes.
    QCOMPARE(task->activeRow()->text(Task::TransferredColumn), Tools::formatSize(3000));
}

void TestKavroUpdates::sizesOnlyWhileSeen_data()
{
    QTest::addColumn<bool>("inTray");
    QTest::newRow("window shown") << false;
    QTest::newRow("window in the tray") << true;
}

// Nobody sees the rows of a window in the tray: the size tick leaves them alone.
void TestKavroUpdates::sizesOnlyWhileSeen()
{
    QFETCH(bool, inTray);
    Task *task = addActiveTask(TransferFixtures::ServerId, false, 1000);
    task->setTransferred(500);
    // Emptied so that the result tells the cases apart: a size tick that writes the row leaves the
    // formatted 500 bytes, one that skips it leaves the text empty.
    task->activeRow()->setText(Task::TransferredColumn, QString());
    if (inTray) {
        m_window->setWindowState(Qt::WindowMinimized);
        // Going to the tray follows from the window state change, whose events must be handled
        // first. The check below makes sure the row really tests a hidden window.
        QCoreApplication::processEvents();
        QVERIFY(m_window->isHidden());
    }
    QMetaObject::invokeMethod(m_window.get(), "UpdateSizes");
    QCOMPARE(task->activeRow()->text(Task::TransferredColumn),
             inTray ? QString() : Tools::formatSize(500));
}

void TestKavroUpdates::speedsWhileSeen_data()
{
    QTest::addColumn<bool>("inTray");
    QTest::addColumn<bool>("popUp");
    QTest::newRow("window shown") << false << false;
    QTest::newRow("window in the tray") << true << false;
    QTest::newRow("window in the tray, pop-up open") << true << true;
}

// The transfer pop-up shows the rows' speeds: the speed tick writes them while the window or the
// pop-up is seen, and leaves them alone while neither is.
void TestKavroUpdates::speedsWhileSeen()
{
    QFETCH(bool, inTray);
    QFETCH(bool, popUp);
    Task *task = addActiveTask(TransferFixtures::ServerId, false);
    task->setTransferred(1);
    // Takes the starting sample while the window is still shown, so the 8192 bytes added later are
    // a measurable speed in all three rows.
    tick(2000);
    if (inTray) {
        m_window->setWindowState(Qt::WindowMinimized);
        QCoreApplication::processEvents();
        QVERIFY(m_window->isHidden());
    }
    TrayController *tray = m_window->findChild<TrayController *>();
    if (popUp) {
        tray->showQuickInfo(true);
        QVERIFY(tray->quickInfoShown());
    }
    // Clears what the first tick may have written; text found after the next tick must then come
    // from that tick.
    task->activeRow()->setText(Task::SpeedColumn, QString());
    task->addTransferred(8192);
    tick(2000);
    QCOMPARE(task->activeRow()->text(Task::SpeedColumn).isEmpty(), inTray && !popUp);
    if (popUp)
        tray->showQuickInfo(false);
}

void TestKavroUpdates::keepAwakeOncePerRun()
{
    Task *task = addActiveTask(TransferFixtures::ServerId, false);
    task->setTransferred(1);
    tick(2000);
    // The first tick merely sets the starting sample, so one byte already present does not count
    // as a running transfer.
    QCOMPARE(m_keepAwake->acquired, 0);
    for (int i = 0; i < 3; ++i) {
        task->addTransferred(1000);
        tick(2000);
    }
    // Three ticks with moving bytes share one request. Asking again on each tick would count 3
    // here.
    QCOMPARE(m_keepAwake->acquired, 1);
    QCOMPARE(m_keepAwake->released, 0);
    // No bytes were added before this tick, so the run is over and the request must be given back,
    // once.
    tick(2000);
    QCOMPARE(m_keepAwake->released, 1);
    QVERIFY(!m_keepAwake->isHeld());
}

void TestKavroUpdates::trayHover_data()
{
    QTest::addColumn<bool>("showWhenHovered");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("opens");
    // Covers 100 to 121 in both directions, so the cursor at 110, 110 is over the icon and at 300,
    // 300 well away from it. An empty rectangle contains no point, so hovering cannot be
    // recognised there.
    const QRect icon(100, 100, 22, 22);
    QTest::newRow("hover on") << true << icon << true;
    QTest::newRow("hover off") << false << icon << false;
    QTest::newRow("D-Bus tray without geometry") << true << QRect() << false;
}

void TestKavroUpdates::trayHover()
{
    QFETCH(bool, showWhenHovered);
    QFETCH(QRect, geometry);
    QFETCH(bool, opens);
    TrayController *tray = m_window->findChild<TrayController *>();
    store()->setValue("Notify/ShowWhenHovered", showWhenHovered);
    m_tray->iconGeometry = geometry;
    m_window->setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    QVERIFY(tray->icon()->isVisible());
    QCursor::setPos(110, 110);
    tick(2000);
    // The size tick is what notices the cursor over the icon and begins the wait. The pop-up opens
    // 500 ms later: still closed after 499, open after one more. Rows that must not open pass
    // through the same wait.
    QMetaObject::invokeMethod(m_window.get(), "UpdateSizes");
    m_time->advance(499);
    QVERIFY(!tray->quickInfoShown());
    m_time->advance(1);
    QCOMPARE(tray->quickInfoShown(), opens);
    if (!opens)
        return;
    QCursor::setPos(300, 300);
    // The next size tick after the cursor has left closes the pop-up at once and leaves no hover
    // wait running that could open it again.
    QMetaObject::invokeMethod(m_window.get(), "UpdateSizes");
    QVERIFY(!tray->quickInfoShown());
    QVERIFY(!tray->icon()->hoverPending());
}

QTEST_MAIN(TestKavroUpdates)
#include "tst_kavroupdates.moc"
