#include "filestore.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>

#include "core/constants.h"
#include "eventlog.h"

namespace {
// One line per stored file: its name, when its upload ended and when it was last downloaded.
constexpr char IndexName[] = "times.txt";

bool isStream(const QString &name)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{40}$"));
    return hex.match(name).hasMatch();
}

// The upload's size is not kept: a cut up to a padding's length past a chunk's end may lie in
// the last run, which that end would split. The run before begins at a boundary whatever the
// size.
qint64 runBoundaryBelow(qint64 stored)
{
    const qint64 before = qMax<qint64>(0, stored - Transfer::PaddingUnit - 1);
    return before - before % Transfer::ChunkSize;
}

void trimStream(const QString &path)
{
    QFile file;
    if (FileStore::openStream(file, path, QIODevice::ReadWrite | QIODevice::ExistingOnly)
        && !file.resize(runBoundaryBelow(file.size())))
        EventLog::print(QStringLiteral("error cannot trim ") + path);
}
} // namespace

FileStore::FileStore(const QString &folder)
    : m_folder(folder)
{
}

FileStore::~FileStore() = default;

bool FileStore::open(QString *error)
{
    if (m_folder.isEmpty()) {
        m_temporary.reset(new QTemporaryDir);
        m_dir.setPath(m_temporary->path());
        if (!m_temporary->isValid())
            *error = QStringLiteral("cannot make a temporary store");
        return m_temporary->isValid();
    }
    if (!QDir().mkpath(m_folder)) {
        *error = QStringLiteral("cannot make the store ") + m_folder;
        return false;
    }
    m_dir.setPath(QFileInfo(m_folder).absoluteFilePath());
    return load(error);
}

QString FileStore::path(const QString &remotePath) const
{
    // Remote paths come from the client: never used as file names themselves.
    return m_dir.filePath(QString::fromLatin1(
            QCryptographicHash::hash(remotePath.toUtf8(), QCryptographicHash::Sha1).toHex()));
}

bool FileStore::openStream(QFile &file, const QString &path, QIODevice::OpenMode mode)
{
    const bool writing = mode & QIODevice::WriteOnly;
    int flags = (writing ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    if (writing && !(mode & QIODevice::ExistingOnly))
        flags |= O_CREAT;
    const int fd = ::open(QFile::encodeName(path).constData(), flags, 0666);
    // A link fails the open itself; a folder fails it when written.
    const bool other = fd < 0 && (errno == ELOOP || errno == EISDIR);
    struct stat status = {};
    if (fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        if (file.open(fd, mode, QFileDevice::AutoCloseHandle))
            return true;
    } else if (fd >= 0 || other) {
        EventLog::print(
                QStringLiteral("store-left %1 not a regular file").arg(QFileInfo(path).fileName()));
    }
    if (fd >= 0)
        ::close(fd);
    return false;
}

FileStore::Times FileStore::times(const QString &path) const
{
    return m_times.value(QFileInfo(path).fileName());
}

void FileStore::setUploadEnded(const QString &path, qint64 seconds)
{
    entry(path).uploadEnded = seconds;
    save();
}

// Every download asks for this: the index is written again only when the second has changed.
void FileStore::setLastDownload(const QString &path, qint64 seconds)
{
    Times &times = entry(path);
    if (times.lastDownload == seconds)
        return;
    times.lastDownload = seconds;
    save();
}

void FileStore::forget(const QString &path)
{
    if (m_times.remove(QFileInfo(path).fileName()) > 0)
        save();
}

FileStore::Times &FileStore::entry(const QString &path)
{
    return m_times[QFileInfo(path).fileName()];
}

bool FileStore::load(QString *error)
{
    QFile index(m_dir.filePath(QString::fromLatin1(IndexName)));
    if (index.exists() && !index.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read ") + index.fileName();
        return false;
    }
    while (index.isOpen() && !index.atEnd()) {
        const QList<QByteArray> fields = index.readLine().trimmed().split(' ');
        if (fields.size() == 3 && isStream(QString::fromLatin1(fields[0])))
            m_times.insert(QString::fromLatin1(fields[0]),
                           {fields[1].toLongLong(), fields[2].toLongLong()});
    }
    trimUnfinished();
    return true;
}

// An upload whose end the service did not see, because it was stopped or crashed while the
// data came, keeps its whole runs only, as after a drop: its resume starts where one starts.
// Links and other entries that are not files are listed too, so that the log names them.
void FileStore::trimUnfinished()
{
    for (const QString &name : m_dir.entryList(QDir::Files | QDir::System | QDir::Hidden)) {
        if (isStream(name) && m_times.value(name).uploadEnded <= 0)
            trimStream(m_dir.filePath(name));
    }
}

// Written beside the index and renamed over it, so that a crash leaves the old index or the new.
void FileStore::save()
{
    QSaveFile index(m_dir.filePath(QString::fromLatin1(IndexName)));
    if (index.open(QIODevice::WriteOnly)) {
        for (auto it = m_times.cbegin(); it != m_times.cend(); ++it)
            index.write(QStringLiteral("%1 %2 %3\n")
                                .arg(it.key())
                                .arg(it.value().uploadEnded)
                                .arg(it.value().lastDownload)
                                .toLatin1());
    }
    if (!index.commit())
        EventLog::print(QStringLiteral("error cannot write ") + index.fileName());
}
