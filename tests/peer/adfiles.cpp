#include "adfiles.h"

#include <QDataStream>

QByteArray AdFiles::png(int width, int height)
{
    QByteArray rows;
    quint32 seed = 1;
    for (int y = 0; y < height; ++y) {
        rows.append('\0'); // no filter
        for (int x = 0; x < width * 3; ++x) {
            seed = seed * 1103515245u + 12345u;
            rows.append(char(seed >> 24));
        }
    }
    QByteArray header;
    QDataStream out(&header, QIODevice::WriteOnly);
    // 8 bits a sample, colour type 2 (RGB), deflate, standard filters, no interlace.
    out << quint32(width) << quint32(height) << quint8(8) << quint8(2) << quint8(0) << quint8(0)
        << quint8(0);
    // qCompress writes a zlib stream behind a length of its own.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header)
            + pngChunk("IDAT", qCompress(rows).mid(4)) + pngChunk("IEND", QByteArray());
}

QByteArray AdFiles::pngChunk(const char *type, const QByteArray &data)
{
    QByteArray chunk;
    QDataStream out(&chunk, QIODevice::WriteOnly);
    const QByteArray body = QByteArray(type) + data;
    out << quint32(data.size());
    out.writeRawData(body.constData(), body.size());
    out << crc32(body);
    return chunk;
}

quint32 AdFiles::crc32(const QByteArray &data)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray AdFiles::gif(int width, int height, int frames)
{
    QByteArray file("GIF89a");
    // A global table of four colours (size field 1), colour resolution 8 bits.
    file += littleEndian(quint16(width)) + littleEndian(quint16(height));
    file += QByteArray("\xf1\x00\x00", 3);
    file += QByteArray("\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\xff", 12);
    file += QByteArray("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (int i = 0; i < frames; ++i)
        file += gifFrame(width, height, quint8(i % 4));
    return file + ';';
}

// Codes of 3 bits: the minimum code size 2, and a clear code after every two pixels so that
// the decoder's table never grows into 4-bit codes.
QByteArray AdFiles::gifFrame(int width, int height, quint8 colour)
{
    constexpr quint32 Clear = 4;
    constexpr quint32 End = 5;
    QByteArray packed;
    quint32 bits = 0;
    int count = 0;
    const auto put = [&](quint32 code) {
        bits |= code << count;
        count += 3;
        while (count >= 8) {
            packed.append(char(bits & 0xff));
            bits >>= 8;
            count -= 8;
        }
    };
    put(Clear);
    for (int pixel = 0; pixel < width * height; ++pixel) {
        put(colour);
        if (pixel % 2 == 1)
            put(Clear);
    }
    put(End);
    if (count > 0)
        packed.append(char(bits & 0xff));

    // A delay of 10 hundredths before the next frame.
    QByteArray frame("\x21\xf9\x04\x00\x0a\x00\x00\x00", 8);
    frame += QByteArray("\x2c\x00\x00\x00\x00", 5) + littleEndian(quint16(width))
            + littleEndian(quint16(height)) + QByteArray(1, '\0') + QByteArray(1, '\x02');
    for (int at = 0; at < packed.size(); at += 255) {
        const QByteArray block = packed.mid(at, 255);
        frame += char(block.size()) + block;
    }
    return frame + QByteArray(1, '\0');
}

QByteArray AdFiles::littleEndian(quint16 value)
{
    return QByteArray(1, char(value & 0xff)) + char(value >> 8);
}
