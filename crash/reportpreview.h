#pragma once

#include <QByteArray>
#include <QString>

// What the report details show of a file, as HTML or plain text, and the size column's text.
class ReportPreview
{
public:
    // The preview reads no more of a file than this.
    static constexpr qint64 MaxBytes = 512000;

    enum Format { Image, Html, PlainText };

    // The preview of the file at path: its format and the text to show.
    static QString ofFile(const QString &path, Format *format);
    static QString hexDump(const QByteArray &bytes);
    static QString xmlHighlight(const QByteArray &bytes);
    // Base 1024 with two decimals in the current locale: 1536 gives "1.50 KB".
    static QString formatSize(qint64 size);
};
