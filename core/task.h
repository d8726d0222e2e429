#pragma once

#include <QObject>

// One upload or download: its file key, folder, status, counters and the rows that show it.
class Task : public QObject
{
    Q_OBJECT

public:
    // Values 0 to 4 only choose a status text and icon; they are never stored as the status.
    enum TaskStatus {
        Connecting = 0,
        Uploading = 1,
        Downloading = 2,
        Queueing = 3,
        Deleting = 4,
        Running = 5,
        Queued = 6,
        Done = 7,
        Paused = 8,
        Error = 9,
        Failed = 10,
        Starting = 11,
        Awaiting = 12,
        Removed = 13
    };
    Q_ENUM(TaskStatus)

    enum RowType { ActiveRow = 0, FinishedRow = 1, BothRows = 2 };
    Q_ENUM(RowType)

    explicit Task(QObject *parent = nullptr);

    int status() const { return m_status; }

public slots:
    void setStatus(Task::TaskStatus status);

private:
    int m_status = Queued;
};
