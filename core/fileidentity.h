#pragma once

#include <QtGlobal>

class QDataStream;
class QFile;
class QString;
class StreamReader;

// What tells one file on the disk from another: its device and inode, with its birth time
// where the file system keeps one, and the size and modification time its writer left. A
// name can be taken over by another file at any time; these cannot.
class FileIdentity
{
public:
    // The bytes write() takes.
    static constexpr int StoredSize = 5 * 8 + 1;

    FileIdentity() = default;
    // The regular file at the path, or a null identity when there is none.
    static FileIdentity ofPath(const QString &path);
    // The file the open handle writes, wherever its name went.
    static FileIdentity ofOpenFile(const QFile &file);

    bool isNull() const { return m_inode == 0 && m_device == 0; }
    qint64 size() const { return m_size; }
    // The same identity, taken while its writer goes on growing the file.
    FileIdentity whileWritten() const;
    bool sameFile(const FileIdentity &other) const;
    // The file now is this one: as it was left, or, taken while written, grown since and never
    // older. A new file that reuses the inode differs in birth time, or else in size or time.
    bool admits(const FileIdentity &now) const;

    void write(QDataStream &out) const;
    static FileIdentity read(StreamReader &in);

private:
    // statx() on the path relative to the folder handle, or on the handle itself.
    static FileIdentity take(int folder, const char *path, int flags);

    quint64 m_device = 0;
    quint64 m_inode = 0;
    qint64 m_bornNs = 0;
    qint64 m_size = 0;
    qint64 m_modifiedNs = 0;
    bool m_written = false;
};
