/*
 * Builds picture files in memory, either by running Qt's encoders and splicing segments into their
 * output or by writing each field by hand. The helpers at the top write numbers in either byte
 * order, PNG chunks with their checks, zlib streams of zeros and GIF code streams. For a GIF,
 * `lzwCodes` turns pixels into codes, `packedCodes` packs codes into bits and sub-blocks, and
 * `gifOf` puts the headers around them. Several builders cut another's output at fixed offsets, so
 * a change to the layout of `gifOf` or `pngHeader` has to be carried into them.
 */
#include "picturefixtures.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QImageWriter>
#include <QRect>
#include <QtEndian>

#include <zlib.h>

namespace {

void appendBigEndian16(QByteArray &bytes, int value)
{
    bytes += char(value >> 8 & 0xff);
    bytes += char(value & 0xff);
}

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
    // The CRC that PNG uses, worked bit by bit from the lowest: the register starts with all bits
    // set and is inverted at the end.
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
    // The check covers the type and the body, but not the length before them.
    const QByteArray checked = type + body;
    bytes += checked;
    appendBigEndian32(bytes, crc32(checked));
}

// `count` zero bytes as a zlib stream. Each flush leaves the compressor where a new stream
// would start, so one flushed mebibyte, repeated, stands for gigabytes built in moments.
QByteArray deflatedZeros(qint64 count)
{
    constexpr int Block = 1 << 20;
    const QByteArray zeros(Block, '\0');
    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    const auto deflated = [&](qint64 length, int flush) {
        QByteArray out(Block, '\0');
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        stream.avail_in = uInt(length);
        stream.next_out = reinterpret_cast<Bytef *>(out.data());
        stream.avail_out = uInt(out.size());
        deflate(&stream, flush);
        out.chop(int(stream.avail_out));
        return out;
    };
    // The stream's own header comes out here, apart, so that the repeated block does not carry it
    // along.
    QByteArray bytes = deflated(0, Z_FULL_FLUSH);
    const QByteArray whole = deflated(Block, Z_FULL_FLUSH);
    // For 2.5 mebibytes the whole block goes in twice, and the remaining half is compressed on its
    // own.
    for (qint64 n = 0; n < count / Block; ++n)
        bytes += whole;
    bytes += deflated(count % Block, Z_FULL_FLUSH);
    bytes += deflated(0, Z_FINISH);
    deflateEnd(&stream);
    // The check of what the stream stands for, not of the little the compressor saw.
    bytes.chop(4);
    // The Adler-32 check of n zero bytes has 1 in its low half and n modulo 65521 in its high
    // half: 272 bytes give 0x01100001.
    appendBigEndian32(bytes, quint32(count % 65521) << 16 | 1);
    return bytes;
}

QByteArray pngHeader(const QSize &size, bool interlaced)
{
    QByteArray header;
    appendBigEndian32(header, quint32(size.width()));
    appendBigEndian32(header, quint32(size.height()));
    // Eight bits of grey.
    header += QByteArray("\x08\x00\x00\x00", 4);
    header += char(interlaced);
    QByteArray bytes("\x89PNG\r\n\x1a\n");
    appendPngChunk(bytes, "IHDR", header);
    return bytes;
}

QByteArray pngEnded(QByteArray bytes)
{
    appendPngChunk(bytes, "IEND", QByteArray());
    return bytes;
}

