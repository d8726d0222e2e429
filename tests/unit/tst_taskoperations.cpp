#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "core/fileserverlist.h"
#include "core/messagewrapping.h"
#include "core/sessioninfo.h"
#include "core/task.h"
#include "core/tasks.h"
#include "core/tools.h"
#include "core/transfermanager.h"
#include "core/vexoprovider.h"
#include "peerprocess.h"
#include "recordingdesktopservices.h"
#include "recordingmessages.h"
#include "sharedstate.h"
#include "silentport.h"
#include "simulatedtime.h"
#include "taskfixtures.h"
#include "transferfixtures.h"
#include "widgets/mylistwidget.h"
#include "widgets/mylistwidgetitem.h"

using namespace TaskFixtures;

namespace {

QString statusText(Task *task)
{
    return task->activeRow()->text(Task::StatusColumn);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Server 7 at "host:port", so that what reaches it can be seen.
QByteArray serverAt(const QString &address)
{
    QByteArray blob;
    QDataStream out(&blob, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_0);
    out << qint8(1) << qint32(7) << wrapMessage(address.toUtf8()) << wrapMessage("/srv/") << true
        << true << qint32(0) << qint32(0) << qint64(1 << 30);
    return blob;
}

QList<qint32> storedStatuses()
{
    QList<qint32> statuses;
    for (const StoredTask &record : storedTasks(readTaskFile()))
        statuses.append(record.status);
    return statuses;
}

// The ways a download comes to give up the file at its path, or keeps its own part, before the
// program starts again.
enum Handover {
    MovedWithoutItsPart,
    AnotherWroteThePath,
    BothReadBack,
    ItsPartMovedOverAnother,
    SpentTimeWithoutAFile,
    KeptItsPart
};

// What a restart must leave to whom: the file at the path of a download that gave it up, and a
// download's own part.
struct Handed
{
    QString giverKey;
    QString theirs;
    QByteArray theirBytes;
    QString ownerKey;
    QString ownPart;
    QByteArray ownBytes;
};

const QString SameName = QStringLiteral("same.bin");
constexpr qint64 SameSize = 100000;

Task *taskWithKey(const QString &key)
{
    for (Task *task : Tasks::instance()->tasks()) {
        if (task->hashcode()->toString() == key)
            return task;
    }
    return nullptr;
}

// A paused download that wrote its file in the folder and spent time on it; its part holds the
// bytes given, or is gone.
Task *ownDownload(const QString &key, const QString &folder, const QByteArray &part = {})
{
    Task *task = addKeyTask(key, false, Task::Paused);
    task->setFolder(folder);
    if (!part.isNull())
        writeFile(folder + QLatin1Char('/') + SameName, part);
    task->claimLocalFile();
    task->setActiveTime(2500);
    return task;
}

// When the user put a file of their own in the place of a download's part, or handled it.
enum Replaced { InTheSitting, WhileClosed, AfterTheRestart };

// What the user, a tool or the system did to a download's part: the first ones leave a file of
// other bytes there, the rest the part's own bytes in a file of another identity.
enum PartHandling {
    ReplacedWithOther,
    WrittenOverInPlace,
    CutShort,
    EmptyPartReplaced,
    Touched,
    CopyPutBack,
    CopyWithItsTimePutBack
};

// How the file of parts comes to stand beside a task file it was not written with.
enum OlderTaskFile {
    OlderVersionResumed,
    CrashAfterTheUserReplacedThePart,
    CrashAfterTheUserReplacedThePartAndATaskLeft,
    CrashWithThePartKept,
    PartsOfTheLastRelease
};

// What becomes of the file beside the task file while the program is closed.
enum PartsFileChange { PartsKept, PartsRemoved, PartsCutShort, PartsLengthened, PartsCountRaised };

void replacePart(const QString &path, const QByteArray &theirs)
{
    QVERIFY(QFile::remove(path));
    writeFile(path, theirs);
}

// What is at the path afterwards goes into left.
void handlePart(PartHandling handling, const QString &path, QByteArray *left)
{
    const QByteArray part = TransferFixtures::readFile(path);
    const QByteArray theirs = "a file of the user's own, 52 bytes long, not a part.";
    *left = part;
    switch (handling) {
    case ReplacedWithOther:
    case EmptyPartReplaced:
        replacePart(path, theirs);
        *left = theirs;
        break;
    case WrittenOverInPlace:
        *left = TransferFixtures::pattern(part.size(), 99);
        writeFile(path, *left);
        break;
    case CutShort:
        *left = part.left(part.size() - 100);
        writeFile(path, *left);
        break;
    case Touched:
        QVERIFY(TransferFixtures::setModified(path, QDateTime::currentDateTime().addSecs(3600)));
        break;
    case CopyPutBack:
    case CopyWithItsTimePutBack:
        QVERIFY(TransferFixtures::putCopyBack(path, handling == CopyWithItsTimePutBack));
        break;
    }
}

void changePartsFile(PartsFileChange change)
{
    QByteArray bytes = TransferFixtures::readFile(partsFilePath());
    QVERIFY(bytes.size() > 40);
    switch (change) {
    case PartsKept:
        return;
    case PartsRemoved:
        QVERIFY(QFile::remove(partsFilePath()));
        return;
    case PartsCutShort:
        bytes.chop(1);
        break;
    case PartsLengthened:
        bytes.append('\0');
        break;
    case PartsCountRaised:
        // The count of records follows the mark, the version and the task file's digest.
        bytes[28] = char(bytes.at(28) + 1);
        break;
    }
    writeFile(partsFilePath(), bytes);
}

void leaveTheList(Task *task)
{
    task->Remove(Task::RemoveBothRows);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

Q_DECLARE_METATYPE(Handover)
Q_DECLARE_METATYPE(Replaced)
Q_DECLARE_METATYPE(PartHandling)
Q_DECLARE_METATYPE(OlderTaskFile)
Q_DECLARE_METATYPE(PartsFileChange)

class TestTaskOperations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startIgnored_data();
    void startIgnored();
    void startRestarts_data();
    void startRestarts();
    void pauseIgnored_data();
    void pauseIgnored();
    void gracefulPauseOfIdleQueued();
    void pauseInLastSecond();
    void immediatePause();
    void connectionLost();
    void countdownFollowsTheLanguage();
    void queue();
    void stopHandlerRunsOnce();
    void forcedSaveKeepsStatuses();
    void activeTimeCountsFromStart();
    void sameFolder_data();
    void sameFolder();
    void folderWithoutFile();
    void folderMove_data();
    void folderMove();
    void pendingStartCalledOff_data();
    void pendingStartCalledOff();
    void removeKinds_data();
    void removeKinds();
    void removeFromDisk();
    void onlyItsOwnFile_data();
    void onlyItsOwnFile();
    void finishedRowFollowsFolder_data();
    void finishedRowFollowsFolder();
    void unfinishedUploadDeletion();
    void ownershipOutlivesRestart_data();
    void ownershipOutlivesRestart();
    void replacedPartStaysTheUsers_data();
    void replacedPartStaysTheUsers();
    void partsFileDecides_data();
    void partsFileDecides();
    void partAwayAtASave_data();
    void partAwayAtASave();
    void partsBesideAnOlderTaskFile_data();
    void partsBesideAnOlderTaskFile();
    void finishedRowKeepsItsFigures_data();
    void finishedRowKeepsItsFigures();
    void partMovedToAnotherFileSystem();

private:
    void handOver(Handover way, const QString &from, const QString &to, Handed &handed);

    QTemporaryDir m_dir;
    SimulatedTime *m_time = nullptr;
};

void TestTaskOperations::initTestCase()
{
    registerLists();
    QVERIFY(m_dir.isValid());
}

void TestTaskOperations::init()
{
    resetSharedState();
    sessionRecord.accountFlags = AccountFlag::Premium;
    m_time = new SimulatedTime;
}

void TestTaskOperations::cleanup()
{
    clearTasks();
    delete m_time;
    m_time = nullptr;
}

void TestTaskOperations::startIgnored_data()
{
    QTest::addColumn<Task::TaskStatus>("status");
    QTest::newRow("running") << Task::Running;
    QTest::newRow("awaiting") << Task::Awaiting;
}

void TestTaskOperations::startIgnored()
{
    QFETCH(Task::TaskStatus, status);
    Task *task = addTask(QStringLiteral("busy.bin"), 1000, false, status);
    task->activeRow()->setText(Task::StatusColumn, QStringLiteral("Downloading..."));
    task->Start();
    QCOMPARE(task->status(), int(status));
    QCOMPARE(statusText(task), QStringLiteral("Downloading..."));
}

void TestTaskOperations::startRestarts_data()
{
    QTest::addColumn<Task::TaskStatus>("status");
    QTest::newRow("done") << Task::Done;
    QTest::newRow("failed") << Task::Failed;
    QTest::newRow("paused") << Task::Paused;
}

// The attempt reaches the manager: with no file server known it fails at once.
void TestTaskOperations::startRestarts()
{
    QFETCH(Task::TaskStatus, status);
    Task *task = addTask(QStringLiteral("again.bin"), 1000, true, status);
    FileServerList::instance()->load(QByteArray());
    task->Start();
    QCOMPARE(task->status(), int(Task::Error));
    QVERIFY(statusText(task).startsWith(QStringLiteral("Connection error")));
}

void TestTaskOperations::pauseIgnored_data()
{
    QTest::addColumn<Task::TaskStatus>("status");
    QTest::newRow("paused") << Task::Paused;
    QTest::newRow("done") << Task::Done;
    QTest::newRow("failed") << Task::Failed;
    QTest::newRow("starting") << Task::Starting;
}

void TestTaskOperations::pauseIgnored()
{
    QFETCH(Task::TaskStatus, status);
    Task *task = addTask(QStringLiteral("still.bin"), 1000, false, status);
    task->activeRow()->setText(Task::StatusColumn, QStringLiteral("as it was"));
    for (const Task::PauseType type :
         {Task::GracefulPause, Task::ImmediatePause, Task::ConnectionLost}) {
        task->Pause(type);
        QCoreApplication::processEvents();
        QCOMPARE(task->status(), int(status));
    }
    QCOMPARE(statusText(task), QStringLiteral("as it was"));
    QVERIFY(!task->manager()->countdownRunning());
}

void TestTaskOperations::gracefulPauseOfIdleQueued()
{
    Task *task = addTask(QStringLiteral("queued.bin"), 1000, false, Task::Queued);
    task->setTries(4);
    task->Pause();
    QCOMPARE(task->status(), int(Task::Queued));
    QCOMPARE(statusText(task), QStringLiteral("Pausing..."));
    QCoreApplication::processEvents();
    QCOMPARE(task->status(), int(Task::Paused));
    QCOMPARE(statusText(task), QStringLiteral("Paused"));
    QCOMPARE(task->tries(), quint8(0));
}

// The wait's last tick may come before the queued status change of a graceful pause.
void TestTaskOperations::pauseInLastSecond()
{
    Task *task = addTask(QStringLiteral("last.bin"), 1000, false, Task::Running);
    QSignalSpy finished(task->manager(), &TransferManager::delayFinished);
    task->manager()->startDelay(2, Task::Awaiting, QStringLiteral("Awaiting %1..."));
    m_time->advance(1200);
    task->Pause();
    m_time->advance(1000);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(task->status(), int(Task::Paused));
}

void TestTaskOperations::immediatePause()
{
    Task *task = addTask(QStringLiteral("now.bin"), 1000, false, Task::Running);
    task->manager()->startDelay(30, Task::Running, QStringLiteral("Wait %1"));
    task->Pause(Task::ImmediatePause);
    QCOMPARE(task->status(), int(Task::Paused));
    QVERIFY(!task->manager()->countdownRunning());
}

void TestTaskOperations::connectionLost()
{
    Task *task = addTask(QStringLiteral("lost.bin"), 1000, true, Task::Running);
    task->activeRow()->setText(Task::SpeedColumn, QStringLiteral("12 KB/s"));
    task->Pause(Task::ConnectionLost);
    QCOMPARE(task->status(), int(Task::Error));
    QCOMPARE(task->activeRow()->text(Task::SpeedColumn),
             Tools::formatSize(0) + QStringLiteral("/s"));
    QCOMPARE(statusText(task), "Connection lost... Reconnect in " + Tools::formatDuration(60));

    FileServerList::instance()->load(QByteArray());
    m_time->advance(59000);
    QCOMPARE(task->status(), int(Task::Error));
    m_time->advance(1000);
    QVERIFY(statusText(task).startsWith(QStringLiteral("Connection error")));
}

// A countdown and the failure it counts down from are written again in a new language at once.
void TestTaskOperations::countdownFollowsTheLanguage()
{
    Tools *tools = Tools::instance();
    tools->installTranslators();
    const auto retranslated = [tools](QLocale::Language language) {
        tools->loadTranslations(QLocale(language), QString());
        Tasks::instance()->retranslateRows();
    };
    Task *task = addTask(QStringLiteral("lost.bin"), 1000, true, Task::Running);
    task->Pause(Task::ConnectionLost);
    retranslated(QLocale::Polish);
    QCOMPARE(statusText(task).section(QStringLiteral(" za "), 0, 0),
             QStringLiteral("Utracono połączenie... Ponowne połączenie"));

    FileServerList::instance()->load(QByteArray());
    m_time->advance(60000);
    QVERIFY(statusText(task).startsWith(QStringLiteral("Błąd połączenia")));
    retranslated(QLocale::English);
    QVERIFY2(statusText(task).startsWith(QStringLiteral("Connection error")),
             qPrintable(statusText(task)));
    QVERIFY(statusText(task).contains(QStringLiteral(" Reconnect in ")));
}

void TestTaskOperations::queue()
{
    Task *done = addTask(QStringLiteral("done.bin"), 1000, false, Task::Done);
    done->Queue();
    QCoreApplication::processEvents();
    QCOMPARE(done->status(), int(Task::Done));
    QCOMPARE(statusText(done), QStringLiteral("Done"));

    Task *paused = addTask(QStringLiteral("paused.bin"), 1000, false, Task::Paused);
    paused->setTries(3);
    paused->Queue();
    QCOMPARE(paused->status(), int(Task::Queued));
    QCOMPARE(statusText(paused), QStringLiteral("Queued"));
    QCOMPARE(paused->tries(), quint8(3));
}

// A queueing that has finished must not queue the task again at a later stop, such as the
// pause of a forced save.
void TestTaskOperations::stopHandlerRunsOnce()
{
    Task *task = addTask(QStringLiteral("once.bin"), 1000, false, Task::Paused);
    task->Queue();
    QCOMPARE(task->status(), int(Task::Queued));
    task->setStatus(Task::Running);
    task->Pause(Task::ImmediatePause);
    QCoreApplication::processEvents();
    QCOMPARE(task->status(), int(Task::Paused));
}

// A queueing still waiting for its transfer to stop finishes during the forced save's pauses;
// its save must not overwrite the statuses the forced save took.
void TestTaskOperations::forcedSaveKeepsStatuses()
{
    Task *first = addTask(QStringLiteral("first.bin"), 1000, false, Task::Running);
    Task *second = addTask(QStringLiteral("second.bin"), 1000, false, Task::Running);
    second->manager()->blockSignals(true);
    second->Queue();
    second->manager()->blockSignals(false);

    Tasks::instance()->Save(true);

    QCOMPARE(first->status(), int(Task::Paused));
    QCOMPARE(second->status(), int(Task::Paused));
    QCOMPARE(storedStatuses(), (QList<qint32>{Task::Running, Task::Running}));
}

// The first sample after a start counts the time since the start, a forced save (the window
// closing) counts a running attempt's time before it writes the file, and a stop counts it too.
void TestTaskOperations::activeTimeCountsFromStart()
{
    const QString host = PeerProcess::uniqueLoopback();
    SilentPort silent(host);
    QVERIFY(silent.port() != 0);
    FileServerList::instance()->load(
            serverAt(QStringLiteral("%1:%2").arg(host).arg(silent.port())));
    Task *task = addTask(QStringLiteral("timed.bin"), 1000, false, Task::Paused);
    // A download's time is written only with a file of its own, its part from before.
    task->setFolder(m_dir.path());
    writeFile(task->localFilePath(), "part");
    task->claimLocalFile();
    task->Start();
    m_time->advance(1500);
    task->computeSpeed();
    // Seconds since the epoch carry the milliseconds only to a few parts in a million.
    QCOMPARE(qRound(task->activeTime()), 1500);
    m_time->advance(700);
    Tasks::instance()->Save(true);
    QCOMPARE(task->status(), int(Task::Paused));
    QCOMPARE(qRound(storedTasks(readTaskFile()).first().activeTime), 2200);
    task->Start();
    m_time->advance(300);
    task->Pause(Task::ImmediatePause);
    QCOMPARE(qRound(task->activeTime()), 2500);
}

void TestTaskOperations::sameFolder_data()
{
    QTest::addColumn<QString>("written");
    QTest::newRow("trailing separator") << QStringLiteral("%1/");
    QTest::newRow("doubled separators") << QStringLiteral("%1//");
    QTest::newRow("dot segments") << QStringLiteral("%1/../%2/.");
}

void TestTaskOperations::sameFolder()
{
    QFETCH(QString, written);
    Task *task = addTask(QStringLiteral("stay.bin"), 1000, false, Task::Running);
    task->setFolder(m_dir.path());
    writeFile(m_dir.filePath(QStringLiteral("stay.bin")), "data");
    task->activeRow()->setText(Task::StatusColumn, QStringLiteral("Downloading..."));
    const QString dir = QString(written)
                                .replace(QStringLiteral("%1"), m_dir.path())
                                .replace(QStringLiteral("%2"), QFileInfo(m_dir.path()).fileName());

    task->ChangeDownloadFolder(dir);

    QCOMPARE(task->folder(), m_dir.path());
    QCOMPARE(statusText(task), QStringLiteral("Downloading..."));
    QCOMPARE(task->status(), int(Task::Running));
}

void TestTaskOperations::folderWithoutFile()
{
    Task *task = addTask(QStringLiteral("missing.bin"), 1000, false, Task::Running);
    task->setFolder(m_dir.path());
    const QString target = m_dir.filePath(QStringLiteral("elsewhere"));
    task->ChangeDownloadFolder(target);
    QCOMPARE(task->folder(), target);
    QCOMPARE(task->status(), int(Task::Running));
    QCOMPARE(statusText(task), QString());
}

void TestTaskOperations::folderMove_data()
{
    QTest::addColumn<bool>("targetTaken");
    QTest::addColumn<bool>("running");
    QTest::newRow("waiting to retry: moved") << false << false;
    QTest::newRow("waiting to retry: target exists, not moved") << true << false;
    QTest::newRow("running: moved, restarted") << false << true;
    QTest::newRow("running: target exists, restarted where it was") << true << true;
}

void TestTaskOperations::folderMove()
{
    QFETCH(bool, targetTaken);
    QFETCH(bool, running);
    const QTemporaryDir dir;
    const QString from = dir.filePath(QStringLiteral("from"));
    const QString to = dir.filePath(QStringLiteral("to"));
    QVERIFY(QDir().mkpath(from) && QDir().mkpath(to));
    writeFile(from + QStringLiteral("/move.bin"), "payload");
    if (targetTaken)
        writeFile(to + QStringLiteral("/move.bin"), "other");
    Task *task = addTask(
            QStringLiteral("move.bin"), 1000, false, running ? Task::Running : Task::Error);
    task->setFolder(from);
    task->claimLocalFile();
    if (running) {
        task->activeRow()->setText(Task::StatusColumn, QStringLiteral("Downloading..."));
        // The restart fails at once, with no file server known.
        FileServerList::instance()->load(QByteArray());
    } else {
        // A retry that waits goes on waiting after the move.
        task->manager()->startDelay(30, Task::Error, QStringLiteral("Reconnect in %1"));
    }
    const QString shown = statusText(task);
    RecordingMessages boxes;

    task->ChangeDownloadFolder(to);
    QCOMPARE(statusText(task), shown);
    QCOMPARE(task->status(), int(running ? Task::Starting : Task::Error));
    QCoreApplication::processEvents();

    QCOMPARE(task->folder(), targetTaken ? from : to);
    QCOMPARE(QFile::exists(from + QStringLiteral("/move.bin")), targetTaken);
    QFile moved(to + QStringLiteral("/move.bin"));
    QVERIFY(moved.open(QIODevice::ReadOnly));
    QCOMPARE(moved.readAll(), QByteArray(targetTaken ? "other" : "payload"));
    QCOMPARE(task->status(), int(Task::Error));
    if (running)
        QVERIFY(statusText(task).startsWith(QStringLiteral("Connection error")));
    else
        QCOMPARE(statusText(task), shown);
    QVERIFY(task->manager()->countdownRunning());
    // The warning comes from the event loop, after the move has been decided.
    const QList<RecordingMessages::Message> warning{
            {RecordingMessages::Box,
             Messages::Warning,
             QStringLiteral("Error"),
             QStringLiteral("Cannot move the file to new directory.")}};
    QCOMPARE(boxes.messages, targetTaken ? warning : QList<RecordingMessages::Message>());
}

void TestTaskOperations::pendingStartCalledOff_data()
{
    QTest::addColumn<bool>("byRetry");
    QTest::addColumn<int>("removeKind");
    QTest::addColumn<int>("status");
    for (const bool retry : {false, true}) {
        const char *by = retry ? "retry" : "queue";
        QTest::addRow("started by its %s, queued", by) << retry << -1 << int(Task::Queued);
        QTest::addRow("started by its %s, removed", by)
                << retry << int(Task::RemoveTask) << int(Task::Removed);
    }
}

// A task queued or removed before its pending start comes is not started.
void TestTaskOperations::pendingStartCalledOff()
{
    QFETCH(bool, byRetry);
    QFETCH(int, removeKind);
    QFETCH(int, status);
    Task *task = addTask(
            QStringLiteral("pending.bin"), 1000, false, byRetry ? Task::Running : Task::Queued);
    // A start that came would fail at once, with no file server known.
    FileServerList::instance()->load(QByteArray());
    if (byRetry) {
        task->manager()->handleError(AbstractProvider::ConnectionError);
        emit task->manager()->delayFinished();
    } else {
        Tasks::instance()->StartNext(false, false);
    }
    QCOMPARE(task->status(), int(Task::Starting));

    if (removeKind < 0)
        task->Queue();
    else
        task->Remove(removeKind, false);
    QCoreApplication::processEvents();

    QCOMPARE(task->status(), status);
    QVERIFY(!task->manager()->countdownRunning());
}

void TestTaskOperations::removeKinds_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<Task::TaskStatus>("status");
    QTest::addColumn<bool>("activeRowKept");
    QTest::addColumn<bool>("finishedRowKept");
    QTest::addColumn<bool>("inCollection");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("active row, done: keeps finished row")
            << int(Task::RemoveActiveRow) << Task::Done << false << true << true << false;
    QTest::newRow("active row, paused")
            << int(Task::RemoveActiveRow) << Task::Paused << false << true << false << true;
    QTest::newRow("both rows, done")
            << int(Task::RemoveBothRows) << Task::Done << false << false << false << true;
    QTest::newRow("task, done: nothing")
            << int(Task::RemoveTask) << Task::Done << true << true << true << false;
    QTest::newRow("task, paused: object kept")
            << int(Task::RemoveTask) << Task::Paused << false << false << false << false;
}

void TestTaskOperations::removeKinds()
{
    QFETCH(int, type);
    QFETCH(Task::TaskStatus, status);
    QFETCH(bool, activeRowKept);
    QFETCH(bool, finishedRowKept);
    QFETCH(bool, inCollection);
    QFETCH(bool, deleted);
    QPointer<Task> task = addTask(QStringLiteral("gone.bin"), 1000, false, status);
    task->PrepareRow(lists().at(Tasks::DownloadedList), Task::FinishedRow);

    task->Remove(type, false);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QCOMPARE(task.isNull(), deleted);
    QCOMPARE(Tasks::instance()->tasks().contains(task.data()), inCollection);
    if (deleted)
        return;
    QCOMPARE(bool(task->activeRow()), activeRowKept);
    QCOMPARE(bool(task->finishedRow()), finishedRowKept);
    if (!inCollection)
        QCOMPARE(task->status(), int(Task::Removed));
}

void TestTaskOperations::removeFromDisk()
{
    RecordingDesktopServices desktop;
    Task *task = addTask(QStringLiteral("a/../b.bin"), 1000, false, Task::Paused);
    task->setFolder(m_dir.path() + QStringLiteral("/"));
    const QString written = m_dir.filePath(QStringLiteral("a .. b.bin"));
    writeFile(written, "data");
    task->claimLocalFile();
    task->Remove(Task::RemoveTask, true);
    QCOMPARE(desktop.trashed, QStringList{written});
    QCOMPARE(task->status(), int(Task::Removed));
    QCoreApplication::processEvents();
    QVERIFY(!task->activeRow());
}

void TestTaskOperations::onlyItsOwnFile_data()
{
    QTest::addColumn<bool>("remove");
    QTest::addColumn<QString>("writer");
    for (const bool remove : {false, true}) {
        const QString action
                = remove ? QStringLiteral("delete from disk: ") : QStringLiteral("move: ");
        for (const char *writer :
             {"itself", "a finished task", "a running task", "another task after it", "nobody"})
            QTest::newRow(qPrintable(action + QLatin1String(writer))) << remove << writer;
    }
}

// A task stopped at a file of its name: only a file it wrote itself, and that no task of the same
// path wrote after it, goes along with its folder or to the trash.
void TestTaskOperations::onlyItsOwnFile()
{
    QFETCH(bool, remove);
    QFETCH(QString, writer);
    RecordingDesktopServices desktop;
    const QTemporaryDir dir;
    const QString from = dir.filePath(QStringLiteral("from"));
    const QString to = dir.filePath(QStringLiteral("to"));
    QVERIFY(QDir().mkpath(from) && QDir().mkpath(to));
    const QString file = from + QStringLiteral("/same.bin");
    writeFile(file, "contents");
    Task *task = addTask(QStringLiteral("same.bin"), 1000, false, Task::Error);
    task->setFolder(from);
    if (writer == QLatin1String("itself") || writer == QLatin1String("another task after it"))
        task->claimLocalFile();
    Task *other = nullptr;
    if (writer != QLatin1String("itself") && writer != QLatin1String("nobody")) {
        other = addTask(QStringLiteral("same.bin"),
                        1000,
                        false,
                        writer == QLatin1String("a finished task") ? Task::Done : Task::Running);
        other->setFolder(from);
        other->claimLocalFile();
    }
    const bool own = writer == QLatin1String("itself");

    if (remove)
        task->Remove(Task::RemoveTask, true);
    else
        task->ChangeDownloadFolder(to);
    QCoreApplication::processEvents();

    if (remove) {
        QCOMPARE(desktop.trashed, own ? QStringList{file} : QStringList());
        QCOMPARE(task->status(), int(Task::Removed));
    } else {
        QCOMPARE(task->folder(), to);
        QCOMPARE(QFile::exists(file), !own);
        QCOMPARE(QFile::exists(to + QStringLiteral("/same.bin")), own);
        QCOMPARE(task->ownsLocalFile(), own);
    }
    if (other) {
        QCOMPARE(other->folder(), from);
        QVERIFY(other->ownsLocalFile());
    }
}

void TestTaskOperations::finishedRowFollowsFolder_data()
{
    QTest::addColumn<bool>("own");
    QTest::newRow("its file moves along") << true;
    QTest::newRow("a file it did not write stays") << false;
}

// A finished download still in the active list: its finished row names the folder it has now.
void TestTaskOperations::finishedRowFollowsFolder()
{
    QFETCH(bool, own);
    const QTemporaryDir dir;
    const QString to = dir.filePath(QStringLiteral("to"));
    QVERIFY(QDir().mkpath(to));
    writeFile(dir.filePath(QStringLiteral("done.bin")), "contents");
    Task *task = addTask(QStringLiteral("done.bin"), 1000, false, Task::Done);
    task->setFolder(dir.path());
    if (own)
        task->claimLocalFile();
    task->PrepareRow(lists().at(Tasks::DownloadedList), Task::FinishedRow);

    task->ChangeDownloadFolder(to);

    QCOMPARE(task->folder(), to);
    QCOMPARE(task->finishedRow()->text(Task::StatusColumn), to);
    QCOMPARE(QFile::exists(to + QStringLiteral("/done.bin")), own);
    QCOMPARE(storedTasks(readTaskFile()).last().folder, to);
}

// Only an upload that already moved data leaves a file on the server: its deletion names the
// file, with the mode, password and value of an unfinished upload.
void TestTaskOperations::unfinishedUploadDeletion()
{
    PeerProcess peer;
    const QString address = TransferFixtures::startFileServer(peer, {});
    QVERIFY(!address.isEmpty());
    FileServerList::instance()->load(serverAt(address));
    Task *fresh = addTask(QStringLiteral("fresh.bin"), 1000, true, Task::Paused);
    Task *begun = addTask(QStringLiteral("begun.bin"), 1000, true, Task::Paused);
    begun->setActiveTime(2500);

    fresh->Remove(Task::RemoveTask, false);
    begun->Remove(Task::RemoveTask, false);

    QCOMPARE(peer.waitFor(QStringLiteral("fs-delete ")),
             QStringLiteral("fs-delete 2 %1 +~+ 0").arg(begun->hashcode()->path()));
    QCOMPARE(peer.count(QStringLiteral("fs-request ")), 1);
    QCOMPARE(fresh->status(), int(Task::Removed));
    QCOMPARE(begun->status(), int(Task::Removed));
    QVERIFY(!fresh->activeRow() && !begun->activeRow());
}

void TestTaskOperations::ownershipOutlivesRestart_data()
{
    QTest::addColumn<Handover>("way");
    QTest::addColumn<bool>("remove");
    const QList<QPair<Handover, const char *>> ways{
            {MovedWithoutItsPart, "moved without its part to a file of its name"},
            {AnotherWroteThePath, "another wrote its path, finished and left the list"},
            {BothReadBack, "both read back with time, the finished one left the list"},
            {ItsPartMovedOverAnother, "a part moved where another had given its up"},
            {SpentTimeWithoutAFile, "spent time connecting, never wrote"},
            {KeptItsPart, "kept its part"}};
    for (const auto &way : ways) {
        QTest::addRow("%s: move", way.second) << way.first << false;
        QTest::addRow("%s: delete from disk", way.second) << way.first << true;
    }
}

// A file a download gave up stays given up after the program starts again: its move leaves the
// file where it is, its removal from the disk leaves it alone. A download's own part is its own
// after the restart: it shows what its resume keeps, goes along with a move, through another
// restart, and to the trash with its removal.
void TestTaskOperations::ownershipOutlivesRestart()
{
    QFETCH(Handover, way);
    QFETCH(bool, remove);
    RecordingDesktopServices desktop;
    const QTemporaryDir dir;
    const QString from = dir.filePath(QStringLiteral("from"));
    const QString to = dir.filePath(QStringLiteral("to"));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(from) && QDir().mkpath(to) && QDir().mkpath(elsewhere));
    Handed handed;
    handOver(way, from, to, handed);
    if (QTest::currentTestFailed())
        return;

