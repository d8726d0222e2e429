/*
 * Stores queued task records in a task file, builds the status bar fixture after it and averages
 * repeated update() calls. Shared state is reset first and the file is written before the fixture
 * exists, whose list must then show every record. The timing is reported against the goal but does
 * not fail the test.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QtTest>

#include "app/statusbarcontroller.h"
#include "core/sessioninfo.h"
#include "core/task.h"
#include "core/tasks.h"
#include "core/tools.h"
#include "benchmode.h"
#include "recordingdesktopservices.h"
#include "sharedstate.h"
#include "statusbarfixture.h"
#include "taskfixtures.h"
#include "widgets/mylistwidget.h"
#include "widgets/win7label.h"

namespace {
const int TaskCount = 10000;
const int Calls = quickBenchmarks() ? 20 : 200;
const double CallGoalMs = 5;
} // namespace

// Prints how long the 2 s tick's status-bar update takes on a shown list of 10,000 queued
// downloads, which the queue label walks under the list's and the collection's locks.
class BenchStatusBar : public QObject
{
    Q_OBJECT

private slots:
    void speedUpdate();
};

void BenchStatusBar::speedUpdate()
{
    RecordingDesktopServices desktop;
    resetSharedState();
    QList<TaskFixtures::StoredTask> records;
    for (int i = 0; i < TaskCount; ++i) {
        TaskFixtures::StoredTask record;
        record.hashcode = TaskFixtures::keyText(QStringLiteral("file%1.bin").arg(i), 1 << 20);
        record.folder = QDir::tempPath();
        record.status = Task::Queued;
        records << record;
    }
    TaskFixtures::writeTaskFile(TaskFixtures::taskFile(4, records));
    sessionRecord.accountFlags = AccountFlag::Premium;
    StatusBarFixture fixture(ActiveDownloadsPage);
    // Both checks guard the measurement: a short or hidden list would not be the case that the
    // printed figure describes.
    QCOMPARE(fixture.form().DownloadList->topLevelItemCount(), TaskCount);
    QVERIFY(fixture.form().DownloadList->isVisible());

    QElapsedTimer timer;
    timer.start();
    // Each call gets the same figures, so the average covers repeated updates with unchanged
    // input.
    for (int call = 0; call < Calls; ++call)
        fixture.bar().update(SpeedUpdate, 1 << 20, 1 << 30);
    const double perCallMs = timer.nsecsElapsed() / 1e6 / Calls;
    // Finding "10000" in the label shows that the update counted the whole queue; the text must
    // carry no digit grouping.
    QVERIFY(fixture.bar().labels().at(2)->text().contains(QString::number(TaskCount)));
    qInfo("UpdateStatusBar(SpeedUpdate), %d queued tasks shown: %.3f ms per call over %d calls "
          "(goal < %.0f ms: %s)",
          TaskCount,
          perCallMs,
          Calls,
          CallGoalMs,
          goalText(perCallMs < CallGoalMs));
}

QTEST_MAIN(BenchStatusBar)
#include "bench_statusbar.moc"