// The codes in as many bits as the decoder reads each in: one more than the minimum after a
// clear, growing as the dictionary does, in sub-blocks.
QByteArray packedCodes(int minimum, const QVector<int> &codes)
{
    constexpr int MaxCodes = 4096;
    const int clear = 1 << minimum;
    QByteArray packed;
    quint32 bits = 0;
    int bitCount = 0;
    int width = minimum + 1;
    int next = clear + 2;
    bool first = true;
    // Codes are packed from the lowest bit up. At minimum 2 the codes 4, 1, 5 take three bits each
    // and make 4 + 1 × 8 + 5 × 64 = 332, the bytes 0x4c and 0x01.
    for (const int code : codes) {
        bits |= quint32(code) << bitCount;
        for (bitCount += width; bitCount >= 8; bitCount -= 8, bits >>= 8)
            packed += char(bits & 0xff);
        // `next` counts entries as the decoder does. The first code after a clear makes none, as
        // no string stands before it. At minimum 8 the count starts at 258, and the width goes
        // from 9 to 10 bits when it reaches 512. It stays at 12 bits from there on, even with the
        // dictionary full, until a clear.
        if (code == clear) {
            width = minimum + 1;
            next = clear + 2;
        } else if (!first && next < MaxCodes && ++next >= 1 << width && width < 12) {
            ++width;
        }
        first = code == clear;
    }
    if (bitCount > 0)
        packed += char(bits & 0xff);
    QByteArray blocks(1, char(minimum));
    // A sub-block's length has one byte: 300 bytes become blocks of 255 and 45. The zero length
    // after them ends the list.
    for (int at = 0; at < packed.size(); at += 255) {
        const QByteArray block = packed.mid(at, 255);
        blocks += char(block.size()) + block;
    }
    return blocks + '\0';
}

// A GIF of one frame, with a global table of `colours`, a power of two.
QByteArray gifOf(const QSize &screen,
                 const QRect &frame,
                 const QVector<QRgb> &colours,
                 const QByteArray &codes)
{
    QByteArray bytes("GIF89a");
    appendLittleEndian16(bytes, screen.width());
    appendLittleEndian16(bytes, screen.height());
    // The size is written as the power of two less one: 2 colours give the flags 0x80 and 256 give
    // 0x87. The top bit says that a global table follows.
    int tableBits = 1;
    while (2 << (tableBits - 1) < colours.size())
        ++tableBits;
    bytes += char(0x80 | (tableBits - 1));
    bytes += QByteArray("\x00\x00", 2);
    for (const QRgb colour : colours)
        appendColour(bytes, colour);
    bytes += ',';
    for (int value : {frame.x(), frame.y(), frame.width(), frame.height()})
        appendLittleEndian16(bytes, value);
    // The frame's flags: no table of its own, no interlacing.
    bytes += '\0';
    return bytes + codes + ';';
}

// A compressor's codes for the pixels: the longest string known, then that string with the
// next pixel made an entry, and a clear once the dictionary is full.
QVector<int> lzwCodes(const QByteArray &pixels, int minimum)
{
    // Four pixels of colour 0 at minimum 8 give 256, 0, 258, 0, 257. The second pixel makes entry
    // 258 for the pair, which the next two pixels then use, and the last pixel is written before
    // the end code. `pixels` must hold at least one pixel.
    const int clear = 1 << minimum;
    QHash<quint32, int> entries;
    QVector<int> codes{clear};
    int next = clear + 2;
    int string = quint8(pixels.at(0));
    for (int at = 1; at < pixels.size(); ++at) {
        const quint8 pixel = quint8(pixels.at(at));
        const quint32 key = quint32(string) << 8 | pixel;
        if (entries.contains(key)) {
            string = entries.value(key);
            continue;
        }
        codes << string;
        if (next < 4096) {
            entries.insert(key, next++);
        } else {
            // The string before the clear is already written; the current pixel starts the first
            // string of the new dictionary.
            codes << clear;
            entries.clear();
            next = clear + 2;
        }
        string = pixel;
    }
    return codes << string << clear + 1;
}

} // namespace

namespace PictureFixtures {

QImage stripes(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, (x / 3 + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 200));
    }
    return image;
}