    restartTasks();

    Task *giver = handed.giverKey.isEmpty() ? nullptr : taskWithKey(handed.giverKey);
    Task *owner = handed.ownerKey.isEmpty() ? nullptr : taskWithKey(handed.ownerKey);
    QVERIFY(bool(giver) != handed.giverKey.isEmpty() && bool(owner) != handed.ownerKey.isEmpty());
    const quint64 kept = quint64(VexoProvider::resumePoint(handed.ownBytes.size(), SameSize));
    if (giver) {
        QVERIFY(!giver->ownsLocalFile());
        QCOMPARE(giver->transferred(), quint64(0));
        if (remove)
            giver->Remove(Task::RemoveTask, true);
        else
            giver->ChangeDownloadFolder(elsewhere);
        QCoreApplication::processEvents();
        QCOMPARE(desktop.trashed, QStringList());
        QCOMPARE(TransferFixtures::readFile(handed.theirs), handed.theirBytes);
        QVERIFY(!QFile::exists(elsewhere + QLatin1Char('/') + SameName));
    }
    if (!owner)
        return;
    QVERIFY(owner->ownsLocalFile());
    QCOMPARE(owner->transferred(), kept);
    if (remove) {
        owner->Remove(Task::RemoveTask, true);
        QCoreApplication::processEvents();
        QCOMPARE(desktop.trashed, QStringList{handed.ownPart});
        return;
    }
    owner->ChangeDownloadFolder(elsewhere);
    const QString moved = elsewhere + QLatin1Char('/') + SameName;
    QCOMPARE(TransferFixtures::readFile(moved), handed.ownBytes);
    QVERIFY(!QFile::exists(handed.ownPart));

