/*
 * Takes a snapshot of a regular file from the kernel and compares it with a later one. Snapshots
 * by path and by handle both go through take(), and a failed one is null, which matches nothing.
 * admits() first asks sameFile(), then judges size and time by whether whileWritten() marked the
 * stored snapshot.
 */
#include "core/fileidentity.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QDataStream>
#include <QFile>
#include <QString>

#include "core/streamreader.h"

namespace {

qint64 nanoseconds(qint64 seconds, qint64 fraction)
{
    return seconds * 1000000000 + fraction;
}

// Both calls give the device alike, so that an identity stored under one reads under the other.
quint64 device(quint64 major, quint64 minor)
{
    // The minor number fills the low 32 bits: major 8, minor 1 gives 0x800000001.
    return (major << 32) | minor;
}

} // namespace

FileIdentity FileIdentity::ofPath(const QString &path)
{
    if (path.isEmpty())
        return {};
    return take(AT_FDCWD, QFile::encodeName(path).constData(), 0);
}

FileIdentity FileIdentity::ofOpenFile(const QFile &file)
{
    const int handle = file.handle();
    // With AT_EMPTY_PATH the empty name stands for the handle itself, so a rename does not matter.
    return handle < 0 ? FileIdentity() : take(handle, "", AT_EMPTY_PATH);
}

// A kernel or sandbox without statx() still gives everything but the birth time.
FileIdentity FileIdentity::take(int folder, const char *path, int flags)
{
    FileIdentity identity;
    struct statx found = {};
    if (statx(folder, path, flags, STATX_BASIC_STATS | STATX_BTIME, &found) == 0) {
        if (!S_ISREG(found.stx_mode))
            return {};
        identity.m_device = device(found.stx_dev_major, found.stx_dev_minor);
        identity.m_inode = found.stx_ino;
        // Without this bit the birth time stays 0, and sameFile() then compares zeros.
        if (found.stx_mask & STATX_BTIME)
            identity.m_bornNs = nanoseconds(found.stx_btime.tv_sec, found.stx_btime.tv_nsec);
        identity.m_size = qint64(found.stx_size);
        identity.m_modifiedNs = nanoseconds(found.stx_mtime.tv_sec, found.stx_mtime.tv_nsec);
        return identity;
    }
    struct stat plain = {};
    // errno must be read before fstatat() can overwrite it; other errors, such as a missing file,
    // give a null identity.
    const bool missing = errno == ENOSYS || errno == EPERM;
    if (!missing || fstatat(folder, path, &plain, flags) != 0 || !S_ISREG(plain.st_mode))
        return {};
    identity.m_device = device(major(plain.st_dev), minor(plain.st_dev));
    identity.m_inode = quint64(plain.st_ino);
    identity.m_size = qint64(plain.st_size);
    identity.m_modifiedNs = nanoseconds(plain.st_mtim.tv_sec, plain.st_mtim.tv_nsec);
    return identity;
}

FileIdentity FileIdentity::whileWritten() const
{
    FileIdentity identity = *this;
    identity.m_written = !isNull();
    return identity;
}

bool FileIdentity::sameFile(const FileIdentity &other) const
{
    return !isNull() && m_device == other.m_device && m_inode == other.m_inode
            && m_bornNs == other.m_bornNs;
}

bool FileIdentity::admits(const FileIdentity &now) const
{
    if (!sameFile(now))
        return false;
    // Taken at 100 bytes while written, it admits 150 bytes later but not 90; unmarked, it admits
    // only 100 with the same time.
    if (m_written)
        return now.m_size >= m_size && now.m_modifiedNs >= m_modifiedNs;
    return now.m_size == m_size && now.m_modifiedNs == m_modifiedNs;
}

void FileIdentity::write(QDataStream &out) const
{
    out << m_device << m_inode << m_bornNs << m_size << m_modifiedNs << m_written;
}

FileIdentity FileIdentity::read(StreamReader &in)
{
    FileIdentity identity;
    // The order and widths must match write(): five 8-byte numbers and a flag byte, the 41 bytes
    // of StoredSize.
    identity.m_device = in.number<quint64>();
    identity.m_inode = in.number<quint64>();
    identity.m_bornNs = in.number<qint64>();
    identity.m_size = in.number<qint64>();
    identity.m_modifiedNs = in.number<qint64>();
    identity.m_written = in.boolean();
    return identity;
}
