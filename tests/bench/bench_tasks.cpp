#include <QElapsedTimer>
#include <QtTest>

#include "core/fileserverlist.h"
#include "core/task.h"
#include "core/tasks.h"
#include "benchmode.h"
#include "taskfixtures.h"

using namespace TaskFixtures;

// Prints how long the task file takes for 10,000 tasks, and one pass of the per-task speed
// sampling over them.
class BenchTasks : public QObject
{
    Q_OBJECT

private slots:
    void taskFileAndSampling();
};

void BenchTasks::taskFileAndSampling()
{
    registerLists();
    FileServerList::instance()->load(serverBlob());
    QList<StoredTask> records;
    for (int i = 0; i < 10000; ++i) {
        StoredTask r;
        r.hashcode = keyText(QStringLiteral("file%1.bin").arg(i), 1 << 20);
        r.folder = QStringLiteral("/data");
        r.status = i < 50 ? 5 : 6;
        records << r;
    }
    writeTaskFile(taskFile(4, records));

    QElapsedTimer timer;
    timer.start();
    Tasks::instance()->Load(owner());
    const qint64 loadMs = timer.elapsed();
    QCOMPARE(Tasks::instance()->tasks().size(), 10000);

    timer.restart();
    Tasks::instance()->Save(false);
    const qint64 saveMs = timer.elapsed();

    const QList<Task *> tasks = Tasks::instance()->tasks();
    timer.restart();
    for (Task *task : tasks) {
        if (task->status() == Task::Running || task->status() == Task::Starting) {
            task->addTransferred(16384);
            task->computeSpeed();
        }
    }
    const qint64 passUs = timer.nsecsElapsed() / 1000;
    qInfo("10000 tasks: load %lld ms (goal < 200 ms: %s), save %lld ms, speed pass %lld us",
          loadMs,
          goalText(loadMs < 200),
          saveMs,
          passUs);
}

QTEST_MAIN(BenchTasks)
#include "bench_tasks.moc"
