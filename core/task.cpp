#include "core/task.h"

#include <QMutexLocker>

#include "widgets/mylistwidgetitem.h"

Task::Task(QObject *parent)
    : QObject(parent)
{
    m_hashcode.setParent(this);
}

QString Task::defaultStatusText(int status)
{
    switch (status) {
    case Connecting:
        return tr("Connecting...");
    case Uploading:
        return tr("Uploading...");
    case Downloading:
        return tr("Downloading...");
    case Queueing:
        return tr("Queueing...");
    case Deleting:
        return tr("Deleting...");
    case Queued:
        return tr("Queued");
    case Done:
        return tr("Done");
    case Paused:
        return tr("Paused");
    default:
        return QString();
    }
}

int Task::iconStatus(int status)
{
    switch (status) {
    case Uploading:
    case Downloading:
        return Running;
    case Queued:
    case Awaiting:
        return Queueing;
    default:
        return status;
    }
}

void Task::setStatusText(int status, QString text)
{
    QMutexLocker locker(&m_mutex);
    if (!m_activeRow || !m_activeRow->treeWidget())
        return;
    if (text.isEmpty())
        text = defaultStatusText(status);
    if (!text.isEmpty())
        m_activeRow->setText(StatusColumn, text);
}

void Task::addTries()
{
    ++m_tries;
}

void Task::setStatus(Task::TaskStatus status, bool setTableAlso)
{
    m_status = status;
    if (setTableAlso)
        setStatusText(status, QString());
}
