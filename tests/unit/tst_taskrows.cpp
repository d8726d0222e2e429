#include <QSignalSpy>
#include <QtTest>

#include "core/task.h"
#include "core/tasks.h"
#include "core/tools.h"
#include "sharedstate.h"
#include "simulatedtime.h"
#include "taskfixtures.h"
#include "widgets/mylistwidget.h"
#include "widgets/mylistwidgetitem.h"

using namespace TaskFixtures;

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
    void shutdownRule_data();
    void shutdownRule();
};

void TestTaskRows::initTestCase()
{
    registerLists();
}

void TestTaskRows::init()
{
    resetSharedState();
    Tools::instance()->settings()->clear();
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
    QCOMPARE(Tasks::taskFromItem(const_cast<QTreeWidgetItem *>(active)), task);
    QCOMPARE(active->data(Task::RemainingColumn, ItemTypeRole).value<MyListWidgetItem::ItemType>(),
             MyListWidgetItem::SizeWithTime);

    task->PrepareRow(lists().at(Tasks::UploadedList), Task::FinishedRow);
    QTreeWidgetItem *finished = task->finishedRow();
    QCOMPARE(finished->text(Task::TransferredColumn), QStringLiteral("---"));
    QCOMPARE(finished->text(Task::SpeedColumn), QStringLiteral("---"));
    QCOMPARE(finished->text(Task::ProgressColumn), QStringLiteral("---"));
    QCOMPARE(finished->text(Task::StatusColumn), task->hashcode()->toString());

    task->DeleteWholeRow(Task::FinishedRow, false);
    QCOMPARE(lists().at(Tasks::UploadedList)->topLevelItemCount(), 0);
    task->setActiveTime(4000);
    task->setCompletedAt(QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6)));
    task->setUpload(false);
    task->PrepareRow(lists().at(Tasks::DownloadedList), Task::FinishedRow);
    finished = task->finishedRow();
    QCOMPARE(finished->text(Task::TransferredColumn), Tools::formatDuration(4));
    QCOMPARE(finished->text(Task::SpeedColumn), Tools::formatSize(512) + "/s");
    QCOMPARE(finished->text(Task::ProgressColumn), QStringLiteral("2024-02-03 04:05:06"));
    QCOMPARE(finished->data(Task::ProgressColumn, TaskRole).toDateTime(), task->completedAt());
    QCOMPARE(finished->text(Task::StatusColumn), task->folder());
}

void TestTaskRows::speedSamples()
{
    SimulatedTime time;
    Task *task = addTask(QStringLiteral("s"), 1 << 20, false, Task::Running);
    task->computeSpeed();
    time.advance(2000);
    task->setTransferred(1000);
    QCOMPARE(task->computeSpeed(), 0.0f); // the first counted bytes report 0
    time.advance(2000);
    task->setTransferred(5000);
    QCOMPARE(task->computeSpeed(), 2000.0f);
    QCOMPARE(task->activeTime(), 4000.0);
    // Under a second: the clock stays, but the bytes are taken.
    time.advance(500);
    task->setTransferred(6000);
    QCOMPARE(task->computeSpeed(), 2000.0f);
    time.advance(1500);
    task->setTransferred(8000);
    QCOMPARE(task->computeSpeed(), 1000.0f);
    // A restarted attempt counts from a lower figure: no wrapped-around speed.
    time.advance(2000);
    task->setTransferred(100);
    QCOMPARE(task->computeSpeed(), 0.0f);
    task->setStatus(Task::Paused);
    time.advance(2000);
    task->computeSpeed();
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
        if (t < 20)
            task->addTransferred(100);
        if (task->computeSpeed() == -1.0f) {
            ++stalls;
            at << t;
        }
    }
    // Checks run more than 30 s apart from the first sample (2, 34, 66, 98); bytes stop at 18 s.
    QCOMPARE(at, (QList<qint64>{66, 98}));
    QCOMPARE(stalls, 2);
    task->setTransferred(3);
    time.advance(40000);
    QVERIFY(task->computeSpeed() != -1.0f);
    time.advance(40000);
    QVERIFY(task->computeSpeed() != -1.0f); // ten bytes or fewer never count as a stall
}

void TestTaskRows::completion()
{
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
    QTRY_VERIFY_WITH_TIMEOUT(task->finishedRow(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!task->activeRow(), 5000);
    QCOMPARE(task->finishedRow()->treeWidget(), lists().at(Tasks::DownloadedList));
    QCOMPARE(task->finishedRow()->text(Task::SpeedColumn), Tools::formatSize(2048) + "/s");
    QVERIFY(Tasks::instance()->tasks().contains(task));
    QCOMPARE(finishedDownloadCount, 1);

    Tools::instance()->settings()->setValue("Notify/Uploaded", false);
    Task *upload = addTask(QStringLiteral("u"), 1, true, Task::Running);
    upload->handleTransferFinished();
    QCOMPARE(messages.size(), 1);
}

void TestTaskRows::shutdownRule_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<bool>("otherQueued");
    QTest::addColumn<int>("firesAt");
    QTest::newRow("after the third upload") << 3 << false << 3;
    QTest::newRow("when the queue is empty") << 0 << false << 1;
    QTest::newRow("not while one is queued") << 0 << true << 0;
}

void TestTaskRows::shutdownRule()
{
    QFETCH(int, files);
    QFETCH(bool, otherQueued);
    QFETCH(int, firesAt);
    QSettings *settings = Tools::instance()->settings();
    settings->setValue("Shutdown/UploadShutdownEnabled", true);
    settings->setValue("Shutdown/UploadShutdownFiles", files);
    settings->setValue("Shutdown/UploadShutdownAction", 3);
    if (otherQueued)
        addTask(QStringLiteral("waiting"), 1, true, Task::Queued);
    QSignalSpy shutdown(Tasks::instance(), &Tasks::signalShutdown);
    for (int i = 1; i <= 4; ++i) {
        Task *task = addTask(QStringLiteral("u%1").arg(i), 1, true, Task::Running);
        task->setStatus(Task::Done);
        task->handleTransferFinished();
        QCOMPARE(shutdown.size(), i >= firesAt && firesAt > 0 ? 1 : 0);
    }
    if (firesAt > 0) {
        QCOMPARE(shutdown.first().at(0).toInt(), 3);
        QVERIFY(!settings->value("Shutdown/UploadShutdownEnabled").toBool());
    }
    QCOMPARE(finishedUploadCount, 4);
}

QTEST_MAIN(TestTaskRows)
#include "tst_taskrows.moc"
