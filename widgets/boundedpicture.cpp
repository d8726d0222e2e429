#include "widgets/boundedpicture.h"

#include <QBuffer>
#include <QImageReader>
#include <QScreen>
#include <QtEndian>

namespace {

// Formats decoded at the size their reader reports. Any other is left out unread: its reader
// may report no size, or one its decoder does not keep to.
const QByteArrayList PlainFormats
        = {"png", "jpeg", "jpg", "bmp", "ppm", "pgm", "pbm", "xbm", "xpm"};

int littleEndian16(const QByteArray &data, int at)
{
    return quint8(data.at(at)) | quint8(data.at(at + 1)) << 8;
}

// The 32-bit field at `at`, which the caller has checked lies within data.
template<typename Field>
Field field(const QByteArray &data, int at)
{
    return qFromUnaligned<Field>(data.constData() + at);
}

// Steps over the sub-blocks from `at`; the offset past their terminator, or -1 when they run
// past the end.
int skipSubBlocks(const QByteArray &data, int at)
{
    while (at < data.size()) {
        const int length = quint8(data.at(at));
        at += 1 + length;
        if (length == 0)
            return at;
    }
    return -1;
}

int colourTableBytes(quint8 flags)
{
    return flags & 0x80 ? 3 << ((flags & 7) + 1) : 0;
}

// The logical screen grown to every frame's extent, walking the blocks up to the trailer or the
// first one that does not read.
QSize gifExtent(const QByteArray &data)
{
    constexpr int ScreenEnd = 13;
    if (data.size() < ScreenEnd)
        return QSize();
    QSize extent(littleEndian16(data, 6), littleEndian16(data, 8));
    int at = ScreenEnd + colourTableBytes(quint8(data.at(10)));
    while (at >= 0 && at < data.size()) {
        const char block = data.at(at);
        if (block == '!' && at + 1 < data.size()) {
            at = skipSubBlocks(data, at + 2);
        } else if (block == ',' && at + 10 <= data.size()) {
            extent = extent.expandedTo(
                    QSize(littleEndian16(data, at + 1) + littleEndian16(data, at + 5),
                          littleEndian16(data, at + 3) + littleEndian16(data, at + 7)));
            at = skipSubBlocks(data, at + 11 + colourTableBytes(quint8(data.at(at + 9))));
        } else {
            break;
        }
    }
    return extent;
}

// The size an icon's entry decodes at: a PNG at its own header's, a bitmap at the directory's
// unless that lists 0, which stands for its header's. Invalid when that cannot be read.
QSize iconEntrySize(const QByteArray &data, int entry)
{
    static const QByteArray PngMagic("\x89PNG\r\n\x1a\n");
    constexpr int PngSizeEnd = 24;
    constexpr int BitmapSizeEnd = 12;
    const qint64 offset = qFromLittleEndian(field<quint32>(data, entry + 12));
    if (offset + PngSizeEnd <= data.size() && data.mid(int(offset), 8) == PngMagic) {
        if (data.mid(int(offset) + 12, 4) != "IHDR")
            return QSize();
        return QSize(qFromBigEndian(field<qint32>(data, int(offset) + 16)),
                     qFromBigEndian(field<qint32>(data, int(offset) + 20)));
    }
    if (offset + BitmapSizeEnd > data.size())
        return QSize();
    const int listedWidth = quint8(data.at(entry));
    const int listedHeight = quint8(data.at(entry + 1));
    const QSize size(listedWidth ? listedWidth
                                 : qFromLittleEndian(field<qint32>(data, int(offset) + 4)),
                     listedHeight ? listedHeight
                                  : qFromLittleEndian(field<qint32>(data, int(offset) + 8)) / 2);
    return size.isEmpty() ? QSize() : size;
}

// The largest of an icon's entries, any of which a movie may show; invalid when one cannot be
// measured.
QSize iconExtent(const QByteArray &data)
{
    constexpr int DirectoryEnd = 6;
    constexpr int EntryLength = 16;
    if (data.size() < DirectoryEnd)
        return QSize();
    const int count = littleEndian16(data, 4);
    if (count == 0 || DirectoryEnd + count * EntryLength > data.size())
        return QSize();
    QSize extent(0, 0);
    for (int n = 0; n < count; ++n) {
        const QSize size = iconEntrySize(data, DirectoryEnd + n * EntryLength);
        if (!size.isValid())
            return QSize();
        extent = extent.expandedTo(size);
    }
    return extent;
}

} // namespace

QSize BoundedPicture::declaredSize(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Asked first: the icon reader no longer knows its format once it has reported a size.
    const QByteArray format = reader.format();
    if (format == "ico" || format == "cur")
        return iconExtent(data);
    const QSize reported = reader.size();
    if (format == "gif" && reported.isValid())
        return reported.expandedTo(gifExtent(data));
    return PlainFormats.contains(format) ? reported : QSize();
}

bool BoundedPicture::fits(const QByteArray &data, const QSize &largest)
{
    const QSize declared = declaredSize(data);
    return declared.isValid() && declared.width() <= largest.width()
            && declared.height() <= largest.height();
}

QImage BoundedPicture::read(const QByteArray &data, const QSize &largest)
{
    return fits(data, largest) ? QImage::fromData(data) : QImage();
}

QSize BoundedPicture::screenArea(const QScreen *screen)
{
    return screen ? screen->availableGeometry().size() : QSize(1024, 768);
}