    restartTasks();

    QVERIFY(taskWithKey(handed.ownerKey)->ownsLocalFile());
    QCOMPARE(taskWithKey(handed.ownerKey)->transferred(), kept);
    if (giver)
        QVERIFY(!taskWithKey(handed.giverKey)->ownsLocalFile());
}

void TestTaskOperations::replacedPartStaysTheUsers_data()
{
    QTest::addColumn<Replaced>("when");
    QTest::addColumn<PartHandling>("handling");
    QTest::addColumn<QString>("action");
    const QList<QPair<Replaced, const char *>> times{{InTheSitting, "in the sitting"},
                                                     {WhileClosed, "while the program was closed"},
                                                     {AfterTheRestart, "after the restart"}};
    const QList<QPair<PartHandling, const char *>> handlings{
            {ReplacedWithOther, ""},
            {WrittenOverInPlace, "written over in place "},
            {CutShort, "cut short "},
            {EmptyPartReplaced, "an empty part replaced "},
            {Touched, "touched "},
            {CopyPutBack, "a copy put back "},
            {CopyWithItsTimePutBack, "a copy with its time put back "}};
    for (const auto &handling : handlings) {
        for (const auto &when : times) {
            for (const char *action : {"resume", "delete from disk", "change folder"})
                QTest::addRow("%s%s: %s", handling.second, when.second, action)
                        << when.first << handling.first << QString(action);
        }
    }
}

