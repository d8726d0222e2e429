#include "widgets/boundedpicture.h"

#include <QBuffer>
#include <QImageReader>
#include <QScreen>

namespace {

int littleEndian16(const QByteArray &data, int at)
{
    return quint8(data.at(at)) | quint8(data.at(at + 1)) << 8;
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

} // namespace

QSize BoundedPicture::declaredSize(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize reported = reader.size();
    if (!reported.isValid() || reader.format() != "gif")
        return reported;
    return reported.expandedTo(gifExtent(data));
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
