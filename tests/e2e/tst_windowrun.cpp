#include <functional>

#include <QDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "app/commandline.h"
#include "app/kavro.h"
#include "app/listtabs.h"
#include "app/runmainwindow.h"
#include "app/shutdownwarning.h"
#include "app/statusbarcontroller.h"
#include "app/traycontroller.h"
#include "app/windowtoolbars.h"
#include "core/appflags.h"
#include "core/ratecontroller.h"
#include "core/settingskeys.h"
#include "core/task.h"
#include "core/tasks.h"
#include "core/tools.h"
#include "core/userauth.h"
#include "peerprocess.h"
#include "platform/singleapplication.h"
#include "recordingdesktopservices.h"
#include "recordingfolderchooser.h"
#include "recordingmessages.h"
#include "recordingpowerservices.h"
#include "recordingtrayservices.h"
#include "taskfixtures.h"
#include "transferfixtures.h"
#include "widgets/mylistwidgetitem.h"

using namespace TransferFixtures;

namespace {

const qint64 FileSize = (qint64(1) << 20) + 7;
const QString FileName = QStringLiteral("window-run.bin");
// Wider than the defaults, and than the width under which a header state is thrown away.
const int NameWidth = 333;
const int SizeWidth = 144;

QSettings *store()
{
    return Tools::instance()->settings();
}

class QuitWatch : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::Quit;
        return false;
    }

    int count = 0;
};

} // namespace

// The window as the program builds it, with the application object of this test, against the
// fake service: a task file's running download runs to its end, and what the window saves at
// its close comes back in the next window.
class TestWindowRun : public QObject
{
    Q_OBJECT

public:
    explicit TestWindowRun(SingleApplication &app)
        : m_app(app)
    {
    }

private slots:
    void initTestCase();
    void init();
    void loadedDownloadRunsToTheEnd();
    void nextWindowRestoresTheState();
    void dialogClosedInTheTrayKeepsTheProgramRunning();
    void lastWritesReachTheFile();
    void resumePauseAndQueueOnSelections();
    void changedFolderTakesThePartialFile();
    void fromListAndDiskTrashesTheFile();
    void shutdownAfterTransfers_data();
    void shutdownAfterTransfers();

private:
    bool runWindow(const std::function<void(Kavro &)> &steps);
    QList<Task *> queueListDownloads(Kavro &window, int count);
    static void selectOnly(Kavro &window, const QList<Task *> &tasks);
    Task *startOneDownload(Kavro &window);

    SingleApplication &m_app;
    PeerProcess m_peer;
    QTemporaryDir m_targets;
    QByteArray m_contents;
    QString m_hashcode;
    RecordingDesktopServices m_desktop;
    RecordingMessages m_messages;
    RecordingTrayServices m_tray;
    QTemporaryDir m_listTargets;
    QStringList m_listKeys;
    QList<QByteArray> m_listContents;
    RecordingPowerServices m_power;
};

void TestWindowRun::initTestCase()
{
    Task::registerMetaTypes();
    // login:password:userId:flags:rights, a premium moderator with both rights.
    QVERIFY(startService(m_peer, {"--account", "moderator:moderator:1010:2:7"}));
    QVERIFY(logIn("moderator"));
    // Each window logs in again at its start, with the moderator's remembered credentials.
    store()->setValue("Main/UserData",
                      UserAuth("moderator", "moderator").encodeStoredCredentials());

    QTemporaryDir sources;
    m_contents = pattern(FileSize);
    m_hashcode = uploadFile(sources.path(), FileName, m_contents);
    QVERIFY(!m_hashcode.isEmpty());
}

void TestWindowRun::init()
{
    closingApplication = false;
    shutdownInProgress = false;
    m_messages.messages.clear();
}

// Runs steps inside the window's event loop, then closes the window. False when anything but
// that close asked the program to quit: the window's close calls quit() itself, while Qt's
// own quit after the last window comes as an event.
bool TestWindowRun::runWindow(const std::function<void(Kavro &)> &steps)
{
    QuitWatch quits;
    m_app.installEventFilter(&quits);
    const int result = runMainWindow(m_app, CommandLine({"Kavro"}), nullptr, [&](Kavro &window) {
        QTimer::singleShot(0, &window, [&] {
            steps(window);
            QTimer::singleShot(0, &window, [&] { window.close(); });
        });
    });
    m_app.removeEventFilter(&quits);
    return result == 0 && quits.count == 0;
}

