/*
 * Takes one upload or download through its statuses and keeps its rows in the active and finished
 * lists in step with them. Start hands the transfer to m_manager. A graceful pause, a queueing, a
 * folder move or a task removal first interrupts the manager, then leaves the rest to a handler
 * that whenStopped runs after the stop. Samples go through computeSpeed, showSpeed and
 * showProgress, and handleTransferFinished queues the finished row and applies the notification,
 * shutdown and clean-up settings. Work that must not run inside the current call is posted to the
 * event loop, where a changed status can call a pending start off.
 */
#include "core/task.h"

#include <limits>

#include <QFile>
#include <QMetaObject>
#include <QMutexLocker>
#include <QTimer>

#include "core/abstractprovider.h"
#include "core/appflags.h"
#include "core/constants.h"
#include "core/fileidentity.h"
#include "core/fileserverentry.h"
#include "core/settingskeys.h"
#include "core/shutdownaction.h"
#include "core/tasks.h"
#include "core/timesource.h"
#include "core/tools.h"
#include "core/vexoprovider.h"
#include "platform/desktopservices.h"
#include "platform/messages.h"
#include "widgets/itemprogressbar.h"
#include "widgets/mylistwidget.h"
#include "widgets/mylistwidgetitem.h"

namespace {

// A stall is looked for once more than this many seconds have gone by since the last look.
constexpr double StallCheckSeconds = 30;
constexpr quint64 StallMinimumBytes = 10;
// A gap between samples of this length or longer adds nothing to the active time.
constexpr double LongestSampleSeconds = 3600;
constexpr int ConnectionLostSeconds = 60;
// The deletion of an unfinished upload: its mode and value.
constexpr qint8 UnfinishedUploadDeleteMode = 2;
constexpr qint64 UnfinishedUploadDeleteValue = 0;

QString speedText(qint64 bytesPerSecond)
{
    return Tools::formatSize(bytesPerSecond) + Task::tr("/s");
}

} // namespace

Task::Task(QObject *parent)
    : QObject(parent)
{
    m_hashcode.setParent(this);
    // The request goes through the event loop, so the manager is not started again from inside its
    // own signal.
    connect(&m_manager, &TransferManager::restart, this, &Task::handleThreadRestartRequest);
}

// While the application closes the list widgets are torn down with their rows.
Task::~Task()
{
    if (closingApplication)
        return;
    // A tree item's destructor takes it out of its tree, and deleting a null row does nothing.
    delete m_activeRow;
    delete m_finishedRow;
}

void Task::registerMetaTypes()
{
    qRegisterMetaType<MyListWidgetItem *>("MyListWidgetItem *");
    qRegisterMetaType<Task::RowType>("Task::RowType");
    qRegisterMetaType<Task::TaskStatus>("Task::TaskStatus");
    qRegisterMetaType<MyListWidget *>("MyListWidget *");
    AbstractProvider::registerMetaTypes();
}