QImage noise(const QSize &size)
{
    QImage image(size, QImage::Format_Indexed8);
    QVector<QRgb> colours;
    for (int n = 0; n < 256; ++n)
        colours << qRgb(n, 255 - n, n / 2);
    image.setColorTable(colours);
    // The fixed start value gives the same picture on each run. Every seventh column, from column
    // 0, keeps only two bits and so has four colours: the first pixel's value, 16838, becomes
    // index 2.
    quint32 state = 1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            state = state * 1103515245 + 12345;
            image.setPixel(x, y, (state >> 16) & (x % 7 ? 0xff : 0x3));
        }
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

QByteArray saved(const QSize &size, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return saved(image, format);
}

QByteArray saved(const QImage &image, const char *format, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

QByteArray gif(const QSize &screen, const QSize &frame, QRgb colour, const QPoint &at)
{
    // Clear, colour 1, end.
    return gifOf(screen, QRect(at, frame), {qRgb(0, 0, 0), colour}, packedCodes(2, {4, 1, 5}));
}

QByteArray gifCodes(const QSize &frame, int minimum, const QVector<int> &codes)
{
    return gifOf(frame,
                 QRect(QPoint(), frame),
                 QVector<QRgb>(1 << minimum, qRgb(0, 0, 0)),
                 packedCodes(minimum, codes));
}

QByteArray gifEncoded(const QImage &image)
{
    const QImage indexed = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    QByteArray pixels;
    // Copied row by row, since scan lines are padded to a multiple of four bytes and the padding
    // must not count as pixels.
    for (int y = 0; y < indexed.height(); ++y)
        pixels.append(reinterpret_cast<const char *>(indexed.constScanLine(y)), indexed.width());
    QVector<QRgb> colours = indexed.colorTable();
    // Fills the table to the 256 entries that a minimum size of 8 stands for; `gifAnimated` relies
    // on this length for its offsets.
    colours.resize(256);
    return gifOf(indexed.size(), indexed.rect(), colours, packedCodes(8, lzwCodes(pixels, 8)));
}

QByteArray gifGrowingStrings(int rounds)
{
    // The strings of a round are 1 to 3839 pixels long, so it makes 3839 × 3840 / 2 = 7370880
    // pixels, far more than the 1 × 1 frame holds.
    constexpr int Clear = 256;
    QVector<int> codes;
    for (int round = 0; round < rounds; ++round) {
        codes << Clear << 0;
        // Each code is the next one to be made: the string before it and its first pixel.
        for (int code = Clear + 2; code < 4096; ++code)
            codes << code;
    }
    return gifCodes(QSize(1, 1), 8, codes << Clear + 1);
}

QByteArray png(const QSize &size, bool withPixels)
{
    // Each row has a filter byte before its pixels, one byte each: 16 × 16 takes 16 × 17 = 272
    // bytes. Without pixels the file is the signature, header and end: 8 + 25 + 12 = 45 bytes.
    return withPixels ? pngInflatingTo(size, qint64(size.height()) * (size.width() + 1))
                      : pngEnded(pngHeader(size, false));
}

QByteArray pngInflatingTo(const QSize &size, qint64 inflated, bool interlaced, int chunks)
{
    QByteArray bytes = pngHeader(size, interlaced);
    const QByteArray data = deflatedZeros(inflated);
    // Rounded up, so that there are never more than `chunks` parts, though there may be fewer: 10
    // bytes over 6 chunks make five parts of 2. `chunks` must be at least 1.
    const int part = (data.size() + chunks - 1) / chunks;
    for (int at = 0; at < data.size(); at += part)
        appendPngChunk(bytes, "IDAT", data.mid(at, part));
    return pngEnded(bytes);
}

QByteArray pngWithCompressedChunk(const char *chunk, qint64 inflated, int count)
{
    // Before the compressed part: a keyword and the method, and for international text its
    // flag, language and translated keyword.
    const QByteArray type(chunk);
    const QByteArray before
            = type == "iTXt" ? QByteArray("Comment\0\1\0\0\0", 12) : QByteArray("Comment\0\0", 9);
    QByteArray bytes = pngHeader(QSize(16, 16), false);
    const QByteArray body = before + deflatedZeros(inflated);
    for (int n = 0; n < count; ++n)
        appendPngChunk(bytes, chunk, body);
    appendPngChunk(bytes, "IDAT", deflatedZeros(16 * 17));
    return pngEnded(bytes);
}

QByteArray jpegWithEmptyScans(const QSize &size, int emptyScans)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes = saved(image, "JPEG", true);
    // The last scan's header, with no data after it, over and over before the end.
    const int last = bytes.lastIndexOf("\xff\xda");
    // The two bytes after the marker are the header's length, high byte first, which counts itself
    // but not the marker: a length of 8 gives ten bytes to copy.
    const QByteArray header
            = bytes.mid(last, 2 + (quint8(bytes.at(last + 2)) << 8 | quint8(bytes.at(last + 3))));
    // The file's last two bytes are its end marker, so the scans go in before it.
    bytes.insert(bytes.size() - 2, header.repeated(emptyScans));
    return bytes;
}

