/*
 * Builds upload and download tasks with rows, starts or queues them, and reads back what they did.
 * startService has to come before addTask, which takes its row's list from the ones registered
 * there. TransferFiles remembers each upload's bytes under its key, so that a download made from
 * the same key can be compared later. The two watches sample on a timer, and so see something only
 * while an event loop runs.
 */
#include "queuefixtures.h"

#include <QCoreApplication>
#include <QUrl>
#include <QtTest>

#include "core/hashcode.h"
#include "core/task.h"
#include "core/tasks.h"
#include "peerprocess.h"
#include "taskfixtures.h"
#include "widgets/mylistwidgetitem.h"

namespace QueueFixtures {

bool startService(PeerProcess &peer, const QStringList &extra)
{
    if (!TransferFixtures::startService(peer, extra))
        return false;
    // Reached only when the service has started, so a failed start registers no lists.
    TaskFixtures::registerLists();
    return true;
}

Task *addTask(const QString &key, bool upload, const QString &folder, bool start)
{
    Tasks *tasks = Tasks::instance();
    auto *task = new Task(TaskFixtures::owner());
    task->hashcode()->parse(key);
    task->setUpload(upload);
    task->setFolder(folder);
    tasks->setSaveSuspended(true);
    tasks->addTask(task);
    task->PrepareRow(TaskFixtures::lists().at(upload ? Tasks::UploadList : Tasks::DownloadList),
                     Task::ActiveRow);
    // countRunning takes true for downloads, hence the negation: an upload asks for
    // countRunning(false).
    if (start && tasks->countRunning(!upload) == 0) {
        task->setStatus(Task::Starting);
        // Start runs from the event loop, after the save below and after the caller has its
        // pointer. With the task as context, the call is dropped if the task is deleted first.
        QTimer::singleShot(0, task, SLOT(Start()));
    } else {
        task->setStatus(Task::Queued, true);
    }
    tasks->setSaveSuspended(false);
    tasks->Save(false);
    return task;
}

Task *TransferFiles::addUpload(const QString &name, qint64 size)
{
    // The count of remembered uploads goes in as the second argument: 0 for the first file, 1 for
    // the next.
    const QByteArray data = pattern(size, m_contents.size());
    if (!writeFile(m_sources.filePath(name), data))
        return nullptr;
    const QString key = newKey(name, size);
    m_contents.insert(key, data);
    return addTask(key, true, m_sources.path());
}

Task *TransferFiles::addDownload(const Task *upload)
{
    return addTask(upload->hashcode()->toString(), false, m_targets.path());
}

bool TransferFiles::matches(const Task *download) const
{
    const QString path = m_targets.filePath(download->hashcode()->fileName());
    return readFile(path) == m_contents.value(download->hashcode()->toString());
}

bool waitAllDone(const QList<Task *> &tasks, int timeoutMs)
{
    // qWaitFor keeps processing events between checks, which lets the tasks go on. An empty list
    // counts as done at once.
    return QTest::qWaitFor(
            [&tasks] {
                return std::all_of(tasks.begin(), tasks.end(), [](const Task *t) {
                    return t->status() == Task::Done;
                });
            },
            timeoutMs);
}

void clearTasks()
{
    TaskFixtures::clearTasks();
    // Deferred deletions wait for control to return to the event loop, and processEvents alone
    // does not run them, so they are sent here explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString field(const QString &line, const QString &key)
{
    for (const QString &part : line.split(QLatin1Char(' '))) {
        // Decoding comes after the split, so an encoded space stays inside its value: "name=a%20b"
        // gives "a b".
        if (part.startsWith(key + QLatin1Char('=')))
            return QUrl::fromPercentEncoding(part.mid(key.size() + 1).toLatin1());
    }
    return QString();
}

QStringList linesSince(const PeerProcess &peer, int from, const QStringList &prefixes)
{
    QStringList found;
    const QStringList lines = peer.lines();
    for (int i = from; i < lines.size(); ++i) {
        for (const QString &prefix : prefixes) {
            if (lines[i].startsWith(prefix)) {
                found.append(lines[i]);
                // A line that matches several prefixes is added once.
                break;
            }
        }
    }
    return found;
}

RunningWatch::RunningWatch()
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] { sample(); });
    m_timer.start(5);
}

void RunningWatch::sample()
{
    const Tasks *tasks = Tasks::instance();
    m_maxDownloads = qMax(m_maxDownloads, tasks->countRunning(true));
    m_maxUploads = qMax(m_maxUploads, tasks->countRunning(false));
}

QString statusColumn(const Task *task)
{
    return task->activeRow() ? task->activeRow()->text(Task::StatusColumn) : QString();
}

TextWatch::TextWatch(const Task *task)
{
    QObject::connect(&m_timer, &QTimer::timeout, [this, task] {
        const QString text = statusColumn(task);
        // Only a change is stored: samples A, A, B, A give A, B, A. The task must outlive the
        // watch, since the timer reads it through a plain pointer.
        if (m_texts.isEmpty() || m_texts.last() != text)
            m_texts.append(text);
    });
    m_timer.start(5);
}

} // namespace QueueFixtures
