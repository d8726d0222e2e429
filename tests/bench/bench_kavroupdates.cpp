/*
 * Writes a task file of queued downloads, builds a window that loads it, and times that window's
 * two update slots by calling them directly. The first tasks in the list are made active and fed
 * bytes by hand, so the figures include no network work. Each data row sets whether the window is
 * minimised first and which goal the average is compared with; the timings are printed, not
 * asserted.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QtTest>

#include "app/kavro.h"
#include "app/sizeupdates.h"
#include "app/speedupdates.h"
#include "benchmode.h"
#include "core/sessioninfo.h"
#include "core/task.h"
#include "core/tasks.h"
#include "core/tools.h"
#include "recordingdesktopservices.h"
#include "recordingkeepawake.h"
#include "recordingmessages.h"
#include "recordingtrayservices.h"
#include "sharedstate.h"
#include "taskfixtures.h"
#include "widgets/mylistwidget.h"
#include "windowfixtures.h"

namespace {
const int TaskCount = 10000;
const int RunningCount = 50;
const int Calls = quickBenchmarks() ? 20 : 200;
const double VisibleGoalMs = 5;
const double TrayGoalMs = 0.5;
} // namespace

// Prints what the two timer slots cost over 10,000 downloads of which 50 run, with the window
// shown and with it in the tray, where the rows are left alone.
class BenchKavroUpdates : public QObject
{
    Q_OBJECT

private slots:
    void updates_data();
    void updates();
};

void BenchKavroUpdates::updates_data()
{
    QTest::addColumn<bool>("inTray");
    QTest::newRow("window shown") << false;
    QTest::newRow("in the tray") << true;
}

void BenchKavroUpdates::updates()
{
    QFETCH(bool, inTray);
    // Declared before the window, so these recorders outlive it when the locals are destroyed in
    // reverse order.
    RecordingDesktopServices desktop;
    RecordingTrayServices tray;
    RecordingMessages messages;
    RecordingKeepAwake keepAwake;
    resetSharedState();
    QList<TaskFixtures::StoredTask> records;
    for (int i = 0; i < TaskCount; ++i) {
        TaskFixtures::StoredTask record;
        // The index in the name keeps the keys distinct; the size is 1 MiB for each.
        record.hashcode = TaskFixtures::keyText(QStringLiteral("file%1.bin").arg(i), 1 << 20);
        record.folder = QDir::tempPath();
        record.status = Task::Queued;
        records << record;
    }
    TaskFixtures::writeTaskFile(TaskFixtures::taskFile(4, records));
    const auto window = WindowFixtures::buildWindow(
            AccountFlag::Premium, RightsFlag::CanDownload | RightsFlag::CanUpload, nullptr);
    // With both timers stopped, the slots run only when the loop below invokes them.
    window->findChild<SpeedUpdates *>()->timer()->stop();
    window->findChild<SizeUpdates *>()->timer()->stop();
    const QList<Task *> tasks = Tasks::instance()->tasks();
    // Confirms that the whole file was loaded; a shorter list would make the figures meaningless.
    QCOMPARE(tasks.size(), TaskCount);
    for (int i = 0; i < RunningCount; ++i) {
        tasks.at(i)->setActive(true);
        tasks.at(i)->setTransferred(1000 + i);
    }
    if (inTray) {
        window->setWindowState(Qt::WindowMinimized);
        // The window's reaction to being minimised may need the event loop, so events run before
        // the check that it is hidden.
        QCoreApplication::processEvents();
        QVERIFY(window->isHidden());
    }
    const char *timerSlots[] = {"UpdateSizes", "UpdateSpeeds"};
    for (const char *slot : timerSlots) {
        QElapsedTimer timer;
        timer.start();
        for (int call = 0; call < Calls; ++call) {
            // New bytes before each call give the slot changed values to work on; this small cost
            // is part of the measured time.
            for (int i = 0; i < RunningCount; ++i)
                tasks.at(i)->addTransferred(4096);
            QMetaObject::invokeMethod(window.get(), slot);
        }
        // Nanoseconds to milliseconds, then per call: 200 calls taking 400,000,000 ns give 400 ms,
        // or 2 ms each.
        const double perCallMs = timer.nsecsElapsed() / 1e6 / Calls;
        const double goal = inTray ? TrayGoalMs : VisibleGoalMs;
        qInfo("%s, %d tasks of which %d run, %s: %.3f ms per call over %d calls (goal < %.1f ms: "
              "%s)",
              slot,
              TaskCount,
              RunningCount,
              inTray ? "in the tray" : "window shown",
              perCallMs,
              Calls,
              goal,
              goalText(perCallMs < goal));
    }
    resetSharedState();
}

QTEST_MAIN(BenchKavroUpdates)
#include "bench_kavroupdates.moc"