QByteArray bitmapTopDown(const QSize &size)
{
    // The height follows the file header of 14 bytes and two fields of four bytes, the info
    // header's size and the width.
    constexpr int HeightAt = 22;
    QByteArray bytes = saved(size, "BMP");
    // One colour throughout: the rows read the same either way.
    qToLittleEndian(-size.height(), bytes.data() + HeightAt);
    return bytes;
}

QByteArray icon(const QSize &listed, const QByteArray &entry)
{
    return icon(listed, QByteArrayList{entry});
}

QByteArray icon(const QSize &listed, const QByteArrayList &entries)
{
    constexpr int DirectoryEnd = 6;
    constexpr int EntryLength = 16;
    QByteArray bytes;
    // Reserved, an icon, the entries.
    for (int value : {0, 1, int(entries.size())})
        appendLittleEndian16(bytes, value);
    // The pictures follow the whole directory in the order of their entries. With two entries the
    // first starts at 6 + 2 × 16 = 38, and if it has 100 bytes, the second starts at 138.
    quint32 offset = DirectoryEnd + EntryLength * entries.size();
    for (const QByteArray &entry : entries) {
        // 256 is listed as 0.
        bytes += char(listed.width() & 0xff);
        bytes += char(listed.height() & 0xff);
        // No palette, reserved, one plane, 32 bits.
        bytes += QByteArray("\x00\x00\x01\x00\x20\x00", 6);
        appendLittleEndian32(bytes, quint32(entry.size()));
        appendLittleEndian32(bytes, offset);
        offset += entry.size();
    }
    return bytes + entries.join();
}

QByteArray jpegWithEmptyMarkers(int count)
{
    const QByteArray base = saved(QSize(16, 16), "JPEG");
    // The length of 2 counts only its own two bytes, which leaves the comment empty. The comments
    // go right after the start marker.
    const QByteArray comments = QByteArray("\xFF\xFE\x00\x02", 4).repeated(count);
    return base.left(2) + comments + base.mid(2);
}

QByteArray jpegRestartBeforeEveryBlock(const QSize &size)
{
    const QByteArray base = saved(size, "JPEG");
    const int scan = base.indexOf("\xFF\xDA");
    const int header = 2 + (quint8(base.at(scan + 2)) << 8 | quint8(base.at(scan + 3)));
    // The encoder subsamples colour: a block of 16 × 16 pixels a restart.
    const int blocks = ((size.width() + 15) / 16) * ((size.height() + 15) / 16);
    // A 33 × 17 picture has 3 × 2 = 6 blocks and gets the markers 0xD0 to 0xD5. The numbers run
    // through eight values, so a ninth marker would be 0xD0 again.
    QByteArray restarts;
    for (int n = 0; n < blocks; ++n)
        restarts += QByteArray("\xFF") + char(0xD0 + n % 8);
    // The inserted segment sets the restart interval to one block and must stand before the scan
    // it applies to. The encoder's scan header is kept, but its coded data is replaced by the
    // markers.
    return base.left(scan) + QByteArray("\xFF\xDD\x00\x04\x00\x01", 6) + base.mid(scan, header)
            + restarts + QByteArray("\xFF\xD9");
}

