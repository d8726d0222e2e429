#pragma once

#include <functional>

#include <QDateTime>
#include <QIcon>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

#include "core/task.h"

class MyListWidget;
class QDataStream;
class StreamReader;
class TaskPartsFile;
class QTreeWidgetItem;

// Transfers finished since shutdown after transfers was armed, per direction.
extern int finishedUploadCount;
extern int finishedDownloadCount;

// The collection of all tasks: the main window's four lists, the status icons, the running
// limits and the start-next rule, and the task file. GUI thread only.
class Tasks : public QObject
{
    Q_OBJECT

public:
    static constexpr quint8 FileVersion = 4;
    static constexpr int MaxRunningUploads = 5;
    static constexpr int MaxRunningDownloads = 3;
    static constexpr int MaxRunningFreeDownloads = 1;

    // The main window's four lists, in the order they are added.
    enum ListIndex { DownloadList = 0, DownloadedList = 1, UploadList = 2, UploadedList = 3 };

    static Tasks *instance();

    void addListWidget(MyListWidget *list);
    MyListWidget *listWidget(int index) const;
    void setStatusIcon(int status, const QIcon &icon);
    QIcon statusIcon(int status) const;

    QList<Task *> tasks() const { return m_tasks; }
    // The tasks of the collection that move data, in the order they began: the periodic
    // passes walk these few, not every task.
    QList<Task *> activeTasks() const { return m_activeTasks; }
    // Follows a task's activity; Task::setActive calls it.
    void updateActive(Task *task);
    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }
    void setSaveSuspended(bool suspended) { m_saveSuspended = suspended; }
    bool saveSuspended() const { return m_saveSuspended; }

    void requestShutdown(int action);
    void showMessage(const QString &title, const QString &text);

    int nextId() const;
    void addTask(Task *task);
    void removeTask(Task *task, bool keep);
    int countRunning(bool downloads, int serverId = -1) const;
    // How many tasks of a direction may run at once for the current account.
    static int runningLimit(bool upload);
    bool allFinished(bool downloads, bool bothDirections) const;
    static Task *taskFromItem(QTreeWidgetItem *item);

    void StartNext(bool upload, bool includePaused);
    void restartRunning();
    // Every task's status column in the current language.
    void retranslateRows();
    void Save(bool force);
    // The parent of every task read; the main window in the program.
    void Load(QObject *mainWindow);

    // Puts the unread task file at path aside as kept; false when it stays where it is.
    using FileKeeper = std::function<bool(const QString &path, const QString &kept)>;
    // Replaces the keeping, for tests: no permission stops root's copy; an empty one restores
    // the copy, or the rename of a file that cannot be read.
    static void setFileKeeper(const FileKeeper &keeper);

    // Records whose key text no longer parses: kept so that a later save writes them back.
    int keptRecordCount() const { return m_keptRecords.size(); }

signals:
    void signalShutdown(int action);
    // A task became active or stopped being so; its server's limits may now apply.
    void activeTasksChanged();
    void signalMessage(QString title, QString text);
    // Each write of the task file.
    void saved();

public slots:
    void FetchIcons();

private:
    struct Record
    {
        QString hashcode;
        bool upload = false;
        QString folder;
        qint32 status = 0;
        double activeTime = 0;
        QString password;
        QDateTime completedAt;
    };

    Tasks() = default;

    void dropTasksWithoutRows();
    void orderQueuedByRows();
    QByteArray fileContents(TaskPartsFile *parts) const;
    static void writeRecord(QDataStream &out, const Record &record);
    static Record recordOf(const Task *task);
    bool writeFiles();
    static bool writeFile(const QByteArray &contents);
    bool mayWriteFile() const;
    static int readVersion(StreamReader &in);
    // What the records of one load share: the blank rows, the rows that join each list
    // together at the end, in one insertion rather than one per row, the tasks read, whose
    // parts show once every claim on a file is known, whether a record held a value no task
    // has, and the running count of each direction, kept up as the load starts tasks rather
    // than counted again for each.
    struct LoadBatch
    {
        Task::RowTemplate blank;
        QList<QTreeWidgetItem *> rows[UploadedList + 1];
        QList<Task *> tasks;
        // The file beside the task file, and the place of the record being read.
        const TaskPartsFile *parts = nullptr;
        int place = 0;
        bool damaged = false;
        int runningDownloads = 0;
        int runningUploads = 0;
    };
    bool readTasks(const QByteArray &contents, const TaskPartsFile &parts, QObject *mainWindow);
    bool keepUnreadFile(const QString &path);
    static QString freeDamagedName(const QString &path);
    void readRecord(StreamReader &in, int version, QObject *parent, LoadBatch &batch);
    void releaseContestedFiles();
    void showKeptPart(Task *task);
    static double usableActiveTime(double ms);
    static quint64 keptBytes(Task &task, bool done);
    void restoreTask(Task *task, const Record &record, LoadBatch &batch);
    void restorePart(Task *task, int place, const Record &record, const LoadBatch &batch);
    bool restoreStatus(Task *task, int stored, LoadBatch &batch);
    // Whether the task joined the active ones.
    bool track(Task *task);
    void setListSorting(bool enabled);

    QList<Task *> m_tasks;
    QList<Task *> m_activeTasks;
    QMap<int, QIcon> m_statusIcons;
    QList<MyListWidget *> m_lists;
    // Guarded: a task may be removed before its icon is fetched.
    QMap<QString, QList<QPointer<Task>>> m_iconQueue;
    QObject *m_mainWindow = nullptr;
    QMutex m_mutex;
    bool m_saveSuspended = false;
    qint32 m_loadId = 1;
    QList<Record> m_keptRecords;
    // The task file on disk is one this process read whole, kept a copy of, or wrote.
    bool m_fileTaken = false;
};
