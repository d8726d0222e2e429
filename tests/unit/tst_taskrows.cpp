/*
 * Checks what a task shows in its active and finished rows, how it measures speed and notices
 * stalls, and what follows when it ends: messages, the move to the finished list and the shutdown
 * signal. Tests build a task with the fixtures' addTask(), drive it by direct calls to the task or
 * its manager, and then read the cells of its row or a spy on the Tasks singleton. That singleton,
 * the settings and the finished counters are shared by all the tests, so init() puts them back
 * before each one. The _data functions feed one test body many cases, each row holding its inputs
 * and expected results.
 */
#include <algorithm>

#include <QPixmap>
#include <QSignalSpy>
#include <QtTest>

#include "core/abstractprovider.h"
#include "core/task.h"
#include "core/tasks.h"
#include "core/tools.h"
#include "sharedstate.h"
#include "simulatedtime.h"
#include "taskfixtures.h"
#include "widgets/itemprogressbar.h"
#include "widgets/mylistwidget.h"
#include "widgets/mylistwidgetitem.h"

using namespace TaskFixtures;

namespace {

// The events of a transfer in the order they come, up to one of the two endings.
enum TransferEvent { Connect, TransferStart, Progress, Completion, Failure };

// An even size, so that half of it is whole: progress adds 2048 bytes, and a finished transfer of
// two seconds averages 2048 bytes a second.
constexpr qint64 EventFileSize = 4096;

// Each event comes through the call that the transfer makes for it: the manager's start, and the
// provider at the file server's answer, set the status text; the provider counts the bytes; the
// manager takes either ending. None of them writes the byte count into the row.
void bring(Task *task, TransferEvent event)
{
    // Only Completion and Failure go through the manager's ending handlers; the three earlier
    // events leave the task running.
    switch (event) {
    case Connect:
        task->setStatusText(Task::Connecting, QString());
        break;
    case TransferStart:
        // The text is chosen by direction, while the icon expected later is the one registered for
        // Task::Running in both directions.
        task->setStatusText(task->isUpload() ? Task::Uploading : Task::Downloading, QString());
        break;
    case Progress:
        task->addTransferred(quint64(EventFileSize / 2));
        break;
    case Completion:
        // The count is made whole before the manager hears of the end, because the finished row is
        // expected to show all 4096 bytes and not the 2048 that progress added.
        task->setTransferred(quint64(EventFileSize));
        task->manager()->handleFinished(false);
        break;
    case Failure:
        task->manager()->handleError(AbstractProvider::TransferError);
        break;
    }
}

// Each call paints a pixmap of its own, so each icon has its own cache key, which is what
// transferEvents() compares. A new QPixmap holds undefined pixels until it is filled.
QIcon filledIcon(const QColor &color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// Each column's sort kind, and the grey of the detail columns (1 to 5).
void compareColumns(const QTreeWidgetItem *row, const QVector<MyListWidgetItem::ItemType> &kinds)
{
    // The length of kinds decides how many columns are checked, so a caller must list a kind for
    // each column it cares about. A failed comparison returns from this helper only; the calling
    // test goes on to its next line.
    for (int column = 0; column < kinds.size(); ++column) {
        QCOMPARE(row->data(column, ItemTypeRole).value<MyListWidgetItem::ItemType>(),
                 kinds.at(column));
        // The name column and column 6 have no colour set: their empty variant converts to an
        // invalid QColor, which equals QColor().
        const bool grey = column >= 1 && column <= 5;
        QCOMPARE(row->data(column, Qt::ForegroundRole).value<QColor>(),
                 grey ? QColor(0, 0, 0, 150) : QColor());
    }
}

} // namespace

// Needed for the TransferEvent column and its QFETCH. The macro has to stand at global scope,
// after the unnamed namespace, whose names are visible here.
Q_DECLARE_METATYPE(TransferEvent)

class TestTaskRows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void rows();
    void speedSamples();
    void stallReportedOnce();
    void completion();
    void transferEvents_data();
    void transferEvents();
    void shutdownRule_data();
    void shutdownRule();
    void shutdownActionDefault_data();
    void shutdownActionDefault();
};

void TestTaskRows::initTestCase()
{
    registerLists();
    // One colour for each status that transferEvents() expects in its iconStatus column. Without
    // registered icons that differ, a wrong icon in the row could pass unnoticed.
    const QList<QPair<int, QColor>> icons{{Task::Connecting, Qt::yellow},
                                          {Task::Running, Qt::green},
                                          {Task::Done, Qt::blue},
                                          {Task::Error, Qt::red}};
    for (const auto &[status, color] : icons)
        Tasks::instance()->setStatusIcon(status, filledIcon(color));
}