QByteArray jpegArithmeticRefinements(const QSize &size, int scans)
{
    // A quantization table of 64 ones; its length, 0x43 = 67, counts two bytes for itself, one for
    // the table's number and the 64 entries.
    QByteArray bytes("\xFF\xD8\xFF\xDB\x00\x43\x00", 7);
    bytes += QByteArray(64, '\x01');
    // 0xCA opens a progressive frame with arithmetic coding. Height comes before width, each in 16
    // bits, so neither may be above 65535.
    bytes += QByteArray("\xFF\xCA\x00\x0B\x08", 5);
    appendBigEndian16(bytes, size.height());
    appendBigEndian16(bytes, size.width());
    bytes += QByteArray("\x01\x01\x11\x00", 4);
    // The first scan of the DC bits, then refinement after refinement of all blocks.
    bytes += QByteArray("\xFF\xDA\x00\x08\x01\x01\x00\x00\x00\x01", 10);
    // The count starts at 1 because the scan above is the first: `scans` of 3 adds two
    // refinements. The last byte, 0x10, says that bit 1 was sent before and bit 0 comes now.
    for (int n = 1; n < scans; ++n)
        bytes += QByteArray("\xFF\xDA\x00\x08\x01\x01\x00\x00\x00\x10", 10);
    return bytes + QByteArray("\xFF\xD9");
}

QByteArray pngWithBadChunks(int count)
{
    const QByteArray base = saved(QSize(16, 16), "PNG");
    // The signature and the header chunk.
    constexpr int HeaderEnd = 8 + 25;
    // A length of 0, the type and a check of 0, with no body between them.
    const QByteArray chunk("\x00\x00\x00\x00vpAg\x00\x00\x00\x00", 12);
    return base.left(HeaderEnd) + chunk.repeated(count) + base.mid(HeaderEnd);
}

QByteArray xbmOfBlankLines(int count)
{
    return QByteArray("#define b_width 8\n#define b_height 8\nstatic char b_bits[] = {\n")
            + QByteArray(count, '\n') + QByteArray("0x00 };\n");
}

QByteArray gifAnimated(const QSize &size, const QVector<QRgb> &colours, const QVector<int> &delays)
{
    // Each frame carries the table of its own picture; the screen's is the first frame's.
    constexpr int TableEnd = 6 + 7 + 256 * 3;
    // The last of these ten bytes holds the frame's flags. It is left out of the copy below and
    // written as 0x87, for a table of 256 colours of the frame's own.
    constexpr int DescriptorBytes = 10;
    QByteArray animation;
    for (int n = 0; n < colours.size(); ++n) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colours.at(n));
        const QByteArray single = gifEncoded(image);
        if (n == 0)
            animation = single.left(TableEnd)
                    + QByteArray("!\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
        // The delay belongs to the frame after it, so this block comes before each descriptor.
        // `delays` needs an entry for each colour.
        animation += QByteArray("!\xF9\x04\x00", 4);
        appendLittleEndian16(animation, delays.at(n));
        animation += QByteArray("\x00\x00", 2);
        // Takes nine bytes of the descriptor from 781, the new flags, the 768 bytes of the table
        // from 13, and the codes from 791. The single picture's closing `;` is dropped, since one
        // ends the whole animation.
        animation += single.mid(TableEnd, DescriptorBytes - 1) + char(0x87)
                + single.mid(13, 256 * 3) + single.mid(TableEnd + DescriptorBytes).chopped(1);
    }
    return animation + ';';
}

} // namespace PictureFixtures
