#include "core/tasks.h"

#include <algorithm>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutexLocker>
#include <QSaveFile>
#include <QSet>
#include <QTimer>

#include "core/fileidentity.h"
#include "core/sessioninfo.h"
#include "core/streamreader.h"
#include "core/task.h"
#include "core/taskpartsfile.h"
#include "core/timesource.h"
#include "core/tools.h"
#include "core/vexoprovider.h"
#include "platform/messages.h"
#include "widgets/mylistwidget.h"
#include "widgets/mylistwidgetitem.h"

int finishedUploadCount = 0;
int finishedDownloadCount = 0;

namespace {

// Far wider than any completion time, and far inside what QDateTime converts safely.
const QDate EarliestDate(1, 1, 1);
const QDate LatestDate(9999, 12, 31);

// The spec byte of a stored date-time: Qt 5.0's own numbers from stream version 13 on, the
// older private ones before.
bool readSpec(StreamReader &in, Qt::TimeSpec *spec)
{
    const qint8 stored = in.number<qint8>();
    if (in.version() >= QDataStream::Qt_5_0) {
        if (stored < Qt::LocalTime || stored > Qt::OffsetFromUTC)
            return false;
        *spec = stored == Qt::LocalTime ? Qt::LocalTime : Qt::UTC;
        return true;
    }
    // -1 to 1: local time, unknown, standard or daylight; 2 UTC; 3 an offset Qt read as 0.
    if (stored < -1 || stored > 3)
        return false;
    *spec = stored <= 1 ? Qt::LocalTime : Qt::UTC;
    return true;
}

// Qt's own reader converts whatever the bytes say, and an impossible date or spec byte crashes
// it: the date, time and spec are read one by one and only a possible date-time is accepted.
// The time stays a count, since a time out of the day's range is no null time.
bool readDateTime(StreamReader &in, QDateTime *value)
{
    constexpr quint32 NullTime = 0xffffffffu;
    constexpr quint32 MSecsPerDay = 86400000;
    Qt::TimeSpec spec = Qt::LocalTime;
    const QDate date = in.date();
    const quint32 msecs = in.number<quint32>();
    if (!readSpec(in, &spec) || in.status() != QDataStream::Ok)
        return false;
    if (date.isNull() && msecs == NullTime) {
        *value = QDateTime();
        return true;
    }
    if (!date.isValid() || date < EarliestDate || date > LatestDate || msecs >= MSecsPerDay)
        return false;
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(msecs));
    // Version 13 stored every date-time as UTC.
    if (in.version() >= QDataStream::Qt_5_0)
        *value = QDateTime(date, time, Qt::UTC).toTimeSpec(spec);
    else
        *value = QDateTime(date, time, spec);
    return true;
}

Tasks::FileKeeper &installedKeeper()
{
    static Tasks::FileKeeper keeper;
    return keeper;
}

// A copy, or, when the file cannot be read even for that, the file itself.
bool keepAside(const QString &path, const QString &kept)
{
    if (QFile::copy(path, kept)) {
        // The copy holds the tasks' file passwords as the file does.
        QFile::setPermissions(kept, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return true;
    }
    return QFile::rename(path, kept);
}

QString taskFilePath()
{
    return Tools::dataFilePath(QStringLiteral("tasks.bin"));
}

bool isRunning(const Task *task)
{
    return task->status() == Task::Running || task->status() == Task::Starting;
}

// Work still to come: a transfer that runs, is about to start, waits in the queue or for its
// slot, or waits to retry.
bool isUnfinished(const Task *task)
{
    switch (task->status()) {
    case Task::Running:
    case Task::Starting:
    case Task::Queued:
    case Task::Awaiting:
        return true;
    case Task::Error:
        return task->manager()->countdownRunning();
    default:
        return false;
    }
}

} // namespace

Tasks *Tasks::instance()
{
    static QMutex mutex;
    static Tasks *tasks = nullptr;
    QMutexLocker locker(&mutex);
    if (!tasks)
        tasks = new Tasks;
    return tasks;
}