void TestTaskRows::init()
{
    resetSharedState();
    // Tests store cleanup, notification and shutdown settings here. Left in place, an armed
    // shutdown or a switched-off message would change the result of the next test.
    Tools::instance()->settings()->clear();
    // The tests compare these counters with exact totals, such as 4 in shutdownRule(), so they
    // must start from zero for each data row.
    finishedUploadCount = 0;
    finishedDownloadCount = 0;
}

void TestTaskRows::rows()
{
    Task *task = addTask(QStringLiteral("movie.mkv"), 2048, true, Task::Queued);
    const QTreeWidgetItem *active = task->activeRow();
    QCOMPARE(active->text(Task::NameColumn), QStringLiteral("movie.mkv"));
    QCOMPARE(active->text(Task::SizeColumn), Tools::formatSize(2048));
    QCOMPARE(active->text(Task::TransferredColumn), Tools::formatSize(0));
    QCOMPARE(active->text(Task::SpeedColumn), Tools::formatSize(0) + "/s");
    // taskFromItem() takes a pointer to a non-const item; the cast only serves the lookup from the
    // row back to its task.
    QCOMPARE(Tasks::taskFromItem(const_cast<QTreeWidgetItem *>(active)), task);
    using Kind = MyListWidgetItem::ItemType;
    compareColumns(active,
                   {Kind::Text,
                    Kind::Size,
                    Kind::Size,
                    Kind::Size,
                    Kind::Progress,
                    Kind::Text,
                    Kind::SizeWithTime});
    // The progress cell holds an ItemProgressBar value under the display role and not a text, so
    // its type is checked before its fields are read.
    const QVariant bar = active->data(Task::ProgressColumn, Qt::DisplayRole);
    QCOMPARE(bar.userType(), qMetaTypeId<ItemProgressBar>());
    QVERIFY(bar.value<ItemProgressBar>().percent == 0 && !bar.value<ItemProgressBar>().done);

    // The upload has neither active time nor completion time yet, so the three columns that depend
    // on them show "---". In a finished row the columns change their meaning: transferred holds
    // the time spent, speed the average, progress the completion date, and status the key text for
    // an upload or the folder for a download.
    task->PrepareRow(lists().at(Tasks::UploadedList), Task::FinishedRow);
    QTreeWidgetItem *finished = task->finishedRow();
    QCOMPARE(finished->text(Task::TransferredColumn), QStringLiteral("---"));
    QCOMPARE(finished->text(Task::SpeedColumn), QStringLiteral("---"));
    QCOMPARE(finished->text(Task::ProgressColumn), QStringLiteral("---"));
    QCOMPARE(finished->text(Task::StatusColumn), task->hashcode()->toString());
    compareColumns(finished,
                   {Kind::Text,
                    Kind::Size,
                    Kind::Time,
                    Kind::Size,
                    Kind::DateTime,
                    Kind::Text,
                    Kind::Text});

    // The row goes but the task stays, so the old finished pointer must not be used again; it is
    // fetched anew after the next PrepareRow().
    task->DeleteWholeRow(Task::FinishedRow, false);
    QCOMPARE(lists().at(Tasks::UploadedList)->topLevelItemCount(), 0);
    // 4000 ms for 2048 bytes gives a duration of 4 seconds and an average of 2048 / 4 = 512 bytes
    // a second.
    task->setActiveTime(4000);
    task->setCompletedAt(QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6)));
    task->setUpload(false);
    task->PrepareRow(lists().at(Tasks::DownloadedList), Task::FinishedRow);
    finished = task->finishedRow();
    QCOMPARE(finished->text(Task::TransferredColumn), Tools::formatDuration(4));
    QCOMPARE(finished->text(Task::SpeedColumn), Tools::formatSize(512) + "/s");
    QCOMPARE(finished->text(Task::ProgressColumn), QStringLiteral("2024-02-03 04:05:06"));
    // Besides the text, the cell carries the date-time itself under TaskRole, equal to the task's
    // own value.
    QCOMPARE(finished->data(Task::ProgressColumn, TaskRole).toDateTime(), task->completedAt());
    QCOMPARE(finished->text(Task::StatusColumn), task->folder());
}

