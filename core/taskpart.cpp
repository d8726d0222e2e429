/*
 * Tells a download's part from another file by a stored identity and a SHA-1 digest of bytes from
 * its two ends. A part is taken from an open handle or a path, written to a stream as a record of
 * fixed length and read back from one. A later check samples the file at a path over the stored
 * size and compares digests.
 */
#include "core/taskpart.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QString>

#include "core/streamreader.h"

namespace {

// pread() leaves the handle's own offset alone, so sampling through a writer's handle does not
// move where it writes next.
bool readAt(int handle, char *into, qint64 length, qint64 offset)
{
    while (length > 0) {
        const ssize_t got = ::pread(handle, into, size_t(length), off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file: a file shorter than expected fails instead of leaving the
        // buffer partly filled.
        if (got <= 0)
            return false;
        into += got;
        offset += got;
        length -= got;
    }
    return true;
}

} // namespace

TaskPart TaskPart::ofOpenFile(const QFile &file)
{
    TaskPart part(FileIdentity::ofOpenFile(file));
    if (!part.isNull())
        part.m_sample = sampleOf(file.handle(), part.m_identity.size());
    return part;
}

TaskPart TaskPart::ofPath(const QString &path)
{
    QFile file;
    return openForReading(path, file) ? ofOpenFile(file) : TaskPart(FileIdentity::ofPath(path));
}

// Not blocking, so that a pipe put at the path in the meantime cannot hold the open up.
bool TaskPart::openForReading(const QString &path, QFile &file)
{
    const int handle
            = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (handle < 0)
        return false;
    // QFile closes the handle only once it has opened on it; until then it must be closed here.
    if (file.open(
                handle, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        return true;
    ::close(handle);
    return false;
}

TaskPart TaskPart::whileWritten() const
{
    TaskPart part = *this;
    part.m_identity = m_identity.whileWritten();
    return part;
}

bool TaskPart::heldBy(const QString &path) const
{
    QFile file;
    if (m_sample.isEmpty() || !openForReading(path, file))
        return false;
    const FileIdentity now = FileIdentity::ofOpenFile(file);
    // Sampled over the stored size, not the present one, so a file that has since grown still
    // matches.
    return !now.isNull() && now.size() >= m_identity.size()
            && sampleOf(file.handle(), m_identity.size()) == m_sample;
}

// The first and the last run below the size, read once each where they overlap; the digest
// of none is empty, since nothing can be told by it.
QByteArray TaskPart::sampleOf(int handle, qint64 size)
{
    if (handle < 0 || size <= 0)
        return {};
    const qint64 head = qMin(size, SampleRun);
    // For 200000 bytes the runs start at 0 and 134464, 131072 bytes in all; for 100000 the second
    // starts at 65536 and adds the remaining 34464.
    const qint64 tail = qMax(head, size - SampleRun);
    QByteArray bytes(int(head + size - tail), Qt::Uninitialized);
    if (!readAt(handle, bytes.data(), head, 0)
        || !readAt(handle, bytes.data() + head, size - tail, tail))
        return {};
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

void TaskPart::write(QDataStream &out) const
{
    const Kind kind = isNull() ? NoPart : m_sample.isEmpty() ? ByIdentity : BySample;
    out << quint8(kind);
    (kind == NoPart ? FileIdentity() : m_identity).write(out);
    // Zeros fill the digest's place, since the reader counts records by their fixed size.
    const QByteArray digest = kind == BySample ? m_sample : QByteArray(SampleDigestSize, '\0');
    out.writeRawData(digest.constData(), SampleDigestSize);
}

TaskPart TaskPart::read(StreamReader &in)
{
    const quint8 kind = in.number<quint8>();
    TaskPart part(FileIdentity::read(in));
    char digest[SampleDigestSize] = {};
    in.raw(digest, SampleDigestSize);
    // Judged only after the whole record is consumed, so the stream stands at the next one
    // whatever the kind.
    if (kind > BySample) {
        in.setStatus(QDataStream::ReadCorruptData);
        return {};
    }
    if (kind == NoPart)
        return {};
    if (kind == BySample && !part.isNull())
        part.m_sample = QByteArray(digest, SampleDigestSize);
    return part;
}
