#include <algorithm>
#include <functional>

#include <sys/resource.h>

#include <QElapsedTimer>
#include <QtTest>

#include "core/fileserverentry.h"
#include "core/fileserverlist.h"
#include "core/ratecontroller.h"
#include "core/task.h"
#include "core/tasks.h"
#include "benchmode.h"
#include "taskfixtures.h"

using namespace TaskFixtures;

namespace {
const int TaskCount = 10000;
// Every RunningEvery-th task is stored running, uploads and downloads in turn: 304 of them.
const int RunningEvery = 33;
const int Passes = quickBenchmarks() ? 5 : 40;
const qint64 PassGoalUs = 5000;

struct Totals
{
    float downSpeed = 0;
    float upSpeed = 0;
    qint64 downRemaining = 0;
    qint64 upRemaining = 0;
    int downLimit = 0;
    int upLimit = 0;
};

int tighterLimit(int limit, int other)
{
    return other > 0 && (limit == 0 || limit > other) ? other : limit;
}

// One task's part of the main window's 2 s tick: its speed sample, the limits it brings to the
// rate controller and its row.
void sampleTask(Task *task, Totals &totals)
{
    const float speed = task->computeSpeed();
    const FileServerEntry *entry = task->hashcode()->server();
    FileServerList *servers = FileServerList::instance();
    RateController *controller = RateController::instance();
    if (task->isUpload()) {
        totals.upSpeed += speed;
        totals.upLimit = tighterLimit(tighterLimit(totals.upLimit, entry ? entry->uploadLimit : 0),
                                      servers->accountUploadLimit());
        if (controller)
            controller->setUploadLimit(totals.upLimit << 10);
        totals.upRemaining += task->showSpeed(speed);
    } else {
        totals.downSpeed += speed;
        totals.downLimit
                = tighterLimit(tighterLimit(totals.downLimit, entry ? entry->downloadLimit : 0),
                               servers->accountDownloadLimit());
        if (controller)
            controller->setDownloadLimit(totals.downLimit << 10);
        totals.downRemaining += task->showSpeed(speed);
    }
}

// The process's CPU time in microseconds and its minor page faults so far: on a busy machine
// the wall time of one load says little alone.
struct Usage
{
    qint64 cpuUs = 0;
    long faults = 0;
};

Usage usageNow()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto us = [](const timeval &t) { return qint64(t.tv_sec) * 1000000 + t.tv_usec; };
    return {us(usage.ru_utime) + us(usage.ru_stime), usage.ru_minflt};
}

qint64 timedPass(const std::function<void(Task *)> &perTask)
{
    QElapsedTimer timer;
    timer.start();
    // A copy of the active tasks, as the main window takes it.
    const QList<Task *> tasks = Tasks::instance()->activeTasks();
    for (Task *task : tasks)
        perTask(task);
    return timer.nsecsElapsed() / 1000;
}

struct PassTimes
{
    qint64 medianUs = 0;
    qint64 maxUs = 0;
};

// Every pass moves each running task on by one 16 KiB run first, so that each sample counts.
PassTimes timePasses(const std::function<void(Task *)> &perTask)
{
    QVector<qint64> times;
    for (int pass = 0; pass < Passes; ++pass) {
        for (Task *task : Tasks::instance()->activeTasks())
            task->addTransferred(16384);
        times << timedPass(perTask);
    }
    std::sort(times.begin(), times.end());
    return {times.at(times.size() / 2), times.last()};
}
} // namespace

// Prints how long the task file takes for 10,000 tasks, and the main window's periodic passes
// over them with a few hundred transfers running in both directions.
class BenchTasks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loadAndSave();
    void periodicPasses();
};

void BenchTasks::initTestCase()
{
    registerLists();
    FileServerList::instance()->load(serverBlob());
    QList<StoredTask> records;
    for (int i = 0; i < TaskCount; ++i) {
        StoredTask r;
        r.hashcode = keyText(QStringLiteral("file%1.bin").arg(i), 1 << 20);
        r.folder = QStringLiteral("/data");
        r.status = i % RunningEvery == 0 ? Task::Running : Task::Queued;
        r.upload = (i / RunningEvery) % 2 == 1;
        r.activeTime = 1500;
        records << r;
    }
    writeTaskFile(taskFile(4, records));
}

void BenchTasks::loadAndSave()
{
    const Usage before = usageNow();
    QElapsedTimer timer;
    timer.start();
    Tasks::instance()->Load(owner());
    const qint64 loadMs = timer.elapsed();
    const Usage after = usageNow();
    QCOMPARE(Tasks::instance()->tasks().size(), TaskCount);

    timer.restart();
    Tasks::instance()->Save(false);
    const qint64 saveMs = timer.elapsed();
    qInfo("%d tasks: load %lld ms (goal < 200 ms: %s; CPU %lld ms, %ld page faults), save %lld ms",
          TaskCount,
          loadMs,
          goalText(loadMs < 200),
          (after.cpuUs - before.cpuUs) / 1000,
          after.faults - before.faults,
          saveMs);
}

// The load starts only as many as the running limits allow; the transfers that would follow
// are stood in for by marking every stored-running task active and running.
void BenchTasks::periodicPasses()
{
    // Run alone, it loads the file itself.
    if (Tasks::instance()->tasks().isEmpty())
        Tasks::instance()->Load(owner());
    const QList<Task *> tasks = Tasks::instance()->tasks();
    QCOMPARE(tasks.size(), TaskCount);
    int running = 0;
    for (int i = 0; i < tasks.size(); i += RunningEvery) {
        tasks.at(i)->setActive(true);
        tasks.at(i)->setStatus(Task::Running, true);
        ++running;
    }

    Totals totals;
    const PassTimes speeds = timePasses([&totals](Task *task) { sampleTask(task, totals); });
    const PassTimes sizes = timePasses([](Task *task) { task->showProgress(); });
    qInfo("%d of %d tasks running: 2 s speed pass median %lld us, max %lld us (goal < %lld us: "
          "%s); 100 ms size pass median %lld us, max %lld us",
          running,
          TaskCount,
          speeds.medianUs,
          speeds.maxUs,
          PassGoalUs,
          goalText(speeds.medianUs < PassGoalUs),
          sizes.medianUs,
          sizes.maxUs);
}

QTEST_MAIN(BenchTasks)
#include "bench_tasks.moc"
