#include "picturefixtures.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>

namespace {

void appendLittleEndian16(QByteArray &bytes, int value)
{
    bytes += char(value & 0xff);
    bytes += char((value >> 8) & 0xff);
}

void appendLittleEndian32(QByteArray &bytes, quint32 value)
{
    appendLittleEndian16(bytes, int(value & 0xffff));
    appendLittleEndian16(bytes, int(value >> 16));
}

void appendBigEndian32(QByteArray &bytes, quint32 value)
{
    char field[4];
    qToBigEndian(value, field);
    bytes.append(field, 4);
}

void appendColour(QByteArray &bytes, QRgb colour)
{
    bytes += char(qRed(colour));
    bytes += char(qGreen(colour));
    bytes += char(qBlue(colour));
}

quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? (crc >> 1) ^ 0xedb88320u : crc >> 1;
    }
    return ~crc;
}

// A chunk with its length and check, which the decoder verifies.
void appendPngChunk(QByteArray &bytes, const char *type, const QByteArray &body)
{
    appendBigEndian32(bytes, quint32(body.size()));
    const QByteArray checked = type + body;
    bytes += checked;
    appendBigEndian32(bytes, crc32(checked));
}

} // namespace

namespace PictureFixtures {

QByteArray saved(const QSize &size, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray gif(const QSize &screen, const QSize &frame, QRgb colour)
{
    QByteArray bytes("GIF89a");
    appendLittleEndian16(bytes, screen.width());
    appendLittleEndian16(bytes, screen.height());
    // A global table of two colours, black first.
    bytes += QByteArray("\x80\x00\x00", 3);
    appendColour(bytes, qRgb(0, 0, 0));
    appendColour(bytes, colour);
    bytes += ',';
    for (int value : {0, 0, frame.width(), frame.height()})
        appendLittleEndian16(bytes, value);
    bytes += '\0';
    // Codes of three bits from a minimum size of 2: clear, colour 1, end.
    bytes += QByteArray("\x02\x02\x4c\x01\x00;", 6);
    return bytes;
}

QByteArray png(const QSize &size, bool withPixels)
{
    QByteArray header;
    appendBigEndian32(header, quint32(size.width()));
    appendBigEndian32(header, quint32(size.height()));
    // Eight bits of grey, no interlacing.
    header += QByteArray("\x08\x00\x00\x00\x00", 5);
    QByteArray bytes("\x89PNG\r\n\x1a\n");
    appendPngChunk(bytes, "IHDR", header);
    if (withPixels) {
        // Each row: filter 0, then its pixels; qCompress puts the length before the zlib stream.
        const QByteArray rows(size.height() * (size.width() + 1), '\0');
        appendPngChunk(bytes, "IDAT", qCompress(rows, 9).mid(4));
    }
    appendPngChunk(bytes, "IEND", QByteArray());
    return bytes;
}

QByteArray icon(const QSize &listed, const QByteArray &entry)
{
    constexpr int EntryOffset = 6 + 16;
    QByteArray bytes;
    // Reserved, an icon, one entry.
    for (int value : {0, 1, 1})
        appendLittleEndian16(bytes, value);
    // 256 is listed as 0.
    bytes += char(listed.width() & 0xff);
    bytes += char(listed.height() & 0xff);
    // No palette, reserved, one plane, 32 bits.
    bytes += QByteArray("\x00\x00\x01\x00\x20\x00", 6);
    appendLittleEndian32(bytes, quint32(entry.size()));
    appendLittleEndian32(bytes, EntryOffset);
    return bytes + entry;
}

} // namespace PictureFixtures