void TestTaskRows::speedSamples()
{
    SimulatedTime time;
    Task *task = addTask(QStringLiteral("s"), 1 << 20, false, Task::Running);
    // Takes the starting sample, against which the later calls measure their interval.
    task->computeSpeed();
    time.advance(2000);
    task->setTransferred(1000);
    QCOMPARE(task->computeSpeed(), 0.0f); // the first counted bytes report 0
    time.advance(2000);
    task->setTransferred(5000);
    // 4000 new bytes in 2 seconds. The active time below is the sum of both intervals, the one
    // that reported 0 included.
    QCOMPARE(task->computeSpeed(), 2000.0f);
    QCOMPARE(task->activeTime(), 4000.0);
    // Under a second: the clock stays, but the bytes are taken.
    time.advance(500);
    task->setTransferred(6000);
    // Only 500 ms have passed, so the earlier speed is returned again.
    QCOMPARE(task->computeSpeed(), 2000.0f);
    time.advance(1500);
    task->setTransferred(8000);
    // The interval is 500 + 1500 ms, as the clock was not moved by the short sample, but the bytes
    // count from 6000: 2000 in 2 seconds. Counting from 5000 would give 1500.
    QCOMPARE(task->computeSpeed(), 1000.0f);
    // A restarted attempt counts from a lower figure: no wrapped-around speed.
    time.advance(2000);
    task->setTransferred(100);
    // The count fell from 8000 to 100. It is an unsigned number, so a plain difference would
    // become huge.
    QCOMPARE(task->computeSpeed(), 0.0f);
    task->setStatus(Task::Paused);
    time.advance(2000);
    task->computeSpeed();
    // Four intervals of 2000 ms were counted while the task ran. The last 2000 ms passed while it
    // was paused and are not added.
    QCOMPARE(task->activeTime(), 8000.0);
}

void TestTaskRows::stallReportedOnce()
{
    SimulatedTime time;
    Task *task = addTask(QStringLiteral("st"), 1 << 20, false, Task::Running);
    task->setTransferred(5000);
    int stalls = 0;
    QList<qint64> at;
    for (qint64 t = 2; t <= 120; t += 2) {
        time.advance(2000);
        // Nine additions of 100, the last at 18 s, bring the count from 5000 to 5900, where it
        // stays.
        if (t < 20)
            task->addTransferred(100);
        // A result of -1 is the sign of a stall. It comes only from a check that finds no new
        // bytes since the check before it, not from every sample without progress.
        if (task->computeSpeed() == -1.0f) {
            ++stalls;
            at << t;
        }
    }
    // Checks run more than 30 s apart from the first sample (2, 34, 66, 98); bytes stop at 18 s.
    QCOMPARE(at, (QList<qint64>{66, 98}));
    // The check at 34 s still sees more bytes than the one at 2 s, so 66 s is the first to find
    // nothing new. The next one would fall at 130 s, after the loop has ended.
    QCOMPARE(stalls, 2);
    task->setTransferred(3);
    time.advance(40000);
    QVERIFY(task->computeSpeed() != -1.0f);
    time.advance(40000);
    QVERIFY(task->computeSpeed() != -1.0f); // ten bytes or fewer never count as a stall
}

void TestTaskRows::completion()
{
    // With this setting on, the active row is expected to vanish once the finished row exists,
    // while the task itself remains in the collection.
    Tools::instance()->settings()->setValue("Main/AutoCleanup", true);
    Task *task = addTask(QStringLiteral("done.iso"), 4096, false, Task::Running);
    task->setActiveTime(2000);
    QSignalSpy messages(Tasks::instance(), &Tasks::signalMessage);
    task->setStatus(Task::Done, true);
    task->handleTransferFinished();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().at(0).toString(), QStringLiteral("Download finished"));
    QCOMPARE(messages.first().at(1).toString(),
             QStringLiteral("File \"done.iso\" has been downloaded"));
    QVERIFY(task->completedAt().isValid());
    // The rows change only after control has returned to the event loop, so both checks poll for
    // up to five seconds. The finished row must be there before it is read below.
    QTRY_VERIFY_WITH_TIMEOUT(task->finishedRow(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!task->activeRow(), 5000);
    QCOMPARE(task->finishedRow()->treeWidget(), lists().at(Tasks::DownloadedList));
    QCOMPARE(task->finishedRow()->text(Task::SpeedColumn), Tools::formatSize(2048) + "/s");
    QVERIFY(Tasks::instance()->tasks().contains(task));
    QCOMPARE(finishedDownloadCount, 1);

    // Switching off the upload notice must silence only the message: the spy still holds the
    // single one from the download.
    Tools::instance()->settings()->setValue("Notify/Uploaded", false);
    Task *upload = addTask(QStringLiteral("u"), 1, true, Task::Running);
    upload->handleTransferFinished();
    QCOMPARE(messages.size(), 1);
}