// A paused download's part, deleted by the user and replaced with a file of the same name, is
// the user's: the resume stops at it, and neither the removal from the disk nor a move of the
// download touches it. A file of another identity that holds the part's bytes is the part: the
// resume goes on from its whole runs, the removal trashes it and the move takes it along.
void TestTaskOperations::replacedPartStaysTheUsers()
{
    QFETCH(Replaced, when);
    QFETCH(PartHandling, handling);
    QFETCH(QString, action);
    RecordingDesktopServices desktop;
    PeerProcess peer;
    const QString address = TransferFixtures::startFileServer(peer, {});
    QVERIFY(!address.isEmpty());
    FileServerList::instance()->load(serverAt(address));
    const QTemporaryDir dir;
    const QString key = keyText(SameName, SameSize);
    const bool empty = handling == EmptyPartReplaced;
    const QByteArray part = empty ? QByteArray("") : TransferFixtures::pattern(2 * 16384 + 100, 3);
    Task *task = ownDownload(key, dir.path(), part);
    const QString path = task->localFilePath();
    const bool own = handling >= Touched;
    const quint64 kept = empty ? 0 : 2 * 16384;
    QByteArray left;
    if (when == InTheSitting)
        handlePart(handling, path, &left);
    if (when != InTheSitting) {
        restartTasks([&] {
            if (when == WhileClosed)
                handlePart(handling, path, &left);
        });
        task = taskWithKey(key);
        QVERIFY(task);
        QCOMPARE(task->transferred(), when == WhileClosed && !own ? 0 : kept);
    }
    if (when == AfterTheRestart)
        handlePart(handling, path, &left);

    QString at = path;
    if (action == QLatin1String("resume")) {
        task->scheduleStart();
        if (own) {
            QCOMPARE(peer.waitFor(QStringLiteral("fs-download ")),
                     QStringLiteral("fs-download %1").arg(kept));
            left.truncate(int(kept));
        } else {
            QTRY_COMPARE(task->status(), int(Task::Error));
            QCOMPARE(statusText(task), QStringLiteral("The file same.bin already exists"));
        }
    } else if (action == QLatin1String("delete from disk")) {
        task->Remove(Task::RemoveTask, true);
        QTRY_VERIFY(!task->activeRow());
        QCOMPARE(task->status(), int(Task::Removed));
    } else {
        const QString to = dir.filePath(QStringLiteral("to"));
        QVERIFY(QDir().mkpath(to));
        task->ChangeDownloadFolder(to);
        QCOMPARE(task->folder(), to);
        if (own)
            at = to + QLatin1Char('/') + SameName;
        QCOMPARE(QFile::exists(to + QLatin1Char('/') + SameName), own);
    }
    const bool trashed = own && action == QLatin1String("delete from disk");
    QCOMPARE(desktop.trashed, trashed ? QStringList{path} : QStringList());
    if (!trashed)
        QCOMPARE(TransferFixtures::readFile(at), left);
}