QString Task::defaultStatusText(int status)
{
    // Running, Error, Failed, Starting, Awaiting and Removed have no text here; writeStatusColumn
    // takes the empty result as an order to leave the cell's text alone.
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
    // Both directions share the Running icon, and Queued and Awaiting share the Queueing one; a
    // status not listed is its own icon number.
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

void Task::setStatusText(int status, QString text, const QString &details)
{
    // The mutex is not recursive, so a caller must not hold it here. A row that is not yet in a
    // tree is left as it is; new rows get their status column from the template instead.
    QMutexLocker locker(&m_mutex);
    if (!m_activeRow || !m_activeRow->treeWidget())
        return;
    noteStatusText(status, text);
    writeStatusColumn(m_activeRow, status, text, details);
}

// A status without a text of its own leaves the column's text, and what it was, as they are.
void Task::noteStatusText(int status, const QString &text)
{
    // A text from the caller cannot be translated again later, so -1 keeps retranslateStatus off
    // it. After Paused (8) without a text, a Running without a text leaves 8 here, as the cell
    // still reads "Paused".
    if (!text.isEmpty())
        m_shownTextStatus = -1;
    else if (!defaultStatusText(status).isEmpty())
        m_shownTextStatus = status;
}

void Task::retranslateStatus()
{
    // A finished row's text depends on the direction and was given by markRowDone, so it is made
    // there again. For other statuses the manager is asked first, and the noted status is written
    // again if it returns false.
    if (m_status == Done)
        markRowDone();
    else if (!m_manager.retranslateStatus() && m_shownTextStatus >= 0)
        setStatusText(m_shownTextStatus, QString());
}

// The column is often narrower than a failure's text: the tool tip holds it whole, and the
// details after it.
void Task::writeStatusColumn(MyListWidgetItem *row,
                             int status,
                             QString text,
                             const QString &details)
{
    if (text.isEmpty())
        text = defaultStatusText(status);
    row->setIcon(StatusColumn, Tasks::instance()->statusIcon(iconStatus(status)));
    if (!text.isEmpty())
        row->setText(StatusColumn, text);
    // Read back from the cell, since with no text given and no default the row keeps an older one,
    // and the tool tip has to match it.
    const QString shown = row->text(StatusColumn);
    row->setToolTip(StatusColumn, details.isEmpty() ? shown : shown + QLatin1Char('\n') + details);
}

void Task::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    Tasks::instance()->updateActive(this);
}

void Task::addTries()
{
    ++m_tries;
}

void Task::setStatus(Task::TaskStatus status, bool setTableAlso)
{
    // The list is told nothing unless setTableAlso is set, so the column may go on showing an
    // earlier status.
    m_status = status;
    if (setTableAlso)
        setStatusText(status, QString());
}

QString Task::localFileName() const
{
    return m_upload ? m_hashcode.fileName() : Tools::sanitizeFileName(m_hashcode.fileName());
}

QString Task::localFilePath() const
{
    return Tools::normalizeDir(m_folder) + localFileName();
}

bool Task::ownsLocalFile()
{
    return m_upload || isOwnPart(localFilePath());
}

bool Task::isOwnPart(const QString &path)
{
    if (m_part.isNull())
        return false;
    const FileIdentity now = FileIdentity::ofPath(path);
    if (now.isNull())
        return false;
    // The identity is compared first; the file's bytes matter only when it differs.
    if (m_part.identity().admits(now))
        return true;
    // A file that still holds the part's bytes is remembered by its present identity. Any other
    // file clears the part, and later calls then return false at the first test until a new part
    // is set.
    m_part = m_part.heldBy(path) ? TaskPart::ofPath(path) : TaskPart();
    return !m_part.isNull();
}

const TaskPart &Task::checkedPart()
{
    // Called for its effect on m_part, which it may renew or clear; the answer itself is not
    // needed.
    isOwnPart(localFilePath());
    return m_part;
}

void Task::claimLocalFile(const TaskPart &part)
{
    const QString path = localFilePath();
    for (Task *other : Tasks::instance()->tasks()) {
        // Uploads are passed over because their ownership does not rest on a part. Entries of the
        // list can be null.
        if (other && other != this && !other->isUpload() && other->localFilePath() == path)
            other->setPart(TaskPart());
    }
    m_part = part;
    Tasks::instance()->Save(false);
}

void Task::claimLocalFile()
{
    claimLocalFile(TaskPart::ofPath(localFilePath()));
}

void Task::updatePart(const QFile &written)
{
    // Compared through the open handle and not the path, so a file put at the path meanwhile is
    // not taken for the part.
    if (m_part.identity().sameFile(FileIdentity::ofOpenFile(written)))
        m_part = TaskPart::ofOpenFile(written);
}

void Task::handleThreadRestartRequest()
{
    startOnNextPass();
}

void Task::scheduleStart()
{
    // Start returns at once for a task that is Running, so a task to be started again has to leave
    // that status first.
    setStatus(Starting);
    startOnNextPass();
}

// A queueing, pause or removal before the start comes changes the status and so calls it off.
void Task::startOnNextPass()
{
    // The status is copied now and compared when the call runs. If a task is Starting (11) here
    // and Queued (6) by then, nothing starts. With the task as context, the call is also dropped
    // when the task is destroyed first.
    const int status = m_status;
    QMetaObject::invokeMethod(
            this,
            [this, status] {
                if (m_status == status)
                    Start();
            },
            Qt::QueuedConnection);
}

