#pragma once

#include <QByteArray>

#include "core/fileidentity.h"

class QDataStream;
class QFile;
class QString;
class StreamReader;

// A download's part as its writer left it: the file's identity, and a digest of a sample of its
// bytes. Where the identity no longer fits (a remount that numbers files anew, a tool that sets
// times, a copy put back), the bytes still tell the part from another file.
class TaskPart
{
public:
    // The bytes read at each end of the part for its sample.
    static constexpr qint64 SampleRun = 64 * 1024;
    static constexpr int SampleDigestSize = 20;
    // The bytes write() takes.
    static constexpr int StoredSize = 1 + FileIdentity::StoredSize + SampleDigestSize;

    TaskPart() = default;
    // A part known by its identity alone, as the file of parts of the last release names it.
    explicit TaskPart(const FileIdentity &identity)
        : m_identity(identity)
    {
    }
    // The part the open handle writes, its sample read back through the handle.
    static TaskPart ofOpenFile(const QFile &file);
    // The regular file at the path as it is now, its sample read from it.
    static TaskPart ofPath(const QString &path);

    bool isNull() const { return m_identity.isNull(); }
    const FileIdentity &identity() const { return m_identity; }
    // The same part, taken while its writer goes on growing it past the bytes sampled.
    TaskPart whileWritten() const;
    // Whether the file at the path holds at least the part's bytes, the sampled ones as they
    // were. A part of no bytes, or without a sample, is held by no other file.
    bool heldBy(const QString &path) const;

    void write(QDataStream &out) const;
    static TaskPart read(StreamReader &in);

private:
    // How a stored part is known.
    enum Kind : quint8 { NoPart = 0, ByIdentity = 1, BySample = 2 };

    static bool openForReading(const QString &path, QFile &file);
    static QByteArray sampleOf(int handle, qint64 size);

    FileIdentity m_identity;
    QByteArray m_sample;
};