void TestTaskOperations::partsFileDecides_data()
{
    QTest::addColumn<PartsFileChange>("change");
    QTest::addColumn<bool>("timeSpent");
    QTest::addColumn<bool>("owned");
    const QList<QPair<PartsFileChange, const char *>> changes{
            {PartsKept, "kept"},
            {PartsRemoved, "removed"},
            {PartsCutShort, "cut short"},
            {PartsLengthened, "a byte longer"},
            {PartsCountRaised, "counting a record more"}};
    for (const auto &change : changes) {
        for (const bool spent : {false, true})
            QTest::addRow("file of parts %s, %s", change.second, spent ? "time spent" : "none")
                    << change.first << spent << (change.first == PartsKept || spent);
    }
}

// The file of parts names a download's part though the task file holds no time spent on it, as
// after a kill in the first seconds. Without it, or damaged, the part is the download's only by
// the time it spent.
void TestTaskOperations::partsFileDecides()
{
    QFETCH(PartsFileChange, change);
    QFETCH(bool, timeSpent);
    QFETCH(bool, owned);
    const QTemporaryDir dir;
    const QString key = keyText(SameName, SameSize);
    const QByteArray part = TransferFixtures::pattern(2 * 16384 + 100, 3);
    ownDownload(key, dir.path(), part)->setActiveTime(timeSpent ? 2500 : 0);

    restartTasks([change] { changePartsFile(change); });

    Task *task = taskWithKey(key);
    QVERIFY(task);
    QCOMPARE(task->ownsLocalFile(), owned);
    QCOMPARE(task->transferred(), quint64(owned ? 2 * 16384 : 0));
    QCOMPARE(TransferFixtures::readFile(task->localFilePath()), part);
}