void Task::Start()
{
    // Keeps a second request from starting a transfer that is under way or awaited.
    if (m_status == Running || m_status == Awaiting)
        return;
    m_status = Running;
    // The attempt's first sample, or its end, counts from here.
    m_lastSampleTime = TimeSource::current()->currentTimeSeconds();
    m_manager.Start();
}

// The work of a pause, queueing, move or removal finishes once the transfer has stopped. A
// handler runs once: a later stop (a forced save's pause) must not queue or move the task again.
void Task::whenStopped(std::function<void()> handler)
{
    // Null receiver and slot drop every connection to this signal, so a handler still waiting is
    // replaced: a Queue that comes during a graceful pause ends as Queued, not Paused. Anything
    // else connected to stopped() is cut off as well.
    QObject::disconnect(&m_manager, SIGNAL(stopped()), nullptr, nullptr);
    m_stopHandler = connect(&m_manager, &TransferManager::stopped, this, [this, handler] {
        // Disconnected before the handler runs, so that a stop caused by the handler cannot enter
        // it again.
        QObject::disconnect(m_stopHandler);
        handler();
    });
    // Asked for after the connection is made, so a signal sent during this very call is not
    // missed.
    m_manager.stop(false);
}

void Task::setStatusColumn(const QString &text)
{
    QMutexLocker locker(&m_mutex);
    // The text is the caller's own, so a change of language must not replace it with a status
    // text.
    m_shownTextStatus = -1;
    if (!m_activeRow)
        return;
    m_activeRow->setText(StatusColumn, text);
    m_activeRow->setToolTip(StatusColumn, text);
}

QString Task::statusColumn()
{
    QMutexLocker locker(&m_mutex);
    return m_activeRow ? m_activeRow->text(StatusColumn) : QString();
}

void Task::clearSpeed()
{
    if (m_activeRow)
        m_activeRow->setText(SpeedColumn, speedText(0));
}

void Task::Pause(PauseType type)
{
    // A task in another status, such as Starting, Paused or Done, ignores the request.
    if (m_status != Running && m_status != Error && m_status != Awaiting && m_status != Queued)
        return;
    switch (type) {
    case ImmediatePause:
        // This kind does not wait for stopped(): the status is Paused when the call returns, and
        // the row and the task file are not touched here.
        m_manager.interrupt();
        m_manager.stop(true);
        m_status = Paused;
        break;
    case ConnectionLost:
        m_manager.stop(true);
        clearSpeed();
        // Without this each lost connection would add one more handler, and a single delay would
        // then call Start several times.
        QObject::disconnect(&m_manager, SIGNAL(delayFinished()), nullptr, nullptr);
        connect(&m_manager, &TransferManager::delayFinished, this, [this] {
            // At the queue's limit the task is not started here and keeps the status it has.
            if (!m_manager.queueAtLimit())
                Start();
            Tasks::instance()->Save(false);
        });
        m_manager.startDelay(ConnectionLostSeconds, Error, [] {
            return tr("Connection lost... Reconnect in %1");
        });
        break;
    case GracefulPause:
        m_manager.interrupt();
        setStatusColumn(tr("Pausing..."));
        // The status changes after the transfer has stopped; until then the column shows the
        // pausing text.
        whenStopped([this] { finishGracefulPause(); });
        break;
    }
}

void Task::finishGracefulPause()
{
    QMetaObject::invokeMethod(
            this, [this] { setStatus(Paused, true); }, Qt::QueuedConnection);
    clearSpeed();
    m_tries = 0;
    Tasks::instance()->Save(false);
}

void Task::Queue()
{
    // Unlike Pause, this also accepts a task that is Starting, Paused or Failed, but it needs an
    // active row.
    if (!m_activeRow || m_status == Queued || m_status == Done)
        return;
    m_manager.interrupt();
    setStatusColumn(tr("Pausing..."));
    whenStopped([this] { finishQueue(); });
}

