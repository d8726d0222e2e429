#include "crash/regularfile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 PieceSize = 64 * 1024;

// Opening without blocking keeps a pipe with no writer from holding the reporter; fstat on the
// open descriptor judges the file that is read, not one a rename put there meanwhile.
int openRegular(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

QByteArray RegularFile::read(const QString &path, qint64 limit, bool *ok)
{
    QByteArray bytes;
    const bool read = readUpTo(path, limit, &bytes) && bytes.size() <= limit;
    if (ok)
        *ok = read;
    return read ? bytes : QByteArray();
}

QByteArray RegularFile::head(const QString &path, qint64 size)
{
    QByteArray bytes;
    if (!readUpTo(path, size, &bytes))
        return QByteArray();
    return bytes.left(int(size));
}

// In pieces: a file that grows while it is read must not make one buffer of the limit at once.
bool RegularFile::readUpTo(const QString &path, qint64 limit, QByteArray *bytes)
{
    const int fd = openRegular(path);
    if (fd < 0)
        return false;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    while (bytes->size() <= limit) {
        const QByteArray piece = file.read(qMin(PieceSize, limit + 1 - bytes->size()));
        if (piece.isEmpty())
            break;
        *bytes += piece;
    }
    return file.error() == QFileDevice::NoError;
}