void Tasks::addListWidget(MyListWidget *list)
{
    m_lists.append(list);
    // A window built again in the same process registers its lists in the places of the old.
    connect(list, &QObject::destroyed, this, [this, list] { m_lists.removeAll(list); });
}

MyListWidget *Tasks::listWidget(int index) const
{
    return m_lists.value(index, nullptr);
}

void Tasks::setStatusIcon(int status, const QIcon &icon)
{
    m_statusIcons[status] = icon;
}

QIcon Tasks::statusIcon(int status) const
{
    return m_statusIcons.value(status);
}

void Tasks::requestShutdown(int action)
{
    emit signalShutdown(action);
}

void Tasks::showMessage(const QString &title, const QString &text)
{
    emit signalMessage(title, text);
}

int Tasks::nextId() const
{
    qint32 largest = 0;
    for (const Task *task : m_tasks) {
        if (task)
            largest = qMax(largest, task->id());
    }
    return largest + 1;
}

// The limits follow the active tasks at once; the signal waits for the lock's end, since its
// receivers walk the tasks.
void Tasks::addTask(Task *task)
{
    bool joined = false;
    {
        QMutexLocker locker(&m_mutex);
        task->setId(nextId());
        joined = track(task);
    }
    if (joined)
        emit activeTasksChanged();
    Save(false);
}

void Tasks::removeTask(Task *task, bool keep)
{
    if (!task)
        return;
    bool wasActive = false;
    {
        QMutexLocker locker(&m_mutex);
        m_tasks.removeAll(task);
        wasActive = m_activeTasks.removeAll(task) > 0;
        task->setStatus(Task::Removed);
        if (!keep)
            task->deleteLater();
    }
    if (wasActive)
        emit activeTasksChanged();
    Save(false);
}

void Tasks::updateActive(Task *task)
{
    const bool was = m_activeTasks.removeAll(task) > 0;
    const bool is = task->isActive() && m_tasks.contains(task);
    if (is)
        m_activeTasks.append(task);
    if (was != is)
        emit activeTasksChanged();
}

int Tasks::countRunning(bool downloads, int serverId) const
{
    int count = 0;
    for (const Task *task : m_tasks) {
        if (!task || task->isUpload() == downloads || !isRunning(task))
            continue;
        if (serverId < 0 || task->hashcode()->serverId() == serverId)
            ++count;
    }
    return count;
}

int Tasks::runningLimit(bool upload)
{
    if (upload)
        return MaxRunningUploads;
    return sessionRecord.accountFlags & AccountFlag::Premium ? MaxRunningDownloads
                                                             : MaxRunningFreeDownloads;
}

bool Tasks::allFinished(bool downloads, bool bothDirections) const
{
    return std::none_of(m_tasks.begin(), m_tasks.end(), [&](const Task *task) {
        return task && isUnfinished(task) && (bothDirections || task->isUpload() != downloads);
    });
}

Task *Tasks::taskFromItem(QTreeWidgetItem *item)
{
    if (!item)
        return nullptr;
    const QVariant value = item->data(0, TaskRole);
    if (!value.isValid() || !value.canConvert<Task *>())
        return nullptr;
    return value.value<Task *>();
}

void Tasks::StartNext(bool upload, bool includePaused)
{
    {
        QMutexLocker locker(&m_mutex);
        MyListWidget *list = listWidget(upload ? UploadList : DownloadList);
        const QList<Task *> rows = list ? list->tasks() : QList<Task *>();
        for (Task *task : rows) {
            if (task->status() == Task::Queued
                || (includePaused && task->status() == Task::Paused)) {
                task->scheduleStart();
                break;
            }
        }
    }
    Save(false);
}

void Tasks::restartRunning()
{
    QList<Task *> running;
    {
        QMutexLocker locker(&m_mutex);
        for (Task *task : qAsConst(m_tasks)) {
            if (task && task->status() == Task::Running)
                running.append(task);
        }
    }
    for (Task *task : qAsConst(running)) {
        task->Pause(Task::ImmediatePause);
        task->Start();
    }
}

