#include <csignal>
#include <cstring>

#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "core/abstractprovider.h"
#include "core/ratecontroller.h"
#include "core/settingskeys.h"
#include "core/task.h"
#include "core/tasks.h"
#include "core/tools.h"
#include "core/transfermanager.h"
#include "core/vexoprovider.h"
#include "widgets/mylistwidgetitem.h"
#include "peerprocess.h"
#include "queuefixtures.h"
#include "recordingdesktopservices.h"
#include "simulatedtime.h"
#include "taskfixtures.h"
#include "testsupport.h"

using namespace QueueFixtures;

namespace {
const int WaitMs = 20000;

QString localPath(const Task *task)
{
    return task->folder() + QLatin1Char('/') + task->localFileName();
}

QString statusTip(const Task *task)
{
    return task->activeRow()->toolTip(Task::StatusColumn);
}

// The one download of the collection, as read back.
Task *theDownload()
{
    Task *found = nullptr;
    for (Task *task : Tasks::instance()->tasks()) {
        if (!task->isUpload()) {
            if (found)
                return nullptr;
            found = task;
        }
    }
    return found;
}

// The process may write no file beyond the limit, as on a disk with that much room left; its
// writes past it fail with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_before);
        rlimit limit = m_before;
        limit.rlim_cur = bytes;
        m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, SIG_DFL);
    }
    bool isSet() const { return m_set; }

private:
    rlimit m_before{};
    bool m_set = false;
};
} // namespace

// Transfers whose first attempt fails on the local file, and what follows once the cause is gone.
class TestLocalFileError : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void laterAttemptCompletes_data();
    void laterAttemptCompletes();
    void fileInTheWayWaitsForTheUser();
    void fullDiskSaysWhyAtEachAttempt_data();
    void fullDiskSaysWhyAtEachAttempt();
    void sameNameTasksKeepToTheirFiles();
    void givenUpFileStaysGivenUpAfterRestart_data();
    void givenUpFileStaysGivenUpAfterRestart();
    void ownPartResumesAfterRestart();
    void partOutlivesAKill();
    void partWrittenOverIsTheUsers();
    void handledPartResumes_data();
    void handledPartResumes();

private:
    // A download of the file that has written a part of it and paused, its time counted.
    Task *pausedPart(const Task *upload);

    PeerProcess m_peer;
    TransferFiles m_files;
    // The retry waits ten minutes: its countdown runs on simulated time, the transfer does not.
    SimulatedTime *m_time = nullptr;
};

void TestLocalFileError::initTestCase()
{
    AbstractProvider::registerMetaTypes();
    QVERIFY(startService(m_peer));
    QVERIFY(logIn("free"));
}

void TestLocalFileError::init()
{
    m_time = new SimulatedTime;
}

void TestLocalFileError::cleanup()
{
    RateController::instance()->setDownloadLimit(0);
    clearTasks();
    delete m_time;
    m_time = nullptr;
}

void TestLocalFileError::laterAttemptCompletes_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<bool>("resumed");
    QTest::newRow("upload whose source moved away, resumed") << true << true;
    QTest::newRow("upload whose source moved away, retried") << true << false;
}

void TestLocalFileError::laterAttemptCompletes()
{
    QFETCH(bool, upload);
    QFETCH(bool, resumed);
    const QString name = QStringLiteral("%1-%2.bin")
                                 .arg(upload ? "up" : "down", resumed ? "resumed" : "retried");
    Task *sent = m_files.addUpload(name, 50000);
    QVERIFY(sent);
    if (!upload)
        QVERIFY(waitAllDone({sent}, WaitMs));
    Task *task = upload ? sent : m_files.addDownload(sent);
    QVERIFY(task);

    // The first start runs on the next pass of the event loop, after the cause is in place.
    const QString path = localPath(task);
    const QString aside = path + QStringLiteral(".aside");
    if (upload)
        QVERIFY(QFile::rename(path, aside));
    else
        QVERIFY(writeFile(path, pattern(1000, 99)));
    QTRY_COMPARE_WITH_TIMEOUT(task->status(), int(Task::Error), WaitMs);
    QVERIFY2(statusColumn(task).startsWith("Cannot open file on local disk."),
             qPrintable(statusColumn(task)));
    QCOMPARE(statusTip(task),
             statusColumn(task) + '\n' + QDir::toNativeSeparators(path) + '\n'
                     + QString::fromLocal8Bit(std::strerror(ENOENT)));
    QVERIFY(!task->manager()->provider()->isConnected());

    if (upload)
        QVERIFY(QFile::rename(aside, path));
    else
        QVERIFY(QFile::remove(path));
    if (resumed) {
        task->setStatus(Task::Starting);
        task->Start();
    } else {
        m_time->advance(qint64(TransferManager::retryDelay(task->tries())) * 1000);
    }
    QVERIFY2(waitAllDone({task}, WaitMs), qPrintable(statusColumn(task)));
    Task *download = task;
    if (upload) {
        download = m_files.addDownload(task);
        QVERIFY(waitAllDone({download}, WaitMs));
    }
    QVERIFY(m_files.matches(download));
}