void TestTaskOperations::partAwayAtASave_data()
{
    QTest::addColumn<bool>("folderAway");
    QTest::addColumn<bool>("backInTheSitting");
    QTest::newRow("folder away, back after the restart") << true << false;
    QTest::newRow("folder away, back in the sitting") << true << true;
    QTest::newRow("part renamed away, back after the restart") << false << false;
    QTest::newRow("part renamed away, back in the sitting") << false << true;
}

// A part that cannot be reached when the task file is saved, on a drive unplugged or a share
// not mounted, stays the download's with the time it spent, once it is back.
void TestTaskOperations::partAwayAtASave()
{
    QFETCH(bool, folderAway);
    QFETCH(bool, backInTheSitting);
    const QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("stick"));
    QVERIFY(QDir().mkpath(folder));
    const QString key = keyText(SameName, SameSize);
    const QByteArray part = TransferFixtures::pattern(2 * 16384 + 100, 3);
    Task *task = ownDownload(key, folder, part);
    const QString path = task->localFilePath();
    const QString from = folderAway ? folder : path;
    const QString aside = from + QStringLiteral(".away");
    QVERIFY(QFile::rename(from, aside));

    Tasks::instance()->Save(false);
    QVERIFY(!task->ownsLocalFile());
    QCOMPARE(storedTasks(readTaskFile()).value(0).activeTime, 2500.0);
    if (backInTheSitting) {
        QVERIFY(QFile::rename(aside, from));
        QVERIFY(task->ownsLocalFile());
    }
    restartTasks([&] {
        if (!backInTheSitting)
            QVERIFY(QFile::rename(aside, from));
    });

    task = taskWithKey(key);
    QVERIFY(task);
    QVERIFY(task->ownsLocalFile());
    QCOMPARE(task->transferred(), quint64(2 * 16384));
    QCOMPARE(task->activeTime(), 2500.0);
    QCOMPARE(TransferFixtures::readFile(path), part);
}