void Tasks::dropTasksWithoutRows()
{
    for (int i = m_tasks.size() - 1; i >= 0; --i) {
        Task *task = m_tasks.at(i);
        if (!task || (!task->activeRow() && !task->finishedRow())) {
            m_tasks.removeAt(i);
            m_activeTasks.removeAll(task);
        }
    }
}

// Queued tasks take the order of their rows, which the user may have dragged; they share the
// places in the collection that they held, so every other task keeps its own.
void Tasks::orderQueuedByRows()
{
    for (const bool upload : {false, true}) {
        QList<int> places;
        QList<QPair<int, Task *>> queued;
        for (int i = 0; i < m_tasks.size(); ++i) {
            Task *task = m_tasks.at(i);
            QTreeWidgetItem *row = task->activeRow();
            if (task->isUpload() == upload && task->status() == Task::Queued && row
                && row->treeWidget()) {
                places.append(i);
                queued.append({row->treeWidget()->indexOfTopLevelItem(row), task});
            }
        }
        std::stable_sort(queued.begin(),
                         queued.end(),
                         [](const QPair<int, Task *> &a, const QPair<int, Task *> &b) {
                             return a.first < b.first;
                         });
        for (int i = 0; i < places.size(); ++i)
            m_tasks[places.at(i)] = queued.at(i).second;
    }
}

Tasks::Record Tasks::recordOf(const Task *task)
{
    Record record;
    record.hashcode = task->hashcode()->toString();
    record.upload = task->isUpload();
    record.folder = task->folder();
    record.status = task->savedStatus();
    record.activeTime = task->activeTime();
    record.password = task->password();
    record.completedAt = task->completedAt();
    return record;
}

void Tasks::writeRecord(QDataStream &out, const Record &record)
{
    out << record.hashcode << record.upload << record.folder << record.status << record.activeTime
        << record.password << record.completedAt;
}

// The task file, and the parts of its downloads as they are now for the file beside it.
QByteArray Tasks::fileContents(TaskPartsFile *parts) const
{
    QByteArray contents;
    QDataStream out(&contents, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_0);
    out << FileVersion;
    for (int place = 0; place < m_tasks.size(); ++place) {
        Task *task = m_tasks.at(place);
        // Every download has a record, one without a part too: after a crash before the task
        // file is written, the older task file beside it must not hand it the file at its path.
        if (!task->isUpload())
            parts->add(place, task->hashcode()->toString(), task->folder(), task->checkedPart());
        writeRecord(out, recordOf(task));
    }
    for (const Record &record : m_keptRecords)
        writeRecord(out, record);
    return contents;
}

// The parts go first: a crash between the two writes leaves new parts beside the old task
// file, whose records they still fit, rather than a new task file without its parts.
bool Tasks::writeFiles()
{
    TaskPartsFile parts;
    const QByteArray contents = fileContents(&parts);
    const QString path = taskFilePath();
    Tools::makeOwnerOnlyFolder(QFileInfo(path).absolutePath());
    parts.write(TaskPartsFile::pathBeside(path), contents);
    return writeFile(contents);
}

// The old file stays until the new one is complete, so a crash or a full disk mid-save loses
// nothing; a folder that allows no temporary file is written in place.
bool Tasks::writeFile(const QByteArray &contents)
{
    const QString path = taskFilePath();
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    // The tasks' file passwords are in it; the mode of the temporary file is the one committed.
    if (!file.open(QIODevice::WriteOnly)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(contents) != contents.size() || !file.commit()) {
        qWarning("Cannot save the task file %s: %s",
                 qPrintable(path),
                 qPrintable(file.errorString()));
        return false;
    }
    return true;
}

