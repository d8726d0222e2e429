#pragma once

#include "crash/reportitem.h"

#include <QByteArray>
#include <QHash>
#include <QString>

// The body of the report's upload: one form part for every included item that is not a custom
// field, file parts compressed, then the closing line. The body is built whole in memory.
class MultipartForm
{
public:
    // A file item beyond this is sent empty: a dump or log that large is no report.
    static constexpr qint64 MaxFileBytes = 64 * 1024 * 1024;

    static QByteArray build(const QHash<QString, ReportItem> &items, const QByteArray &boundary);
    static QByteArray contentType(const QByteArray &boundary);
    // A new random boundary: a UUID without braces, 36 characters.
    static QByteArray newBoundary();

private:
    static QByteArray filePart(const QByteArray &path);
};