void TestWindowRun::loadedDownloadRunsToTheEnd()
{
    TaskFixtures::StoredTask running;
    running.hashcode = m_hashcode;
    running.folder = m_targets.path();
    running.status = Task::Running;
    TaskFixtures::writeTaskFile(TaskFixtures::taskFile(4, {running}));

    const auto steps = [&](Kavro &window) {
        const Ui::KavroClass &form = window.form();
        QCOMPARE(Tasks::instance()->tasks().size(), 1);
        const Task *task = Tasks::instance()->tasks().first();
        QTRY_COMPARE_WITH_TIMEOUT(task->status(), int(Task::Done), WaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(form.DownloadedList->topLevelItemCount(), 1, WaitMs);
        QCOMPARE(form.DownloadedList->topLevelItem(0)->text(Task::NameColumn), FileName);
        QVERIFY(readFile(m_targets.filePath(FileName)) == m_contents);

        MyTabBar *finished = window.findChild<ListTabs *>()->finishedTabBar();
        QTest::mouseClick(finished, Qt::LeftButton, {}, finished->tabRect(0).center());
        QCOMPARE(form.tabWidget->currentIndex(), int(FinishedDownloadsPage));

        form.DownloadedList->header()->resizeSection(Task::NameColumn, NameWidth);
        form.DownloadedList->header()->resizeSection(Task::SizeColumn, SizeWidth);
        window.addToolBar(Qt::LeftToolBarArea, window.findChild<WindowToolBars *>()->mainToolBar());
    };
    QVERIFY(runWindow(steps));

    QCOMPARE(store()->value("Main/ActiveTab").toInt(), int(FinishedDownloadsPage));
    for (const char *key :
         {"MainToolBars", "WindowGeometry", "DlList", "UlList", "DdList", "UdList"})
        QVERIFY2(!store()->value(QStringLiteral("States/") + key).toString().isEmpty(), key);
    const QList<TaskFixtures::StoredTask> saved
            = TaskFixtures::storedTasks(TaskFixtures::readTaskFile());
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.first().hashcode, m_hashcode);
    QCOMPARE(saved.first().status, qint32(Task::Done));
}

// On the settings and the task file the last test's window left.
void TestWindowRun::nextWindowRestoresTheState()
{
    const auto steps = [](Kavro &window) {
        const Ui::KavroClass &form = window.form();
        QCOMPARE(form.DownloadedList->header()->sectionSize(Task::NameColumn), NameWidth);
        QCOMPARE(form.DownloadedList->header()->sectionSize(Task::SizeColumn), SizeWidth);
        QCOMPARE(window.toolBarArea(window.findChild<WindowToolBars *>()->mainToolBar()),
                 Qt::LeftToolBarArea);
        QCOMPARE(form.tabWidget->currentIndex(), int(FinishedDownloadsPage));
        QCOMPARE(window.findChild<ListTabs *>()->finishedTabBar()->currentPage(),
                 int(FinishedDownloadsPage));
        QCOMPARE(form.DownloadedList->topLevelItemCount(), 1);
        QCOMPARE(form.DownloadedList->topLevelItem(0)->text(Task::NameColumn), FileName);
    };
    QVERIFY(runWindow(steps));
}

// Without a visible window the last box to close would end the event loop, and the window's
// close with its saves would never run.
void TestWindowRun::dialogClosedInTheTrayKeepsTheProgramRunning()
{
    TaskFixtures::writeTaskFile(TaskFixtures::taskFile(4, {}));
    const auto steps = [](Kavro &window) {
        window.setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(window.isHidden());
        QVERIFY(window.findChild<TrayController *>()->icon()->isVisible());
        QDialog dialog(&window);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.close();
    };
    QVERIFY(runWindow(steps));
}

// The store is never destroyed and writes on a later pass of the event loop: what is written
// while the window dies reaches the file only through the sync at the program's end.
void TestWindowRun::lastWritesReachTheFile()
{
    store()->remove("Main/WrittenAtTheEnd");
    store()->sync();
    QVERIFY(runWindow([](Kavro &window) {
        QObject::connect(&window, &QObject::destroyed, [] {
            store()->setValue("Main/WrittenAtTheEnd", true);
        });
    }));
    QFile file(store()->fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("WrittenAtTheEnd=true"));
    store()->remove("Main/WrittenAtTheEnd");
}

// ---------------------------------------------------------------------------------------------
// List actions on downloads that run