// A task file this process has neither read whole, kept a copy of, nor written may hold tasks
// that nobody has read yet: no save replaces it.
bool Tasks::mayWriteFile() const
{
    if (m_fileTaken || !QFileInfo::exists(taskFilePath()))
        return true;
    qWarning("The task file %s has not been read; it is not saved over",
             qPrintable(taskFilePath()));
    return false;
}

void Tasks::Save(bool force)
{
    if (m_saveSuspended && !force)
        return;
    {
        QMutexLocker locker(&m_mutex);
        dropTasksWithoutRows();
        orderQueuedByRows();
        // A forced save ends the running attempts only after it has written them.
        const double now = TimeSource::current()->currentTimeSeconds();
        for (Task *task : qAsConst(m_tasks)) {
            if (force)
                task->creditActiveTime(now);
            task->saveStatus();
        }
        if (mayWriteFile() && writeFiles())
            m_fileTaken = true;
    }
    emit saved();
    if (!force)
        return;
    // A pause may finish a pending stop handler, which saves: the file keeps the statuses
    // taken above, so that the running tasks restart at the next start.
    const bool suspended = m_saveSuspended;
    m_saveSuspended = true;
    const QList<Task *> all = m_tasks;
    for (Task *task : all) {
        const int status = task->status();
        if (status == Task::Running || status == Task::Awaiting || status == Task::Error)
            task->Pause(Task::ImmediatePause);
    }
    m_saveSuspended = suspended;
}

int Tasks::readVersion(StreamReader &in)
{
    quint8 version = in.number<quint8>();
    // The first files had no version byte and start with the first record.
    if (version == 0) {
        in.rewind();
        version = 2;
    }
    if (version <= 3)
        in.setVersion(QDataStream::Qt_4_5);
    return version;
}

void Tasks::Load(QObject *mainWindow)
{
    m_mainWindow = mainWindow;
    m_keptRecords.clear();
    const QString path = taskFilePath();
    QFile file(path);
    bool whole = !file.exists();
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray contents = file.readAll();
        const bool readAll = file.error() == QFileDevice::NoError && contents.size() == file.size();
        const TaskPartsFile parts = TaskPartsFile::read(TaskPartsFile::pathBeside(path), contents);
        whole = readTasks(contents, parts, mainWindow) && readAll;
    }
    m_fileTaken = whole || keepUnreadFile(path);
    QTimer::singleShot(0, this, &Tasks::FetchIcons);
}

// True when every byte was read as this program's own format; an empty file holds nothing.
bool Tasks::readTasks(const QByteArray &contents, const TaskPartsFile &parts, QObject *mainWindow)
{
    if (contents.isEmpty())
        return true;
    StreamReader in(contents);
    const int version = readVersion(in);
    setListSorting(false);
    // Every task read is the largest so far, so the ids follow on without a search each.
    m_loadId = nextId();
    LoadBatch batch;
    batch.parts = &parts;
    batch.runningDownloads = countRunning(true);
    batch.runningUploads = countRunning(false);
    while (!in.atEnd() && in.status() == QDataStream::Ok)
        readRecord(in, version, mainWindow, batch);
    releaseContestedFiles();
    for (Task *task : qAsConst(batch.tasks))
        showKeptPart(task);
    for (int index = 0; index <= UploadedList; ++index) {
        if (MyListWidget *list = listWidget(index))
            list->addTopLevelItems(batch.rows[index]);
    }
    if (in.status() != QDataStream::Ok) {
        qWarning("The task file %s ends in a damaged record", qPrintable(taskFilePath()));
        return false;
    }
    return version <= FileVersion && !batch.damaged;
}

void Tasks::setFileKeeper(const FileKeeper &keeper)
{
    installedKeeper() = keeper;
}

