#pragma once

#include <functional>
#include <map>
#include <memory>

#include <QDateTime>
#include <QIcon>
#include <QMutex>
#include <QObject>
#include <QString>

#include "core/hashcode.h"
#include "core/taskpart.h"
#include "core/transfermanager.h"

class MyListWidget;
class MyListWidgetItem;
class QFile;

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

    enum PauseType { GracefulPause = 0, ImmediatePause = 1, ConnectionLost = 2 };
    Q_ENUM(PauseType)

    // The columns of a task's rows, the same in the active and the finished lists.
    enum Column {
        NameColumn = 0,
        SizeColumn = 1,
        TransferredColumn = 2,
        SpeedColumn = 3,
        ProgressColumn = 4,
        StatusColumn = 5,
        RemainingColumn = 6
    };

    // What Remove takes away: the active row only, the task with its clean-up on the server
    // and the disk, or both rows.
    enum RemoveKind { RemoveActiveRow = 0, RemoveTask = 1, RemoveBothRows = 2 };

    // What every new row shows alike, made once for a whole load: the shared texts, and blank
    // rows whose copies share their column set-up until a cell of theirs changes.
    struct RowTemplate
    {
        RowTemplate();
        ~RowTemplate();
        // The blank active row, its status column as setStatusText writes it for shownStatus.
        const MyListWidgetItem &activeRow(int shownStatus) const;
        QString zeroSize;
        QString zeroSpeed;
        QString unknown;
        QString dateFormat;
        std::unique_ptr<MyListWidgetItem> finishedRow;
        // By the status shown; made at the first row that shows it.
        mutable std::map<int, std::unique_ptr<MyListWidgetItem>> activeRows;
    };
    // No status shown in a new row's status column.
    static constexpr int NoStatus = -1;

    explicit Task(QObject *parent = nullptr);
    ~Task() override;

    qint32 id() const { return m_id; }
    void setId(qint32 id) { m_id = id; }
    quint8 tries() const { return m_tries; }
    void setTries(quint8 tries) { m_tries = tries; }
    Hashcode *hashcode() { return &m_hashcode; }
    const Hashcode *hashcode() const { return &m_hashcode; }
    MyListWidgetItem *activeRow() const { return m_activeRow; }
    MyListWidgetItem *finishedRow() const { return m_finishedRow; }
    int status() const { return m_status; }
    int savedStatus() const { return m_savedStatus; }
    void saveStatus() { m_savedStatus = m_status; }
    double activeTime() const { return m_activeTime; }
    void setActiveTime(double ms) { m_activeTime = ms; }
    QString folder() const { return m_folder; }
    void setFolder(const QString &folder) { m_folder = folder; }
    QString password() const { return m_password; }
    void setPassword(const QString &password) { m_password = password; }
    float speed() const { return m_speed; }
    QDateTime completedAt() const { return m_completedAt; }
    void setCompletedAt(const QDateTime &time) { m_completedAt = time; }
    quint64 transferred() const { return m_transferred; }
    void setTransferred(quint64 bytes) { m_transferred = bytes; }
    void addTransferred(quint64 bytes) { m_transferred += bytes; }
    bool isUpload() const { return m_upload; }
    void setUpload(bool upload) { m_upload = upload; }
    bool isActive() const { return m_active; }
    void setActive(bool active);
    TransferManager *manager() { return &m_manager; }
    const TransferManager *manager() const { return &m_manager; }
    // The name of the local file: a download is written under the sanitised name, so that a
    // key text cannot point a write, a move or a removal outside the folder.
    QString localFileName() const;
    QString localFilePath() const;
    // An upload's file is the one it sends; a download's is only its part, the file it created
    // or resumed into, never one that was there before it, that another task wrote since, or
    // that took the place of its part.
    bool ownsLocalFile();
    // Whether the file at the path is the download's part: as its writer left it, or, where
    // its identity differs, holding the part's bytes, when it is known by how it is now. A file
    // there that is not the part ends the claim; no file there, as on a drive unplugged, keeps
    // it.
    bool isOwnPart(const QString &path);
    const TaskPart &part() const { return m_part; }
    void setPart(const TaskPart &part) { m_part = part; }
    // The part, once the file at the path has been looked at.
    const TaskPart &checkedPart();
    // The task writes this part at its path now: no other task of that path owns it any more.
    // The task file is saved at once, so that the part outlives a crash.
    void claimLocalFile(const TaskPart &part);
    // Claims the file at the path as it is now.
    void claimLocalFile();
    // The part as its writer left it, read back through the handle that wrote it, unless the
    // task has given it up.
    void updatePart(const QFile &written);
    // Starting now, Start() on the next pass of the event loop.
    void scheduleStart();

    // The types that queued calls between the tasks, their rows and the providers carry.
    static void registerMetaTypes();
    // The text a status shows when its caller gives none; empty for those that keep the text.
    static QString defaultStatusText(int status);
    // The status whose icon a status shows.
    static int iconStatus(int status);
    // The tool tip holds the text whole, then the details, when given, that it leaves out; every
    // status text replaces it.
    void setStatusText(int status, QString text, const QString &details = QString());
    // The row PrepareRow makes, from the template given, for the caller to list; its status
    // column written as setStatusText would write it for shownStatus.
    MyListWidgetItem *makeRow(Task::RowType type,
                              const QIcon &icon,
                              const RowTemplate &blank,
                              int shownStatus = NoStatus);
    // Shows the finished transfer in the active row: a full bar and the finished text.
    void markRowDone();
    // Writes the status column again in the current language.
    void retranslateStatus();

    // Bytes per second since the last sample; exactly -1 reports a stall.
    float computeSpeed();
    // Writes a speed sample and what remains, with the time left at the average over the
    // active time, into the active row; returns the bytes that remain.
    qint64 showSpeed(float speed);
    // Writes the transferred size and the progress into the active row.
    void showProgress();
    // Ends a sample at `now`: the time since the last one counts as active while the task runs.
    void creditActiveTime(double now);
    QString averageSpeedText() const;
    void handleTransferFinished();