// A file of that name that this task never wrote is not its to overwrite: the row names it, its
// tool tip gives the path, and nothing starts the task again until the user resumes it.
void TestLocalFileError::fileInTheWayWaitsForTheUser()
{
    Task *sent = m_files.addUpload(QStringLiteral("in-the-way.bin"), 50000);
    QVERIFY(sent);
    QVERIFY(waitAllDone({sent}, WaitMs));
    Task *task = m_files.addDownload(sent);
    QVERIFY(task);
    const QString path = localPath(task);
    const QByteArray theirs = pattern(1000, 99);
    QVERIFY(writeFile(path, theirs));
    QTRY_COMPARE_WITH_TIMEOUT(task->status(), int(Task::Error), WaitMs);
    const QString text = QStringLiteral("The file in-the-way.bin already exists");
    QCOMPARE(statusColumn(task), text);
    QCOMPARE(statusTip(task), text + '\n' + QDir::toNativeSeparators(path));

    // Longer than any retry would wait.
    m_time->advance(qint64(TransferManager::retryDelay(TransferManager::GiveUpTries - 1)) * 2000);
    QTest::qWait(200);
    QCOMPARE(task->status(), int(Task::Error));
    QCOMPARE(statusColumn(task), text);
    QCOMPARE(readFile(path), theirs);

    QVERIFY(QFile::remove(path));
    task->setStatus(Task::Starting);
    task->Start();
    QVERIFY2(waitAllDone({task}, WaitMs), qPrintable(statusColumn(task)));
    QVERIFY(m_files.matches(task));
    QCOMPARE(statusTip(task), statusColumn(task));
}

void TestLocalFileError::fullDiskSaysWhyAtEachAttempt_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("room");
    QTest::newRow("full inside a run") << 150000 << 100000;
    QTest::newRow("full inside the one write of a small file") << 12000 << 5000;
}