// The file as it was goes beside it before anything can save over what was not read. False
// when it stays where it is.
bool Tasks::keepUnreadFile(const QString &path)
{
    const QString kept = freeDamagedName(path);
    const bool moved = installedKeeper() ? installedKeeper()(path, kept) : keepAside(path, kept);
    QString text;
    if (moved) {
        qWarning("The task file %s was kept as %s", qPrintable(path), qPrintable(kept));
        text = tr("Part of the task list could not be read. A copy of the task file as it was "
                  "is kept in %1.")
                       .arg(QDir::toNativeSeparators(kept));
    } else {
        qWarning("The task file %s could not be kept; it is not saved over", qPrintable(path));
        text = tr("Part of the task list could not be read, and its file %1 could not be "
                  "copied. The task list will not be saved while that file is there.")
                       .arg(QDir::toNativeSeparators(path));
    }
    // After the window has come up, not in the middle of its start.
    QTimer::singleShot(0, this, [text] {
        Messages::current()->show(Messages::Warning, tr("Task list"), text);
    });
    return moved;
}

// An earlier copy is never written over.
QString Tasks::freeDamagedName(const QString &path)
{
    const QString first = path + QStringLiteral(".damaged");
    QString name = first;
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = first + QStringLiteral("-%1").arg(n);
    return name;
}

// Two tasks read with one path cannot both have written the file there last: neither takes it.
void Tasks::releaseContestedFiles()
{
    QHash<QString, Task *> owners;
    QSet<QString> contested;
    for (Task *task : qAsConst(m_tasks)) {
        if (!task || task->isUpload() || !task->ownsLocalFile())
            continue;
        const QString path = task->localFilePath();
        if (owners.contains(path))
            contested.insert(path);
        owners.insert(path, task);
    }
    if (contested.isEmpty())
        return;
    for (Task *task : qAsConst(m_tasks)) {
        if (task && !task->isUpload() && contested.contains(task->localFilePath()))
            task->setPart(TaskPart());
    }
}

void Tasks::showKeptPart(Task *task)
{
    task->setTransferred(keptBytes(*task, task->status() == Task::Done));
    if (task->transferred() > 0)
        task->showProgress();
}

void Tasks::readRecord(StreamReader &in, int version, QObject *parent, LoadBatch &batch)
{
    const int place = batch.place++;
    Record record;
    record.hashcode = in.string();
    record.upload = in.boolean();
    record.folder = in.string();
    record.status = in.number<qint32>();
    record.activeTime = in.real();
    if (version >= 2)
        record.password = in.string();
    if (version >= 3 && !readDateTime(in, &record.completedAt))
        in.setStatus(QDataStream::ReadCorruptData);
    // A record cut short keeps what it has; one that holds impossible values is none.
    if (in.status() == QDataStream::ReadCorruptData)
        return;
    auto *task = new Task(parent);
    if (!task->hashcode()->parse(record.hashcode)) {
        delete task;
        if (in.status() == QDataStream::Ok)
            m_keptRecords.append(record);
        return;
    }
    // No task ever had such a status: the task loads as before, but its record is not whole.
    if (record.status < Task::Connecting || record.status > Task::Removed)
        batch.damaged = true;
    restoreTask(task, record, batch);
    restorePart(task, place, record, batch);
}

// An active time no clock could have measured (negative, not a number, beyond any lifetime) is
// taken as unknown rather than shown as a nonsense duration.
double Tasks::usableActiveTime(double ms)
{
    const double longest = 1e15; // about 30,000 years
    return ms >= 0 && ms < longest ? ms : 0;
}

void Tasks::restoreTask(Task *task, const Record &record, LoadBatch &batch)
{
    task->setId(m_loadId++);
    task->setUpload(record.upload);
    task->setFolder(record.folder);
    task->setActiveTime(usableActiveTime(record.activeTime));
    task->setPassword(record.password);
    task->setCompletedAt(record.completedAt);
    const QString suffix = Tools::fileSuffix(task->hashcode()->fileName()).toLower();
    m_iconQueue[suffix].append(task);
    // The status comes first, so that its row is listed with the status column filled.
    const bool shown = restoreStatus(task, record.status, batch);
    const bool done = record.status == Task::Done;
    const ListIndex list = done ? (record.upload ? UploadedList : DownloadedList)
                                : (record.upload ? UploadList : DownloadList);
    if (listWidget(list))
        batch.rows[list] << task->makeRow(done ? Task::FinishedRow : Task::ActiveRow,
                                          QIcon(),
                                          batch.blank,
                                          shown ? task->status() : Task::NoStatus);
    batch.tasks << task;
    track(task);
}