void Task::finishQueue()
{
    setStatus(Queued, true);
    clearSpeed();
    Tasks::instance()->Save(false);
}

void Task::ChangeDownloadFolder(QString dir)
{
    if (Tools::normalizeDir(dir) == Tools::normalizeDir(m_folder))
        return;
    // With no file of its own to move, the task changes folder at once and the transfer is not
    // stopped.
    if (!ownsLocalFile() || !QFile::exists(localFilePath())) {
        setFolderWithoutFile(dir);
        return;
    }
    if (!m_activeRow)
        return;
    // Taken before the next line overwrites it; finishFolderChange puts it back once the move is
    // over.
    const QString shownText = statusColumn();
    setStatusColumn(tr("Changing destination folder..."));
    whenStopped([this, dir, shownText] { finishFolderChange(dir, shownText); });
}

// Nothing of the task's own moves: a file at the old path is somebody else's and stays there.
void Task::setFolderWithoutFile(const QString &dir)
{
    m_folder = dir;
    m_part = TaskPart();
    showFolder();
    Tasks::instance()->Save(false);
}

// The transfer has stopped and closed the file, so a restart writes at the new place. A file
// that took the place of the part meanwhile stays where it is.
void Task::finishFolderChange(const QString &dir, const QString &shownText)
{
    const QString name = QLatin1Char('/') + localFileName();
    if (!ownsLocalFile()) {
        // QFile::rename does not replace an existing file. With that name taken in the new folder
        // the move fails, and the task keeps its old folder and part.
        setFolderWithoutFile(dir);
    } else if (QFile::rename(m_folder + name, dir + name)) {
        m_folder = dir;
        // Comes after the folder is set, because the claim is made for the path that localFilePath
        // gives now.
        claimLocalFile();
        showFolder();
    } else {
        // Shown on a later pass of the event loop, so the message cannot hold up the restart and
        // the save below.
        QTimer::singleShot(0, this, SLOT(ChangeDownloadFolderError()));
    }
    // Stopping for the move did not change m_status here, so Running means the transfer has to go
    // on, from the new folder or, after a failed move, the old one.
    if (m_status == Running)
        scheduleStart();
    if (m_activeRow)
        setStatusColumn(shownText);
    Tasks::instance()->Save(false);
}

void Task::showFolder()
{
    QMutexLocker locker(&m_mutex);
    // An upload's finished row shows its key text in this column, so a new folder changes nothing
    // there.
    if (m_finishedRow && !m_upload)
        m_finishedRow->setText(StatusColumn, m_folder);
}

void Task::ChangeDownloadFolderError()
{
    Messages::current()->show(
            Messages::Warning, tr("Error"), tr("Cannot move the file to new directory."));
}

// Removal of the active row alone, or of both rows; the removal that also cleans up the
// server and the disk (type 1) waits for the transfer to stop.
void Task::Remove(int type, bool fromDisk)
{
    if (type == RemoveActiveRow || type == RemoveBothRows) {
        m_manager.interrupt();
        m_manager.stop(false);
        const Task::RowType rows = type == RemoveActiveRow ? ActiveRow : BothRows;
        // A Done task that loses its active row stays in the list, as its finished row still
        // stands for it. One that is not Done goes with the row.
        const bool removeFromList = type == RemoveBothRows || m_status != Done;
        // Posted, so the row is not deleted under a caller still using it. handleTransferFinished
        // also relies on the order of posting: its finished row is made before the active one
        // goes.
        QMetaObject::invokeMethod(
                this,
                [this, rows, removeFromList] { DeleteWholeRow(rows, removeFromList); },
                Qt::QueuedConnection);
    } else if (type == RemoveTask && m_activeRow && m_status != Done) {
        m_manager.interrupt();
        setStatusColumn(tr("Deleting..."));
        whenStopped([this, fromDisk] { removeTaskWorker(fromDisk); });
    }
}

