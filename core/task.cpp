#include "core/task.h"

Task::Task(QObject *parent)
    : QObject(parent)
{
}

void Task::setStatus(Task::TaskStatus status)
{
    m_status = status;
}