namespace {

const qint64 ListFileSize = 1 << 20;
// Slow enough that no download ends before the steps that need it running.
const int ListSpeedKBs = 64;

void limitDownloads(int kbs)
{
    store()->setValue("Connection/DownloadSpeedLimit", kbs);
    if (RateController *controller = RateController::instance())
        controller->setDownloadLimit(kbs << 10);
}

QList<int> statusesOf(const QList<Task *> &tasks)
{
    QList<int> statuses;
    for (const Task *task : tasks)
        statuses << task->status();
    return statuses;
}

bool midway(const Task *task)
{
    return task->transferred() > 0 && task->transferred() < quint64(ListFileSize);
}

} // namespace

// The first count of four uploaded files, queued for download on the shown downloads page.
QList<Task *> TestWindowRun::queueListDownloads(Kavro &window, int count)
{
    if (m_listKeys.isEmpty()) {
        QTemporaryDir sources;
        for (int i = 0; i < 4; ++i) {
            m_listContents << pattern(ListFileSize, i + 1);
            m_listKeys << uploadFile(
                    sources.path(), QStringLiteral("list-%1.bin").arg(i), m_listContents.last());
        }
    }
    QDir(m_listTargets.path()).removeRecursively();
    QDir().mkpath(m_listTargets.path());
    limitDownloads(ListSpeedKBs);
    window.form().tabWidget->setCurrentIndex(ActiveDownloadsPage);
    for (int i = 0; i < count; ++i)
        window.AddDownloadTask(m_listKeys.at(i), m_listTargets.path(), true);
    m_messages.messages.clear();
    return Tasks::instance()->tasks();
}

void TestWindowRun::selectOnly(Kavro &window, const QList<Task *> &tasks)
{
    window.form().DownloadList->clearSelection();
    for (Task *task : tasks)
        task->activeRow()->setSelected(true);
}

// The first file's download resumed from its row, once it has written a part; none if it did
// not get that far.
Task *TestWindowRun::startOneDownload(Kavro &window)
{
    Task *task = queueListDownloads(window, 1).value(0);
    if (!task)
        return nullptr;
    selectOnly(window, {task});
    window.form().actionWznow->trigger();
    return QTest::qWaitFor([task] { return midway(task); }, WaitMs) ? task : nullptr;
}

void TestWindowRun::resumePauseAndQueueOnSelections()
{
    TaskFixtures::writeTaskFile(TaskFixtures::taskFile(4, {}));
    const auto steps = [&](Kavro &window) {
        const QList<Task *> tasks = queueListDownloads(window, 4);
        QCOMPARE(tasks.size(), 4);
        QVERIFY(!m_listKeys.contains(QString()));
        const Ui::KavroClass &form = window.form();
        selectOnly(window, tasks);
        form.actionWznow->trigger();
        QCOMPARE(statusesOf(tasks),
                 (QList<int>{Task::Starting, Task::Starting, Task::Starting, Task::Queued}));
        QCOMPARE(m_messages.titles(), QStringList{"Limit"});
        QTRY_VERIFY_WITH_TIMEOUT(midway(tasks[0]) && midway(tasks[1]) && midway(tasks[2]), WaitMs);

        selectOnly(window, {tasks[0]});
        form.actionWstrzymaj->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(tasks[0]->status(), int(Task::Paused), WaitMs);
        selectOnly(window, {tasks[1]});
        form.actionPrzenie_do_kolejki->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(tasks[1]->status(), int(Task::Queued), WaitMs);
        QCOMPARE(tasks[2]->status(), int(Task::Running));

        selectOnly(window, {});
        form.actionWstrzymaj->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(
                statusesOf(tasks),
                (QList<int>{Task::Paused, Task::Queued, Task::Paused, Task::Queued}),
                WaitMs);
        QCOMPARE(m_messages.messages.size(), 1);
    };
    QVERIFY(runWindow(steps));
    limitDownloads(0);
}

// The download goes on from the moved part: a part left behind or lost would not match.
void TestWindowRun::changedFolderTakesThePartialFile()
{
    TaskFixtures::writeTaskFile(TaskFixtures::taskFile(4, {}));
    QTemporaryDir moved;
    RecordingFolderChooser chooser;
    chooser.answers = QStringList{moved.path()};
    const auto steps = [&](Kavro &window) {
        Task *task = startOneDownload(window);
        QVERIFY(task);
        const QString oldPath = QDir(m_listTargets.path()).filePath(task->localFileName());
        window.form().actionZmie_folder_docelowy->trigger();
        QCOMPARE(chooser.captions, QStringList{"Select destination directory"});
        QCOMPARE(chooser.folders, QStringList{m_listTargets.path()});
        QTRY_COMPARE_WITH_TIMEOUT(task->folder(), Tools::normalizeDir(moved.path()), WaitMs);
        QVERIFY(!QFile::exists(oldPath));
        limitDownloads(0);
        QTRY_COMPARE_WITH_TIMEOUT(task->status(), int(Task::Done), WaitMs);
        QVERIFY(readFile(moved.filePath(task->localFileName())) == m_listContents.first());
        QVERIFY(!QFile::exists(oldPath));
    };
    QVERIFY(runWindow(steps));
    limitDownloads(0);
}