void Task::removeTaskWorker(bool fromDisk)
{
    // With no active time the upload has not been seen running, so the server is not asked to
    // delete anything.
    if (m_upload && m_status != Done && m_status != Starting && m_activeTime > 0)
        deleteUnfinishedUpload();
    QMetaObject::invokeMethod(
            this, [this] { DeleteWholeRow(BothRows, false); }, Qt::QueuedConnection);
    // An upload counts as owning the file it sends, so fromDisk moves that source file to the
    // trash. A download gives up only a file that is still its part.
    if (fromDisk && ownsLocalFile() && QFile::exists(localFilePath()))
        DesktopServices::current()->moveToTrash(localFilePath());
    Tasks *tasks = Tasks::instance();
    // Holds back saves during the removal; the list is written once, after the task has left it.
    tasks->setSaveSuspended(true);
    tasks->removeTask(this, true);
    tasks->setSaveSuspended(false);
    tasks->Save(false);
}

// Fire and forget: the provider goes away when its connection ends, fails or is answered.
void Task::deleteUnfinishedUpload()
{
    FileServerEntry *server = m_hashcode.server();
    if (!server)
        return;
    auto *remover = new VexoProvider(nullptr, false);
    // Whichever of the three signals comes first frees the provider, which has no parent; repeated
    // deleteLater calls do no harm.
    connect(remover, &AbstractProvider::disconnected, remover, &QObject::deleteLater);
    connect(remover, &AbstractProvider::error, remover, &QObject::deleteLater);
    connect(remover, &AbstractProvider::finished, remover, &QObject::deleteLater);
    // Copied into the handler, which does not use the task: the task may be gone by the time the
    // connection is made.
    const QString path = m_hashcode.path();
    const QString name = m_hashcode.fileName();
    connect(remover, &AbstractProvider::connected, remover, [remover, path, name] {
        remover->DeleteFile(path,
                            name,
                            QLatin1String(Transfer::UnfinishedUploadPassword),
                            UnfinishedUploadDeleteMode,
                            UnfinishedUploadDeleteValue);
    });
    // Comes last, so that no signal of the connection is sent before its handlers are in place.
    remover->Connect(server);
}

void Task::deleteRow(MyListWidgetItem *&row)
{
    // A row outside such a list is not deleted here. The pointer is cleared either way, which
    // keeps the destructor from deleting the row a second time.
    if (row && qobject_cast<MyListWidget *>(row->treeWidget()))
        delete row;
    row = nullptr;
}

void Task::DeleteWholeRow(Task::RowType type, bool removeFromList)
{
    QMutexLocker locker(&m_mutex);
    if (type == ActiveRow || type == BothRows)
        deleteRow(m_activeRow);
    if (type == FinishedRow || type == BothRows)
        deleteRow(m_finishedRow);
    if (removeFromList)
        Tasks::instance()->removeTask(this, false);
}

Task::RowTemplate::RowTemplate()
    : zeroSize(Tools::formatSize(0))
    , zeroSpeed(speedText(0))
    , unknown(Task::tr("---"))
    , dateFormat(Task::tr("yyyy-MM-dd hh:mm:ss"))
    , finishedRow(new MyListWidgetItem(int(QTreeWidgetItem::Type)))
{
    auto *activeRow = new MyListWidgetItem(int(QTreeWidgetItem::Type));
    // Kept under NoStatus (-1), the base from which activeRow copies the row of each status.
    activeRows[NoStatus].reset(activeRow);
    // Texts in the cells that every row fills: a text replacing a text compares cheaply, one
    // replacing an empty cell goes through a conversion.
    activeRow->setText(NameColumn, QString());
    activeRow->setText(SizeColumn, QString());
    activeRow->setIcon(NameColumn, QIcon());
    activeRow->setItemType(SizeColumn, MyListWidgetItem::Size);
    activeRow->setText(TransferredColumn, zeroSize);
    activeRow->setItemType(TransferredColumn, MyListWidgetItem::Size);
    activeRow->setText(SpeedColumn, zeroSpeed);
    activeRow->setItemType(SpeedColumn, MyListWidgetItem::Size);
    activeRow->setProgressColumn(ProgressColumn);
    activeRow->setItemType(RemainingColumn, MyListWidgetItem::SizeWithTime);

    // The remaining column is left out, since a finished row does not fill it.
    for (int column = NameColumn; column <= StatusColumn; ++column)
        finishedRow->setText(column, QString());
    finishedRow->setIcon(NameColumn, QIcon());
    finishedRow->setItemType(SizeColumn, MyListWidgetItem::Size);
    // The finished list gives two columns another meaning: the transferred column holds the time
    // taken and the progress column the time of completion, so they sort by other types than in
    // the active list.
    finishedRow->setItemType(TransferredColumn, MyListWidgetItem::Time);
    finishedRow->setItemType(SpeedColumn, MyListWidgetItem::Size);
    finishedRow->setItemType(ProgressColumn, MyListWidgetItem::DateTime);
}

