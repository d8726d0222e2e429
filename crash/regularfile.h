#pragma once

#include <QByteArray>
#include <QString>

// Reads the files a crash report names. A path taken from the details file may name a device,
// a pipe or a huge file: only regular files are read, and never beyond a limit.
class RegularFile
{
public:
    // The bytes of a regular file up to its end; empty when the path names anything else, cannot
    // be opened or holds more than limit bytes. ok, when given, tells whether it was read.
    static QByteArray read(const QString &path, qint64 limit, bool *ok = nullptr);
    // The first bytes of a regular file, at most size of them; empty for anything else.
    static QByteArray head(const QString &path, qint64 size);

private:
    // Reads up to limit + 1 bytes, so that a caller can tell a file that ends at the limit.
    static bool readUpTo(const QString &path, qint64 limit, QByteArray *bytes);
};
