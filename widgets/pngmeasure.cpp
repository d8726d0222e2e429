#include "widgets/pngmeasure.h"

#include <QtEndian>

#include "widgets/countinginflater.h"

namespace {

const QByteArray PngSignature("\x89PNG\r\n\x1a\n");
constexpr int SignatureEnd = 8;
constexpr int ChunkHeader = 8;
constexpr int ChunkOverhead = 12;
constexpr int HeaderBody = 13;
// No screen is that wide or high; beyond it the rows' bound only has to stay in range.
constexpr int LargestSide = 1 << 24;

quint32 pngField(const char *at)
{
    return qFromBigEndian<quint32>(at);
}

// Bits per pixel of the header's colour type and depth; 0 for a type the decoder refuses.
int pngBitsPerPixel(int colourType, int depth)
{
    static const int Channels[] = {1, 0, 3, 1, 2, 0, 4};
    return colourType >= 0 && colourType <= 6 ? Channels[colourType] * depth : 0;
}

// The rows of one pass over every step-th pixel from a start: each with its filter byte. A pass
// is its start's x and y and its steps across and down.
qint64 passBytes(const QSize &size, int bitsPerPixel, const int (&pass)[4])
{
    const auto [x, y, across, down] = pass;
    const qint64 width = size.width() > x ? (size.width() - x + across - 1) / across : 0;
    const qint64 height = size.height() > y ? (size.height() - y + down - 1) / down : 0;
    // An empty pass has no rows, and so no filter bytes either.
    return width > 0 && height > 0 ? height * (1 + (width * bitsPerPixel + 7) / 8) : 0;
}

// The offset in a text or profile chunk's body where its compressed part starts, or -1 when it
// has none: after the keyword and the method, and for international text after its flag, its
// language and its translated keyword.
int compressedAt(const QByteArray &type, const QByteArray &body)
{
    const int keywordEnd = body.indexOf('\0');
    if (keywordEnd < 0)
        return -1;
    if (type != "iTXt")
        return keywordEnd + 2;
    if (keywordEnd + 1 >= body.size() || body.at(keywordEnd + 1) == 0)
        return -1;
    const int languageEnd = body.indexOf('\0', keywordEnd + 3);
    const int translatedEnd = languageEnd < 0 ? -1 : body.indexOf('\0', languageEnd + 1);
    return translatedEnd < 0 ? -1 : translatedEnd + 1;
}

// What the image data inflates to: its rows, or the seven passes' rows when interlaced.
qint64 pngRowBytes(const QSize &size, int bitsPerPixel, bool interlaced)
{
    static const int Whole[4] = {0, 0, 1, 1};
    static const int Passes[7][4] = {{0, 0, 8, 8},
                                     {4, 0, 8, 8},
                                     {0, 4, 4, 8},
                                     {2, 0, 4, 4},
                                     {0, 2, 2, 4},
                                     {1, 0, 2, 2},
                                     {0, 1, 1, 2}};
    const QSize bounded = size.boundedTo(QSize(LargestSide, LargestSide));
    if (!interlaced)
        return passBytes(bounded, bitsPerPixel, Whole);
    qint64 total = 0;
    for (const auto &pass : Passes)
        total += passBytes(bounded, bitsPerPixel, pass);
    return total;
}

// Feeds part of a stream whose whole may inflate to bound, taking what it inflates off budget.
bool inflatesWithin(
        CountingInflater &inflater, const char *data, int length, qint64 bound, qint64 *budget)
{
    const qint64 before = inflater.count();
    inflater.feed(data, length, before + qMin(*budget, bound - before));
    *budget -= inflater.count() - before;
    return inflater.count() <= bound && *budget >= 0;
}

// A text or profile chunk, which the decoder inflates whole; ancillary holds what those before
// it came to.
bool ancillaryWithin(const QByteArray &type,
                     const QByteArray &body,
                     qint64 *ancillary,
                     qint64 *budget)
{
    if (type != "zTXt" && type != "iTXt" && type != "iCCP")
        return true;
    const int at = compressedAt(type, body);
    if (at < 0 || at > body.size())
        return true;
    CountingInflater inflater;
    const bool within = inflatesWithin(inflater,
                                       body.constData() + at,
                                       body.size() - at,
                                       PngMeasure::AncillaryBytes - *ancillary,
                                       budget);
    *ancillary += inflater.count();
    return within;
}

} // namespace

bool PngMeasure::isPng(const QByteArray &data)
{
    return data.startsWith(PngSignature);
}

QSize PngMeasure::size(const QByteArray &data)
{
    constexpr int SizeEnd = 24;
    if (!isPng(data) || data.size() < SizeEnd || data.mid(12, 4) != "IHDR")
        return QSize();
    return QSize(qint32(pngField(data.constData() + 16)), qint32(pngField(data.constData() + 20)));
}

bool PngMeasure::keepsToRows(const QByteArray &data, qint64 *budget)
{
    const QSize declared = size(data);
    if (!declared.isValid() || data.size() < SignatureEnd + ChunkHeader + HeaderBody)
        return false;
    const char *header = data.constData() + SignatureEnd + ChunkHeader;
    const int bits = pngBitsPerPixel(quint8(header[9]), quint8(header[8]));
    if (bits == 0)
        return false;
    const qint64 rows = pngRowBytes(declared, bits, header[12] != 0);
    CountingInflater image;
    qint64 ancillary = 0;
    for (qint64 at = SignatureEnd; at + ChunkHeader <= data.size();) {
        const qint64 length = pngField(data.constData() + at);
        const QByteArray type = data.mid(int(at) + 4, 4);
        *budget -= ChunkOverhead;
        if (type == "IEND" || *budget < 0)
            return *budget >= 0;
        const QByteArray body = QByteArray::fromRawData(
                data.constData() + at + ChunkHeader,
                int(qMin<qint64>(length, data.size() - at - ChunkHeader)));
        if (type == "IDAT" && !inflatesWithin(image, body.constData(), body.size(), rows, budget))
            return false;
        if (!ancillaryWithin(type, body, &ancillary, budget))
            return false;
        at += ChunkOverhead + length;
    }
    return true;
}