void TestTaskOperations::partsBesideAnOlderTaskFile_data()
{
    QTest::addColumn<OlderTaskFile>("how");
    QTest::addColumn<bool>("owned");
    QTest::newRow("a version without it resumed the part") << OlderVersionResumed << true;
    QTest::newRow("a crash after the user replaced the part")
            << CrashAfterTheUserReplacedThePart << false;
    QTest::newRow("a crash after the user replaced the part and a task above left")
            << CrashAfterTheUserReplacedThePartAndATaskLeft << false;
    QTest::newRow("a crash with the part kept") << CrashWithThePartKept << true;
    // It names a part that the task file holds no time spent on, as after a kill in the first
    // seconds.
    QTest::newRow("written by the last release") << PartsOfTheLastRelease << true;
}

// The file of parts beside a task file it was not written with: after a version that knows
// nothing of it resumed the part and saved the task file alone, or after a crash between the
// writes of the two files, or written by the last release. The download resumes its own part,
// grown or not, and never takes a file that the user put in its place.
void TestTaskOperations::partsBesideAnOlderTaskFile()
{
    QFETCH(OlderTaskFile, how);
    QFETCH(bool, owned);
    RecordingDesktopServices desktop;
    const QTemporaryDir dir;
    const QString key = keyText(SameName, SameSize);
    const QByteArray part = TransferFixtures::pattern(2 * 16384 + 100, 3);
    Task *above = addTask(QStringLiteral("above.bin"), 1000, false, Task::Paused);
    Task *task = ownDownload(key, dir.path(), part);
    const QString path = task->localFilePath();
    Tasks::instance()->Save(false);
    const QByteArray olderTaskFile = readTaskFile();
    QCOMPARE(storedTasks(olderTaskFile).last().activeTime, 2500.0);
    QByteArray left = part;
    if (how == CrashAfterTheUserReplacedThePartAndATaskLeft)
        leaveTheList(above);
    if (how == CrashAfterTheUserReplacedThePart
        || how == CrashAfterTheUserReplacedThePartAndATaskLeft)
        handlePart(ReplacedWithOther, path, &left);
    // The save that the crash cuts short writes a task file other than the one on disk.
    task->setActiveTime(how == PartsOfTheLastRelease ? 0 : 3000);

    restartTasks([&] {
        switch (how) {
        case OlderVersionResumed: {
            left += TransferFixtures::pattern(16384, 4);
            writeFile(path, left);
            QList<StoredTask> records = storedTasks(readTaskFile());
            records.last().activeTime = 4000;
            writeTaskFile(taskFile(4, records));
            break;
        }
        case PartsOfTheLastRelease: {
            QList<StoredPart> records;
            for (const StoredPart &record :
                 storedParts(TransferFixtures::readFile(partsFilePath())))
                if (record.kind != 0)
                    records << record;
            writeFile(partsFilePath(), partsFile(1, readTaskFile(), records));
            break;
        }
        default:
            writeTaskFile(olderTaskFile);
        }
    });

    task = taskWithKey(key);
    QVERIFY(task);
    QCOMPARE(task->ownsLocalFile(), owned);
    const qint64 kept = owned ? VexoProvider::resumePoint(left.size(), SameSize) : 0;
    QCOMPARE(task->transferred(), quint64(kept));
    task->Remove(Task::RemoveTask, true);
    QTRY_VERIFY(!task->activeRow());
    QCOMPARE(desktop.trashed, owned ? QStringList{path} : QStringList());
    QCOMPARE(TransferFixtures::readFile(path), left);
}