public slots:
    void Start();
    void Pause(PauseType type);
    void Pause() { Pause(GracefulPause); }
    void Queue();
    void ChangeDownloadFolder(QString dir);
    void ChangeDownloadFolderError();
    void Remove(int type, bool fromDisk);
    void Remove(int type) { Remove(type, false); }
    void Remove() { Remove(RemoveTask, false); }
    void DeleteWholeRow(Task::RowType type, bool removeFromList);
    void PrepareRow(MyListWidget *table, Task::RowType type, QIcon icon, bool sorting);
    void PrepareRow(MyListWidget *table, Task::RowType type, QIcon icon)
    {
        PrepareRow(table, type, icon, true);
    }
    void PrepareRow(MyListWidget *table, Task::RowType type)
    {
        PrepareRow(table, type, QIcon(), true);
    }
    void addTries();
    void handleThreadRestartRequest();
    void setStatus(Task::TaskStatus status, bool setTableAlso = false);

private:
    void whenStopped(std::function<void()> handler);
    void startOnNextPass();
    void setStatusColumn(const QString &text);
    QString statusColumn();
    void clearSpeed();
    void finishGracefulPause();
    void finishQueue();
    void finishFolderChange(const QString &dir, const QString &shownText);
    void setFolderWithoutFile(const QString &dir);
    void showFolder();
    void removeTaskWorker(bool fromDisk);
    void deleteUnfinishedUpload();
    MyListWidgetItem *newRow(Task::RowType type,
                             const QIcon &icon,
                             const RowTemplate &blank,
                             int shownStatus);
    void fillFinishedRow(MyListWidgetItem *item, const RowTemplate &blank);
    static void writeStatusColumn(MyListWidgetItem *row,
                                  int status,
                                  QString text,
                                  const QString &details = QString());
    void noteStatusText(int status, const QString &text);
    void checkShutdownRule();
    static void deleteRow(MyListWidgetItem *&row);

    qint32 m_id = 0;
    quint8 m_tries = 0;
    Hashcode m_hashcode;
    MyListWidgetItem *m_activeRow = nullptr;
    MyListWidgetItem *m_finishedRow = nullptr;
    int m_status = Queued;
    int m_savedStatus = Queued;
    // The status whose own text the status column shows; -1 for a text its writer gave.
    int m_shownTextStatus = -1;
    double m_activeTime = 0;
    QString m_folder;
    QString m_password;
    TransferManager m_manager{this};
    double m_lastSampleTime = 0;
    double m_lastStallCheckTime = 0;
    float m_speed = 0;
    QDateTime m_completedAt;
    quint64 m_transferred = 0;
    quint64 m_transferredAtStallCheck = 0;
    quint64 m_transferredAtLastSample = 0;
    bool m_upload = false;
    bool m_active = false;
    TaskPart m_part;
    QMutex m_mutex;
    QMetaObject::Connection m_stopHandler;
};