// Defined here, where the row type is complete; the header only declares it, and unique_ptr needs
// the full type to delete it.
Task::RowTemplate::~RowTemplate() = default;

const MyListWidgetItem &Task::RowTemplate::activeRow(int shownStatus) const
{
    // The lookup adds an empty entry for a status not met before, which the next lines fill. Later
    // rows with that status copy the result.
    std::unique_ptr<MyListWidgetItem> &row = activeRows[shownStatus];
    if (!row) {
        row.reset(new MyListWidgetItem(*activeRows.at(NoStatus)));
        writeStatusColumn(row.get(), shownStatus, QString());
    }
    return *row;
}

void Task::PrepareRow(MyListWidget *table, Task::RowType type, QIcon icon, bool sorting)
{
    if (!table)
        return;
    QMutexLocker locker(&m_mutex);
    // Sorting is off while the row is added and comes back on afterwards, even if it was off
    // before. With sorting false the list's own setting stays untouched.
    if (sorting)
        table->setSortingEnabled(false);
    table->addTopLevelItem(newRow(type, icon, RowTemplate(), NoStatus));
    if (sorting)
        table->setSortingEnabled(true);
}

MyListWidgetItem *Task::makeRow(Task::RowType type,
                                const QIcon &icon,
                                const RowTemplate &blank,
                                int shownStatus)
{
    QMutexLocker locker(&m_mutex);
    return newRow(type, icon, blank, shownStatus);
}

// Filled before it joins the list: every change to a listed row is a signal to all its views.
MyListWidgetItem *Task::newRow(Task::RowType type,
                               const QIcon &icon,
                               const RowTemplate &blank,
                               int shownStatus)
{
    // Any type other than ActiveRow gives a finished row, BothRows included.
    const bool active = type == ActiveRow;
    auto *item = new MyListWidgetItem(active ? blank.activeRow(shownStatus) : *blank.finishedRow);
    item->setData(NameColumn, TaskRole, QVariant::fromValue(this));
    // The blank rows hold the null icon already.
    if (!icon.isNull())
        item->setIcon(NameColumn, icon);
    item->setText(NameColumn, m_hashcode.fileName());
    item->setText(SizeColumn, Tools::formatSize(m_hashcode.size()));
    if (active) {
        // The template has written the status text already; this notes which status it belongs to,
        // for a later change of language.
        noteStatusText(shownStatus, QString());
        m_activeRow = item;
    } else {
        fillFinishedRow(item, blank);
        m_finishedRow = item;
    }
    return item;
}

void Task::fillFinishedRow(MyListWidgetItem *item, const RowTemplate &blank)
{
    // The active time is in milliseconds: 90500 shows as 90 seconds, and zero as unknown.
    item->setText(TransferredColumn,
                  m_activeTime > 0 ? Tools::formatDuration(qint64(m_activeTime / 1000))
                                   : blank.unknown);
    item->setText(SpeedColumn, averageSpeedText());
    const bool known = m_completedAt.isValid() && !m_completedAt.isNull();
    item->setText(ProgressColumn, known ? m_completedAt.toString(blank.dateFormat) : blank.unknown);
    // The date itself is kept beside its text, and is an invalid one when the time is unknown.
    item->setData(ProgressColumn, TaskRole, m_completedAt);
    item->setText(StatusColumn, m_upload ? m_hashcode.toString() : m_folder);
}