void TestTaskOperations::finishedRowKeepsItsFigures_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("its file kept") << "kept";
    QTest::newRow("its file moved away") << "moved";
    QTest::newRow("its file replaced by the user") << "replaced";
}

// A finished download shows the time it took and its average speed, whatever became of its
// file before the program started again.
void TestTaskOperations::finishedRowKeepsItsFigures()
{
    QFETCH(QString, file);
    const QTemporaryDir dir;
    const QString key = keyText(SameName, SameSize);
    Task *task = ownDownload(key, dir.path(), TransferFixtures::pattern(SameSize, 3));
    task->setStatus(Task::Done);
    task->setActiveTime(50000);
    task->PrepareRow(lists().at(Tasks::DownloadedList), Task::FinishedRow);
    if (file == QLatin1String("moved"))
        QVERIFY(QFile::rename(task->localFilePath(), dir.filePath(QStringLiteral("moved.bin"))));
    else if (file == QLatin1String("replaced"))
        replacePart(task->localFilePath(), "the user's own");

    restartTasks();

    task = taskWithKey(key);
    QVERIFY(task && task->finishedRow());
    QCOMPARE(task->finishedRow()->text(Task::TransferredColumn), Tools::formatDuration(50));
    QCOMPARE(task->finishedRow()->text(Task::SpeedColumn), Tools::formatSize(2000) + "/s");
}

// A move between file systems copies the part into a new file: that one is the download's part,
// in the sitting and after a restart.
void TestTaskOperations::partMovedToAnotherFileSystem()
{
    const QString shared = QStringLiteral("/dev/shm");
    const QTemporaryDir from;
    if (!QFileInfo(shared).isWritable() || QStorageInfo(shared) == QStorageInfo(from.path()))
        QSKIP("no second file system to move to");
    const QTemporaryDir to(shared + QStringLiteral("/kavro-XXXXXX"));
    const QString key = keyText(SameName, SameSize);
    const QByteArray part = TransferFixtures::pattern(2 * 16384 + 100, 3);
    Task *task = ownDownload(key, from.path(), part);

    task->ChangeDownloadFolder(to.path());

    QCOMPARE(task->folder(), to.path());
    QCOMPARE(TransferFixtures::readFile(task->localFilePath()), part);
    QVERIFY(task->ownsLocalFile());
    restartTasks();
    QCOMPARE(taskWithKey(key)->transferred(), quint64(2 * 16384));
}

// The giver is the download that gives up the file at its path; the owner keeps its own part.
void TestTaskOperations::handOver(Handover way,
                                  const QString &from,
                                  const QString &to,
                                  Handed &handed)
{
    handed.giverKey = keyText(SameName, SameSize);
    handed.theirBytes = "the user's own file";
    const QByteArray part = TransferFixtures::pattern(2 * 16384 + 100, 3);
    switch (way) {
    case MovedWithoutItsPart: {
        Task *giver = ownDownload(handed.giverKey, from);
        handed.theirs = to + QLatin1Char('/') + SameName;
        writeFile(handed.theirs, handed.theirBytes);
        giver->ChangeDownloadFolder(to);
        QCOMPARE(giver->folder(), to);
        QVERIFY(!giver->ownsLocalFile());
        break;
    }
    case AnotherWroteThePath: {
        Task *giver = ownDownload(handed.giverKey, from);
        Task *writer = ownDownload(keyText(SameName, SameSize), from, handed.theirBytes);
        handed.theirs = writer->localFilePath();
        writer->setStatus(Task::Done);
        QVERIFY(!giver->ownsLocalFile());
        leaveTheList(writer);
        break;
    }
    case BothReadBack: {
        handed.theirs = from + QLatin1Char('/') + SameName;
        writeFile(handed.theirs, handed.theirBytes);
        StoredTask paused;
        paused.hashcode = handed.giverKey;
        paused.folder = from;
        paused.status = Task::Paused;
        paused.activeTime = 2500;
        StoredTask done = paused;
        done.hashcode = keyText(SameName, SameSize);
        done.status = Task::Done;
        done.completedAt = QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6));
        writeTaskFile(taskFile(4, {paused, done}));
        Tasks::instance()->Load(owner());
        leaveTheList(taskWithKey(done.hashcode));
        QVERIFY(!taskWithKey(paused.hashcode)->ownsLocalFile());
        break;
    }
    case ItsPartMovedOverAnother: {
        Task *giver = ownDownload(handed.giverKey, to);
        handed.ownerKey = keyText(SameName, SameSize);
        Task *mover = ownDownload(handed.ownerKey, from, part);
        mover->ChangeDownloadFolder(to);
        QCOMPARE(mover->folder(), to);
        QVERIFY(!giver->ownsLocalFile());
        handed.theirs = handed.ownPart = mover->localFilePath();
        handed.theirBytes = handed.ownBytes = part;
        break;
    }
    case SpentTimeWithoutAFile: {
        const QString host = PeerProcess::uniqueLoopback();
        SilentPort silent(host);
        QVERIFY(silent.port() != 0);
        FileServerList::instance()->load(
                serverAt(QStringLiteral("%1:%2").arg(host).arg(silent.port())));
        Task *giver = addKeyTask(handed.giverKey, false, Task::Paused);
        giver->setFolder(from);
        giver->Start();
        m_time->advance(1500);
        giver->Pause(Task::ImmediatePause);
        QVERIFY(giver->activeTime() > 0);
        handed.theirs = giver->localFilePath();
        writeFile(handed.theirs, handed.theirBytes);
        break;
    }
    case KeptItsPart:
        handed = Handed();
        handed.ownerKey = keyText(SameName, SameSize);
        handed.ownPart = ownDownload(handed.ownerKey, from, part)->localFilePath();
        handed.ownBytes = part;
        break;
    }
}

QTEST_MAIN(TestTaskOperations)
#include "tst_taskoperations.moc"
