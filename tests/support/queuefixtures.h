#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include "transferfixtures.h"

class PeerProcess;
class Task;

// Queues of real tasks against the fake service: its start with one file server (id 11), a
// login, tasks registered as the intake registers them, and the service's event lines.
namespace QueueFixtures {

using TransferFixtures::logIn;
using TransferFixtures::newKey;
using TransferFixtures::pattern;
using TransferFixtures::readFile;
using TransferFixtures::writeFile;

// Starts the service, points the settings at it and registers the lists for the tasks' rows.
bool startService(PeerProcess &peer, const QStringList &extra = {});

// Registered as the intake does: saving suspended, the task and its active row, then a save.
// It starts at once when nothing of its direction runs and start is true, else it waits in the
// queue.
Task *addTask(const QString &key, bool upload, const QString &folder, bool start = true);
// Uploads of new files from one folder and their downloads into another, with the contents
// remembered for the check.
class TransferFiles
{
public:
    Task *addUpload(const QString &name, qint64 size);
    Task *addDownload(const Task *upload);
    // The downloaded file has the contents that were uploaded under its key.
    bool matches(const Task *download) const;

private:
    QTemporaryDir m_sources;
    QTemporaryDir m_targets;
    QHash<QString, QByteArray> m_contents;
};

// Waits until every task is Done; false after timeoutMs.
bool waitAllDone(const QList<Task *> &tasks, int timeoutMs);
// Removes every task and lets the deferred deletions run.
void clearTasks();

// The value of key=value in an event line of the service, decoded.
QString field(const QString &line, const QString &key);
// The service's event lines after the first `from`, of those starting with one of prefixes.
QStringList linesSince(const PeerProcess &peer, int from, const QStringList &prefixes);

// The most tasks of each direction seen running while it watched.
class RunningWatch
{
public:
    RunningWatch();

    int maxDownloads() const { return m_maxDownloads; }
    int maxUploads() const { return m_maxUploads; }

private:
    void sample();

    QTimer m_timer;
    int m_maxDownloads = 0;
    int m_maxUploads = 0;
};

// The text of a task's status column, empty without an active row.
QString statusColumn(const Task *task);

// Every status column text a task shows while it is watched, in order.
class TextWatch
{
public:
    explicit TextWatch(const Task *task);

    QStringList texts() const { return m_texts; }

private:
    QTimer m_timer;
    QStringList m_texts;
};

} // namespace QueueFixtures