QString Task::averageSpeedText() const
{
    // Bytes over seconds: 5000000 bytes in 2500 ms give 2000000 per second. A zero time makes this
    // infinite or not a number, and the test below turns both away before the cast to an integer.
    const double speed = double(m_hashcode.size()) / (m_activeTime / 1000);
    // A tiny active time read from the task file gives a speed no size can show.
    if (!(m_activeTime > 0) || !(speed < double(std::numeric_limits<qint64>::max())))
        return tr("---");
    return Tools::formatSize(qint64(speed)) + tr("/s");
}

float Task::computeSpeed()
{
    const double now = TimeSource::current()->currentTimeSeconds();
    const double dt = now - m_lastSampleTime;
    const double dc = now - m_lastStallCheckTime;
    // The counters are unsigned: a count that went down (a restarted attempt) moved nothing.
    const quint64 moved = m_transferred > m_transferredAtLastSample
            ? m_transferred - m_transferredAtLastSample
            : 0;
    // 3000 bytes in 2 seconds give 1500. A clock that stood still or went back counts as one
    // second.
    float speed = float(double(moved) / (dt > 0 ? dt : 1));
    if (dt >= 1)
        creditActiveTime(now);
    // The first sample has nothing to compare with: a download resumed at 500 MB would otherwise
    // show all of it as moved just now.
    if (m_transferredAtLastSample == 0)
        speed = 0;
    m_transferredAtLastSample = m_transferred;
    if (speed < 0)
        speed = 0;
    // Stalled means the same count as at the last check, over 10 bytes moved and the task Running.
    // The count and time are renewed before -1 is returned, so the next report needs another full
    // wait; m_speed keeps its last value.
    if (dc > StallCheckSeconds) {
        const bool stalled = m_transferred == m_transferredAtStallCheck
                && m_transferred > StallMinimumBytes && m_status == Running;
        m_transferredAtStallCheck = m_transferred;
        m_lastStallCheckTime = now;
        if (stalled)
            return -1;
    }
    m_speed = speed;
    return speed;
}

qint64 Task::showSpeed(float speed)
{
    const qint64 size = m_hashcode.size();
    const qint64 moved
            = qint64(qMin<quint64>(m_transferred, quint64(std::numeric_limits<qint64>::max())));
    // More bytes than the stated size leave zero, not a negative rest.
    const qint64 remaining = qMax<qint64>(size - moved, 0);
    // Under a second of activity counts as one: the whole seconds alone could be zero.
    const qint64 seconds = qMax<qint64>(qint64(m_activeTime / 1000), 1);
    // With 400000 of 1000000 bytes moved in 8000 ms the average is 50000 per second, so the 600000
    // left show as 12 seconds. An average of zero shows no time, which also avoids dividing by it.
    const qint64 average = moved / seconds;
    QMutexLocker locker(&m_mutex);
    if (!m_activeRow)
        return remaining;
    // The -1 of a stall is shown as zero.
    m_activeRow->setText(SpeedColumn, speedText(qint64(qMax(speed, 0.0f))));
    QString left = Tools::formatSize(remaining);
    if (average > 0)
        left += QStringLiteral(" (") + Tools::formatDuration(remaining / average)
                + QLatin1Char(')');
    m_activeRow->setText(RemainingColumn, left);
    return remaining;
}

void Task::showProgress()
{
    QMutexLocker locker(&m_mutex);
    if (!m_activeRow)
        return;
    // An empty file counts as one byte, so the progress is not worked out from a total of zero.
    const qint64 total = qMax<qint64>(m_hashcode.size(), 1);
    const qint64 moved
            = qint64(qMin<quint64>(m_transferred, quint64(std::numeric_limits<qint64>::max())));
    m_activeRow->setData(ProgressColumn,
                         Qt::DisplayRole,
                         QVariant::fromValue(ItemProgressBar::fromBytes(moved, total, false)));
    m_activeRow->setText(TransferredColumn, Tools::formatSize(moved));
}