// Each attempt's text gives the reason of its own failed write, and the tool tip the file; a
// retry writes on from a shortened file, so its first write is cut short before it fails.
void TestLocalFileError::fullDiskSaysWhyAtEachAttempt()
{
    QFETCH(int, size);
    QFETCH(int, room);
    Task *sent = m_files.addUpload(QStringLiteral("full-%1.bin").arg(size), size);
    QVERIFY(sent);
    QVERIFY(waitAllDone({sent}, WaitMs));
    const QString reason = QString::fromLocal8Bit(std::strerror(EFBIG));
    const QString failure = QStringLiteral("Transfer error (%1).").arg(reason);
    QString first;
    QString second;
    QString tip;
    QString path;
    {
        FileSizeLimit limit{rlim_t(room)};
        QVERIFY(limit.isSet());
        Task *task = m_files.addDownload(sent);
        QVERIFY(task);
        path = QDir::toNativeSeparators(localPath(task));
        QTRY_COMPARE_WITH_TIMEOUT(task->status(), int(Task::Error), WaitMs);
        first = statusColumn(task);
        tip = statusTip(task);
        m_time->advance(qint64(TransferManager::retryDelay(task->tries())) * 1000);
        QTRY_VERIFY_WITH_TIMEOUT(task->status() != Task::Error, WaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(task->status(), int(Task::Error), WaitMs);
        second = statusColumn(task);
    }
    QVERIFY2(first.startsWith(failure), qPrintable(first));
    QVERIFY2(second.startsWith(failure), qPrintable(second));
    QCOMPARE(tip, first + '\n' + path + '\n' + reason);
}

// Two downloads of one name into one folder: the second waits in the queue while the first runs,
// then stops at the first one's file. Neither its moves nor its removal from the disk touch that
// file; the first one's own move takes its part along, and it finishes there.
void TestLocalFileError::sameNameTasksKeepToTheirFiles()
{
    RecordingDesktopServices desktop;
    const QTemporaryDir elsewhere;
    const QTemporaryDir moved;
    Task *sent = m_files.addUpload(QStringLiteral("shared.bin"), 600000);
    QVERIFY(sent);
    QVERIFY(waitAllDone({sent}, WaitMs));
    const QByteArray data = readFile(localPath(sent));
    RateController::instance()->setDownloadLimit(100 << 10);
    Task *first = m_files.addDownload(sent);
    Task *second = m_files.addDownload(sent);
    QVERIFY(first && second);
    const QString started = localPath(first);
    QVERIFY(QTest::qWaitFor([first] { return first->transferred() > 0; }, WaitMs));
    QCOMPARE(second->status(), int(Task::Queued));

    second->ChangeDownloadFolder(elsewhere.path());
    QCOMPARE(second->folder(), elsewhere.path());
    QVERIFY(QFile::exists(started));
    QVERIFY(!QFile::exists(localPath(second)));

    QVERIFY(first->transferred() < 600000);
    first->ChangeDownloadFolder(moved.path());
    QTRY_COMPARE_WITH_TIMEOUT(first->folder(), moved.path(), WaitMs);
    QVERIFY(!QFile::exists(started));
    second->ChangeDownloadFolder(moved.path());
    // Time spent before, on a file that is gone: none of it went into the file in its way.
    second->setActiveTime(5000);
    RateController::instance()->setDownloadLimit(0);
    QVERIFY2(waitAllDone({first}, WaitMs), qPrintable(statusColumn(first)));
    QCOMPARE(readFile(localPath(first)), data);
    QVERIFY(!QFile::exists(started));
    QTRY_VERIFY(first->finishedRow());
    QCOMPARE(first->finishedRow()->text(Task::StatusColumn), moved.path());
    QStringList folders;
    for (const TaskFixtures::StoredTask &record :
         TaskFixtures::storedTasks(TaskFixtures::readTaskFile()))
        folders << record.folder;
    QVERIFY2(folders.contains(moved.path()), qPrintable(folders.join(QLatin1Char(' '))));

    // The queue goes on with the second, which finds the first one's file in its way.
    QTRY_COMPARE_WITH_TIMEOUT(second->status(), int(Task::Error), WaitMs);
    QCOMPARE(statusColumn(second), QStringLiteral("The file shared.bin already exists"));
    QCOMPARE(second->activeTime(), 0.0);
    second->ChangeDownloadFolder(elsewhere.path());
    QCOMPARE(second->folder(), elsewhere.path());
    QCOMPARE(readFile(localPath(first)), data);
    second->ChangeDownloadFolder(moved.path());
    second->Remove(Task::RemoveTask, true);
    QTRY_COMPARE(second->status(), int(Task::Removed));
    QCOMPARE(desktop.trashed, QStringList());
    QCOMPARE(readFile(localPath(first)), data);
    // A removed task lives on with its owner, in the program the window; here its connection
    // must not outlive the application.
    delete second;
}

Task *TestLocalFileError::pausedPart(const Task *upload)
{
    RateController::instance()->setDownloadLimit(100 << 10);
    Task *task = m_files.addDownload(upload);
    if (!task || !QTest::qWaitFor([task] { return task->transferred() > 0; }, WaitMs))
        return nullptr;
    m_time->advance(2000);
    task->Pause();
    const bool paused = QTest::qWaitFor([task] { return task->status() == Task::Paused; }, WaitMs);
    RateController::instance()->setDownloadLimit(0);
    return paused && task->activeTime() > 0 ? task : nullptr;
}

void TestLocalFileError::givenUpFileStaysGivenUpAfterRestart_data()
{
    QTest::addColumn<bool>("otherWrote");
    QTest::newRow("its part gone, moved to a file of its name") << false;
    QTest::newRow("its part gone, another finished there and left the list") << true;
}

// A paused download that spent time on a part that is gone gives up the file at its path once
// it moves to the user's file of its name, or once another download of the name writes its path.
// After the program starts again, its resume stops at that file, and neither its move nor its
// removal from the disk touch it.
void TestLocalFileError::givenUpFileStaysGivenUpAfterRestart()
{
    QFETCH(bool, otherWrote);
    RecordingDesktopServices desktop;
    const QTemporaryDir users;
    const QTemporaryDir elsewhere;
    const QString name = QStringLiteral("given-up-%1.bin").arg(otherWrote);
    Task *sent = m_files.addUpload(name, 600000);
    QVERIFY(sent);
    QVERIFY(waitAllDone({sent}, WaitMs));
    Task *giver = pausedPart(sent);
    QVERIFY(giver);
    QVERIFY(QFile::remove(localPath(giver)));
    QString theirs;
    QByteArray bytes;
    if (otherWrote) {
        Task *other = m_files.addDownload(sent);
        QVERIFY(other);
        QVERIFY2(waitAllDone({other}, WaitMs), qPrintable(statusColumn(other)));
        theirs = localPath(other);
        bytes = readFile(theirs);
        other->Remove(Task::RemoveBothRows);
        QTRY_VERIFY(!Tasks::instance()->tasks().contains(other));
    } else {
        theirs = users.filePath(name);
        bytes = pattern(1000, 99);
        QVERIFY(writeFile(theirs, bytes));
        giver->ChangeDownloadFolder(users.path());
        QCOMPARE(giver->folder(), users.path());
    }
    const QString folder = giver->folder();

    TaskFixtures::restartTasks();

    giver = theDownload();
    QVERIFY(giver);
    giver->setStatus(Task::Starting);
    giver->Start();
    QTRY_COMPARE_WITH_TIMEOUT(giver->status(), int(Task::Error), WaitMs);
    QCOMPARE(statusColumn(giver), QStringLiteral("The file %1 already exists").arg(name));
    QCOMPARE(readFile(theirs), bytes);
    giver->ChangeDownloadFolder(elsewhere.path());
    QCOMPARE(giver->folder(), elsewhere.path());
    QVERIFY(!QFile::exists(elsewhere.filePath(name)));
    giver->ChangeDownloadFolder(folder);
    giver->Remove(Task::RemoveTask, true);
    QTRY_COMPARE(giver->status(), int(Task::Removed));
    QCOMPARE(desktop.trashed, QStringList());
    QCOMPARE(readFile(theirs), bytes);
    delete giver;
}

// A download's own part is its own after the program starts again: it moves along with the
// download, and the download, read back once more, resumes into it and completes there.
void TestLocalFileError::ownPartResumesAfterRestart()
{
    const QTemporaryDir moved;
    Task *sent = m_files.addUpload(QStringLiteral("own-part.bin"), 600000);
    QVERIFY(sent);
    QVERIFY(waitAllDone({sent}, WaitMs));
    const QByteArray data = readFile(localPath(sent));
    Task *task = pausedPart(sent);
    QVERIFY(task);
    const QString started = localPath(task);
    const QByteArray part = readFile(started);
    QVERIFY(!part.isEmpty() && part.size() < data.size());

    TaskFixtures::restartTasks();

    task = theDownload();
    QVERIFY(task);
    QCOMPARE(task->transferred(), quint64(VexoProvider::resumePoint(part.size(), data.size())));
    task->ChangeDownloadFolder(moved.path());
    QCOMPARE(task->folder(), moved.path());
    QCOMPARE(readFile(localPath(task)), part);
    QVERIFY(!QFile::exists(started));

    TaskFixtures::restartTasks();

    task = theDownload();
    QVERIFY(task);
    task->setStatus(Task::Starting);
    task->Start();
    QVERIFY2(waitAllDone({task}, WaitMs), qPrintable(statusColumn(task)));
    QCOMPARE(readFile(localPath(task)), data);
}

// The program, started on a task file that holds a running download and slowed down, is killed
// once the download has written its first bytes, before any time it spent was saved. Read
// back, the download resumes into its part and completes it byte for byte.
void TestLocalFileError::partOutlivesAKill()
{
    Task *sent = m_files.addUpload(QStringLiteral("killed.bin"), 600000);
    QVERIFY(sent);
    QVERIFY(waitAllDone({sent}, WaitMs));
    const QByteArray data = readFile(localPath(sent));
    const QTemporaryDir folder;
    TaskFixtures::StoredTask record;
    record.hashcode = sent->hashcode()->toString();
    record.folder = folder.path();
    record.status = Task::Running;
    clearTasks();
    TaskFixtures::writeTaskFile(TaskFixtures::taskFile(4, {record}));
    QFile::remove(TaskFixtures::partsFilePath());
    // The program reads the service's place in this test's settings.
    QSettings *store = Tools::instance()->settings();
    store->setValue(Key::ConnectionDownloadSpeedLimit, 20);
    store->sync();
    // The program's data folder is named after it, as this test's is.
    const QFileInfo dataFolder(QFileInfo(store->fileName()).absolutePath());
    QCOMPARE(dataFolder.fileName(), QStringLiteral("Kavro"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataFolder.absolutePath());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(kavroProgram(), QStringList());
    QVERIFY(program.waitForStarted(WaitMs));
    const QString part = folder.filePath(QStringLiteral("killed.bin"));
    const bool wrote = QTest::qWaitFor([&] { return QFileInfo(part).size() > 2 * 16384; }, WaitMs);
    program.kill();
    QVERIFY(program.waitForFinished(WaitMs));
    store->remove(Key::ConnectionDownloadSpeedLimit);
    QVERIFY(wrote);
    const QByteArray kept = readFile(part);
    QVERIFY(kept.size() < data.size());
    QCOMPARE(TaskFixtures::storedTasks(TaskFixtures::readTaskFile()).value(0).activeTime, 0.0);

    Tasks::instance()->Load(TaskFixtures::owner());

    Task *task = theDownload();
    QVERIFY(task);
    QCOMPARE(task->transferred(), quint64(VexoProvider::resumePoint(kept.size(), data.size())));
    QVERIFY2(waitAllDone({task}, WaitMs), qPrintable(statusColumn(task)));
    QCOMPARE(readFile(part), data);
}

// A paused download's part that the user wrote over in place, in the same inode, is theirs: it
// is no longer as the download left it when it closed it.
void TestLocalFileError::partWrittenOverIsTheUsers()
{
    Task *sent = m_files.addUpload(QStringLiteral("written-over.bin"), 600000);
    QVERIFY(sent);
    QVERIFY(waitAllDone({sent}, WaitMs));
    Task *task = pausedPart(sent);
    QVERIFY(task);
    const QString path = localPath(task);
    const QByteArray theirs = pattern(readFile(path).size() + 1000, 99);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(theirs) == theirs.size());
    file.close();

    task->scheduleStart();
    QTRY_COMPARE_WITH_TIMEOUT(task->status(), int(Task::Error), WaitMs);
    QCOMPARE(statusColumn(task), QStringLiteral("The file written-over.bin already exists"));
    QCOMPARE(readFile(path), theirs);
}

void TestLocalFileError::handledPartResumes_data()
{
    QTest::addColumn<bool>("copied");
    QTest::addColumn<bool>("restart");
    QTest::newRow("touched") << false << false;
    QTest::newRow("a copy put back") << true << false;
    QTest::newRow("touched while the program was closed") << false << true;
    QTest::newRow("a copy put back while the program was closed") << true << true;
}

// A paused download's part that a tool touched, or that was copied back under a new inode, as
// a remount that numbers files anew leaves it, holds the bytes the download wrote: it resumes
// into it and completes it byte for byte.
void TestLocalFileError::handledPartResumes()
{
    QFETCH(bool, copied);
    QFETCH(bool, restart);
    const QString name = QStringLiteral("handled-%1-%2.bin").arg(copied).arg(restart);
    Task *sent = m_files.addUpload(name, 600000);
    QVERIFY(sent);
    QVERIFY(waitAllDone({sent}, WaitMs));
    const QByteArray data = readFile(localPath(sent));
    Task *task = pausedPart(sent);
    QVERIFY(task);
    const QString path = localPath(task);
    const auto handle = [&] {
        QVERIFY(copied ? TransferFixtures::putCopyBack(path, false)
                       : TransferFixtures::setModified(path,
                                                       QDateTime::currentDateTime().addSecs(3600)));
    };
    if (restart) {
        TaskFixtures::restartTasks(handle);
        task = theDownload();
        QVERIFY(task);
    } else {
        handle();
    }

    task->scheduleStart();
    QVERIFY2(waitAllDone({task}, WaitMs), qPrintable(statusColumn(task)));
    QCOMPARE(readFile(path), data);
}

QTEST_MAIN(TestLocalFileError)
#include "tst_localfileerror.moc"
