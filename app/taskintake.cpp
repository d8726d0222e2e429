/*
 * Puts a new task into the collection, then sets it going; registerTask must run first, because
 * startOrQueue saves.
 */
#include "app/taskintake.h"

#include <QIcon>

#include "core/task.h"
#include "core/tasks.h"

void TaskIntake::registerTask(Task *task, MyListWidget *list, const QIcon &icon)
{
    Tasks *tasks = Tasks::instance();
    const bool suspended = tasks->saveSuspended();
    tasks->setSaveSuspended(true);
    tasks->addTask(task);
    task->PrepareRow(list, Task::ActiveRow, icon, false);
    // Puts back the state found, so a caller's batch stays suspended.
    tasks->setSaveSuspended(suspended);
}

void TaskIntake::startOrQueue(Task *task, bool queue)
{
    if (queue)
        task->setStatus(Task::Queued, true);
    else
        task->scheduleStart();
    task->setTransferred(0);
    Tasks::instance()->Save(false);
}