void Task::creditActiveTime(double now)
{
    const double dt = now - m_lastSampleTime;
    // Time spent not Running is left out, and so is a long gap: two hours asleep come to 7200
    // seconds, over the limit of 3600.
    if (dt > 0 && dt < LongestSampleSeconds && m_status == Running)
        m_activeTime += dt * 1000;
    // Moved on even when nothing was credited, so a gap that was left out is not counted with the
    // next sample.
    m_lastSampleTime = now;
}

void Task::markRowDone()
{
    if (!m_activeRow)
        return;
    m_activeRow->setData(
            ProgressColumn, Qt::DisplayRole, QVariant::fromValue(ItemProgressBar(100, true)));
    // Takes the mutex itself, so this method must be called without it.
    setStatusText(Done, m_upload ? tr("Uploaded") : tr("Downloaded"));
}

void Task::handleTransferFinished()
{
    if (m_activeRow) {
        m_activeRow->setText(TransferredColumn, Tools::formatSize(m_hashcode.size()));
        m_activeRow->setText(RemainingColumn, Tools::formatSize(0));
        m_activeRow->setText(SpeedColumn, averageSpeedText());
        MyListWidget *list = Tasks::instance()->listWidget(m_upload ? Tasks::UploadedList
                                                                    : Tasks::DownloadedList);
        // Copied now, because the active row may be gone when the posted call runs.
        const QIcon icon = m_activeRow->icon(NameColumn);
        QMetaObject::invokeMethod(
                this,
                [this, list, icon] { PrepareRow(list, FinishedRow, icon, false); },
                Qt::QueuedConnection);
    }
    // The finished row shows this time; its posted call reads it when it runs, not when it is
    // posted.
    m_completedAt = TimeSource::current()->currentDateTime();
    // Both values go in with one call, so a file name that contains "%1" is not itself filled in.
    const QString text
            = tr("File \"%2\" has been %1")
                      .arg(m_upload ? tr("uploaded") : tr("downloaded"), m_hashcode.fileName());
    QSettings *settings = Tools::instance()->settings();
    if (m_upload && settings->value(Key::NotifyUploaded, true).toBool())
        Tasks::instance()->showMessage(tr("Upload finished"), text);
    if (!m_upload && settings->value(Key::NotifyDownloaded, true).toBool())
        Tasks::instance()->showMessage(tr("Download finished"), text);
    checkShutdownRule();
    // Posts the row's deletion after the finished row's creation above, and the icon was read
    // before either.
    if (settings->value(Key::MainAutoCleanup, false).toBool())
        Remove(RemoveActiveRow, false);
    Tasks::instance()->Save(false);
}

void Task::checkShutdownRule()
{
    QSettings *settings = Tools::instance()->settings();
    const QString &enabledKey
            = m_upload ? Key::ShutdownUploadShutdownEnabled : Key::ShutdownDownloadShutdownEnabled;
    const bool both = settings->value(Key::ShutdownUploadShutdownEnabled, false).toBool()
            && settings->value(Key::ShutdownDownloadShutdownEnabled, false).toBool();
    int &count = m_upload ? finishedUploadCount : finishedDownloadCount;
    // Counted even while the rule is off, so files finished before it was switched on count
    // towards its number.
    const int n = ++count;
    if (!settings->value(enabledKey, false).toBool())
        return;
    const int files = settings->value(m_upload ? Key::ShutdownUploadShutdownFiles
                                               : Key::ShutdownDownloadShutdownFiles,
                                      0)
                              .toInt();
    // With a number of 3 the third finished file meets the rule, and so does a later one if the
    // rule came on late. With 0 the answer comes from Tasks, which is also told whether both rules
    // are on.
    const bool met = files != 0 ? n >= files : Tasks::instance()->allFinished(!m_upload, both);
    if (!met)
        return;
    Tasks::instance()->requestShutdown(
            settings->value(m_upload ? Key::ShutdownUploadShutdownAction
                                     : Key::ShutdownDownloadShutdownAction,
                            int(ShutdownAction::CloseProgram))
                    .toInt());
    // The rule works once: it switches itself off after the request, so the next finished file
    // does not ask again.
    settings->setValue(enabledKey, false);
}
