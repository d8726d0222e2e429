/*
 * Runs jobs one after another on a single background thread. start() queues a job, whose result is
 * then posted to the application object, so done runs from the GUI thread's event loop.
 * waitForDone() waits for the jobs, not for those posted results.
 */
#include "dialogs/schedulerjobs.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include "crash/crashhandler.h"

namespace {

class OneThreadPool : public QThreadPool
{
public:
    // With a second thread, two jobs could overlap and finish out of order.
    OneThreadPool() { setMaxThreadCount(1); }
};

OneThreadPool &pool()
{
    static OneThreadPool pool;
    return pool;
}

} // namespace

void SchedulerJobs::start(std::function<bool()> job,
                          QObject *receiver,
                          std::function<void(bool)> done)
{
    const QPointer<QObject> target(receiver);
    pool().start([job, target, done] {
        CrashHandler::prepareThread();
        const bool result = job();
        // Whether the receiver still exists is asked on the GUI thread, where it is deleted.
        QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [target, done, result] {
                    if (target)
                        done(result);
                },
                Qt::QueuedConnection);
    });
}

void SchedulerJobs::waitForDone()
{
    pool().waitForDone();
}
