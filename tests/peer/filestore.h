#pragma once

#include <QDir>
#include <QFile>
#include <QHash>
#include <QScopedPointer>
#include <QString>

class QTemporaryDir;

// The fake file servers' stored files, one per remote path, with when each upload ended and
// when each was last downloaded. In a folder given to it they and their times outlive the
// service and are served again at its next start; without one they live in a temporary folder
// that goes with the service.
class FileStore
{
public:
    struct Times
    {
        qint64 uploadEnded = 0;
        qint64 lastDownload = 0;
    };

    explicit FileStore(const QString &folder = {});
    ~FileStore();

    // Makes or loads the folder; false, with the reason, when it cannot be used.
    bool open(QString *error);
    QString folder() const { return m_dir.path(); }
    // Where the stream of a remote path is kept.
    QString path(const QString &remotePath) const;
    // Opens the stream at path only when it is a regular file of the store itself; anything
    // else there (a link, even to a stored file; a fifo; a folder) is left alone, logged, and
    // fails the open as a missing file would. Writing makes a missing file unless ExistingOnly.
    // The file opened has no name: path stays the stream's.
    static bool openStream(QFile &file, const QString &path, QIODevice::OpenMode mode);
    Times times(const QString &path) const;
    void setUploadEnded(const QString &path, qint64 seconds);
    void setLastDownload(const QString &path, qint64 seconds);
    void forget(const QString &path);

private:
    bool load(QString *error);
    void trimUnfinished();
    void save();
    Times &entry(const QString &path);

    QString m_folder;
    QScopedPointer<QTemporaryDir> m_temporary;
    QDir m_dir;
    // Keyed by the stored file's name, so that the folder may move.
    QHash<QString, Times> m_times;
};