void TestTaskRows::transferEvents_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<TransferEvent>("event");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("iconStatus");
    QTest::addColumn<bool>("finished");
    // The first failure is expected to wait 5 seconds before it reconnects. The duration is
    // formatted by the same function as in the program, so the text follows its format.
    const QString retry
            = QStringLiteral("Transfer error. Reconnect in ") + Tools::formatDuration(5);
    for (const bool upload : {true, false}) {
        const char *direction = upload ? "upload" : "download";
        const QString running
                = upload ? QStringLiteral("Uploading...") : QStringLiteral("Downloading...");
        QTest::addRow("%s: connect", direction)
                << upload << Connect << QStringLiteral("Connecting...") << int(Task::Connecting)
                << false;
        QTest::addRow("%s: transfer start", direction)
                << upload << TransferStart << running << int(Task::Running) << false;
        // Same text and icon as after the transfer start, because counted bytes alone do not touch
        // the row.
        QTest::addRow("%s: progress", direction)
                << upload << Progress << running << int(Task::Running) << false;
        QTest::addRow("%s: completion", direction)
                << upload << Completion
                << (upload ? QStringLiteral("Uploaded") : QStringLiteral("Downloaded"))
                << int(Task::Done) << true;
        QTest::addRow("%s: error", direction)
                << upload << Failure << retry << int(Task::Error) << false;
    }
}

// What each event of a transfer leaves in the active row: the status column's text and icon,
// and once finished the whole size, the average speed, nothing left and a full, finished bar.
void TestTaskRows::transferEvents()
{
    QFETCH(bool, upload);
    QFETCH(TransferEvent, event);
    QFETCH(QString, status);
    QFETCH(int, iconStatus);
    QFETCH(bool, finished);
    SimulatedTime time;
    Task *task = addTask(QStringLiteral("events.bin"), EventFileSize, upload, Task::Running);
    // Two seconds of transfer: on average half the file a second.
    task->setActiveTime(2000);

    // Plays the ordinary events up to the wanted one, relying on the order of the enum. For
    // TransferStart that is Connect and TransferStart; for Failure it is the first three and then,
    // below, Failure alone, so Completion is never passed through on the way.
    for (int step = Connect; step <= std::min<int>(event, Progress); ++step)
        bring(task, TransferEvent(step));
    if (event > Progress)
        bring(task, event);
    QCoreApplication::processEvents();

    const QTreeWidgetItem *row = task->activeRow();
    // AutoCleanup is not set here, so a finished task is expected to keep its active row, unlike
    // in completion().
    QVERIFY(row);
    QCOMPARE(row->text(Task::StatusColumn), status);
    // QIcon has no comparison operator; equal cache keys mean that the row holds the registered
    // icon itself.
    QCOMPARE(row->icon(Task::StatusColumn).cacheKey(),
             Tasks::instance()->statusIcon(iconStatus).cacheKey());
    QCOMPARE(row->text(Task::TransferredColumn), Tools::formatSize(finished ? EventFileSize : 0));
    QCOMPARE(row->text(Task::SpeedColumn),
             Tools::formatSize(finished ? EventFileSize / 2 : 0) + "/s");
    QCOMPARE(row->text(Task::RemainingColumn), finished ? Tools::formatSize(0) : QString());
    const auto bar = row->data(Task::ProgressColumn, Qt::DisplayRole).value<ItemProgressBar>();
    QCOMPARE(int(bar.percent), finished ? 100 : 0);
    QCOMPARE(bar.done, finished);
}