// The file of parts names a download's part; without a word from it, what the task did before is
// kept only as the time it spent: a task that spent none wrote no file, and one that did takes
// the file at its path as it is now, by its identity alone until it writes there again.
void Tasks::restorePart(Task *task, int place, const Record &record, const LoadBatch &batch)
{
    if (task->isUpload())
        return;
    TaskPart part;
    if (!batch.parts->tells(place, record.hashcode, record.folder, &part) && task->activeTime() > 0)
        part = TaskPart(FileIdentity::ofPath(task->localFilePath()));
    task->setPart(part);
}

// What a resume keeps of a download's part on disk, so that a restored task shows it. A file
// the task never wrote is nobody's part: its resume stops with an error.
quint64 Tasks::keptBytes(Task &task, bool done)
{
    if (done || task.isUpload() || !task.ownsLocalFile())
        return 0;
    const QFileInfo part(task.localFilePath());
    if (!part.isFile())
        return 0;
    return quint64(VexoProvider::resumePoint(part.size(), task.hashcode()->size()));
}

// A task that goes with its window, not through removeTask, must not stay in the collection.
bool Tasks::track(Task *task)
{
    m_tasks.append(task);
    connect(task, &QObject::destroyed, this, [this, task] {
        m_tasks.removeAll(task);
        m_activeTasks.removeAll(task);
    });
    if (!task->isActive())
        return false;
    m_activeTasks.append(task);
    return true;
}

// Whether the restored status shows in the task's row.
bool Tasks::restoreStatus(Task *task, int stored, LoadBatch &batch)
{
    int &running = task->isUpload() ? batch.runningUploads : batch.runningDownloads;
    switch (stored) {
    case Task::Running:
    case Task::Awaiting:
    case Task::Starting:
        if (running < runningLimit(task->isUpload())) {
            ++running;
            task->scheduleStart();
            return false;
        }
        task->setStatus(Task::Paused);
        return true;
    case Task::Queued:
    case Task::Paused:
        task->setStatus(Task::TaskStatus(stored));
        return true;
    case Task::Done:
        task->setStatus(Task::Done);
        return false;
    case Task::Error:
    case Task::Failed:
        task->setStatus(Task::Failed);
        return false;
    default:
        return false;
    }
}

void Tasks::retranslateRows()
{
    for (Task *task : qAsConst(m_tasks)) {
        if (task)
            task->retranslateStatus();
    }
}

void Tasks::setListSorting(bool enabled)
{
    for (const int index : {UploadList, UploadedList, DownloadList, DownloadedList}) {
        if (MyListWidget *list = listWidget(index))
            list->setSortingEnabled(enabled);
    }
}

void Tasks::FetchIcons()
{
    if (!m_mainWindow)
        return;
    for (auto it = m_iconQueue.constBegin(); it != m_iconQueue.constEnd(); ++it) {
        const QString &suffix = it.key();
        QIcon icon = Tools::fileIcon(suffix, true);
        for (int i = 0; icon.isNull() && i < it.value().size(); ++i) {
            const Task *task = it.value().at(i);
            if (!task)
                continue;
            const QString path = task->localFilePath();
            if (QFileInfo::exists(path))
                icon = Tools::fileIcon(path, false);
        }
        if (icon.isNull())
            icon = Tools::fileIcon(suffix, false);
        for (Task *task : it.value()) {
            if (!task)
                continue;
            if (QTreeWidgetItem *row = task->activeRow() ? task->activeRow() : task->finishedRow())
                row->setIcon(0, icon);
        }
    }
    m_iconQueue.clear();
    setListSorting(true);
}