void TestWindowRun::fromListAndDiskTrashesTheFile()
{
    TaskFixtures::writeTaskFile(TaskFixtures::taskFile(4, {}));
    m_desktop.trashed.clear();
    const auto steps = [&](Kavro &window) {
        Task *task = startOneDownload(window);
        QVERIFY(task);
        const QString path = Tools::normalizeDir(task->folder()) + task->localFileName();
        window.form().actionUsu_z_dysku->trigger();
        QCOMPARE(m_messages.titles(), QStringList{"Confirm deletion"});
        QTRY_COMPARE_WITH_TIMEOUT(m_desktop.trashed, QStringList{path}, WaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(Tasks::instance()->tasks().isEmpty(), WaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(window.form().DownloadList->topLevelItemCount(), 0, WaitMs);
    };
    QVERIFY(runWindow(steps));
    limitDownloads(0);
}

void TestWindowRun::shutdownAfterTransfers_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("close Kavro") << 1 << QStringList();
    QTest::newRow("shut down") << 0 << QStringList{QStringLiteral("PowerOff")};
}

// Armed with the status bar's button for one download: its end opens the warning, and "Execute
// now" closes the program without the question, the task file saved before the system is asked.
void TestWindowRun::shutdownAfterTransfers()
{
    QFETCH(int, action);
    QFETCH(QStringList, calls);
    TaskFixtures::writeTaskFile(TaskFixtures::taskFile(4, {}));
    QTemporaryDir targets;
    store()->setValue(Key::MainAskBeforeClose, true);
    store()->setValue(Key::MainActiveTab, int(ActiveDownloadsPage));
    store()->setValue(Key::ShutdownDownloadShutdownEnabled, false);
    store()->setValue(Key::ShutdownDownloadShutdownFiles, 1);
    store()->setValue(Key::ShutdownDownloadShutdownAction, action);
    m_power.calls.clear();
    QList<TaskFixtures::StoredTask> savedAtCall;
    m_power.onCall = [&](const QString &) {
        savedAtCall = TaskFixtures::storedTasks(TaskFixtures::readTaskFile());
    };

    const auto steps = [&](Kavro &window) {
        QTest::mouseClick(window.findChild<StatusBarController *>()->shutdownButton(),
                          Qt::LeftButton);
        QVERIFY(store()->value(Key::ShutdownDownloadShutdownEnabled).toBool());
        window.AddDownloadTask(m_hashcode, targets.path(), false);
        ShutdownWarning *warning = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((warning = window.findChild<ShutdownWarning *>()), WaitMs);
        QVERIFY(warning->isVisible());
        QVERIFY(!store()->value(Key::ShutdownDownloadShutdownEnabled).toBool());
        // What the system is asked after must have been written by the close.
        QVERIFY(QFile::remove(TaskFixtures::taskFilePath()));
        QTest::mouseClick(warning->findChild<QPushButton *>(QStringLiteral("apply")),
                          Qt::LeftButton);
        QVERIFY(window.isHidden());
    };
    QVERIFY(runWindow(steps));
    m_power.onCall = nullptr;
    store()->remove(Key::MainAskBeforeClose);

    QVERIFY(m_messages.messages.isEmpty());
    QCOMPARE(m_power.calls, calls);
    const QList<TaskFixtures::StoredTask> saved
            = TaskFixtures::storedTasks(TaskFixtures::readTaskFile());
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.first().hashcode, m_hashcode);
    QCOMPARE(saved.first().status, qint32(Task::Done));
    if (!calls.isEmpty()) {
        QCOMPARE(savedAtCall.size(), 1);
        QCOMPARE(savedAtCall.first().status, qint32(Task::Done));
    }
}

int main(int argc, char *argv[])
{
    // An id of its own, so that the program's own id stays free.
    SingleApplication app(QStringLiteral("kavro-window-test"), argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestWindowRun test(app);
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowrun.moc"