void TestTaskRows::shutdownRule_data()
{
    // A value of 0 waits for the queue to be empty, a higher one for that many finished uploads.
    // In firesAt, 0 means that the signal never comes; otherwise it is the number of the upload
    // whose end sends it.
    QTest::addColumn<int>("files");
    // Another task: its status (-1 for none), direction and whether it waits to retry.
    QTest::addColumn<int>("other");
    QTest::addColumn<bool>("otherUpload");
    QTest::addColumn<bool>("retrying");
    QTest::addColumn<bool>("bothArmed");
    QTest::addColumn<int>("firesAt");
    QTest::newRow("after the third upload") << 3 << -1 << true << false << false << 3;
    QTest::newRow("when the queue is empty") << 0 << -1 << true << false << false << 1;
    QTest::newRow("not while one is queued")
            << 0 << int(Task::Queued) << true << false << false << 0;
    QTest::newRow("not while one is starting")
            << 0 << int(Task::Starting) << true << false << false << 0;
    // This row and the next one differ only in the pending retry: a failed task holds the shutdown
    // back just as long as it is going to try again.
    QTest::newRow("not while one waits to retry")
            << 0 << int(Task::Error) << true << true << false << 0;
    QTest::newRow("when the other gave up") << 0 << int(Task::Error) << true << false << false << 1;
    QTest::newRow("when the other is paused")
            << 0 << int(Task::Paused) << true << false << false << 1;
    // With only the uploads armed, a running download does not matter. The two rows after it arm
    // both directions, and then a download that runs or awaits its slot blocks the shutdown.
    QTest::newRow("a download runs, uploads armed")
            << 0 << int(Task::Running) << false << false << false << 1;
    QTest::newRow("not while a download runs, both armed")
            << 0 << int(Task::Running) << false << false << true << 0;
    QTest::newRow("not while a download awaits its slot, both armed")
            << 0 << int(Task::Awaiting) << false << false << true << 0;
}

void TestTaskRows::shutdownRule()
{
    QFETCH(int, files);
    QFETCH(int, other);
    QFETCH(bool, otherUpload);
    QFETCH(bool, retrying);
    QFETCH(bool, bothArmed);
    QFETCH(int, firesAt);
    SimulatedTime time;
    QSettings *settings = Tools::instance()->settings();
    settings->setValue("Shutdown/UploadShutdownEnabled", true);
    settings->setValue("Shutdown/UploadShutdownFiles", files);
    settings->setValue("Shutdown/UploadShutdownAction", 3);
    settings->setValue("Shutdown/DownloadShutdownEnabled", bothArmed);
    if (other >= 0) {
        Task *task = addTask(QStringLiteral("other"), 1, otherUpload, other);
        // The started delay is what turns a task in the Error status into one that waits to retry.
        if (retrying)
            task->manager()->startDelay(30, Task::Error, QStringLiteral("Reconnect in %1"));
    }
    QSignalSpy shutdown(Tasks::instance(), &Tasks::signalShutdown);
    for (int i = 1; i <= 4; ++i) {
        Task *task = addTask(QStringLiteral("u%1").arg(i), 1, true, Task::Running);
        task->setStatus(Task::Done);
        task->handleTransferFinished();
        // The signal must come once and not repeat: with firesAt 3 the spy holds 0, 0, 1 and 1
        // signals after the four uploads.
        QCOMPARE(shutdown.size(), i >= firesAt && firesAt > 0 ? 1 : 0);
    }
    if (firesAt > 0) {
        QCOMPARE(shutdown.first().at(0).toInt(), 3);
        // Firing switches the rule off in the settings, so later uploads cannot trigger it again.
        // The stored action, 3, travels as the signal's argument.
        QVERIFY(!settings->value("Shutdown/UploadShutdownEnabled").toBool());
    }
    QCOMPARE(finishedUploadCount, 4);
}

void TestTaskRows::shutdownActionDefault_data()
{
    QTest::addColumn<bool>("upload");
    QTest::newRow("uploads") << true;
    QTest::newRow("downloads") << false;
}

// With no action stored the shutdown closes the program (1), whatever the dialog shows.
void TestTaskRows::shutdownActionDefault()
{
    QFETCH(bool, upload);
    // Completes the settings key: "Up" or "Down" followed by "loadShutdownEnabled". Only this key
    // is stored, so both the file count and the action fall back to their defaults.
    const QString word = upload ? QStringLiteral("Up") : QStringLiteral("Down");
    Tools::instance()->settings()->setValue("Shutdown/" + word + "loadShutdownEnabled", true);
    QSignalSpy shutdown(Tasks::instance(), &Tasks::signalShutdown);
    Task *task = addTask(QStringLiteral("last"), 1, upload, Task::Done);
    task->handleTransferFinished();
    QCOMPARE(shutdown.size(), 1);
    QCOMPARE(shutdown.first().at(0).toInt(), 1);
}

QTEST_MAIN(TestTaskRows)
#include "tst_taskrows.moc"
