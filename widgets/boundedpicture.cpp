#include "widgets/boundedpicture.h"

#include <limits>

#include <QBuffer>
#include <QImageReader>
#include <QScreen>

#include "widgets/gifmeasure.h"
#include "widgets/iconmeasure.h"
#include "widgets/jpegmeasure.h"
#include "widgets/pngmeasure.h"

namespace {

// Formats decoded at the size their reader reports. Any other is left out unread: its reader
// may report no size, or one its decoder does not keep to.
const QByteArrayList PlainFormats = {"jpeg", "jpg", "bmp", "ppm", "pgm", "pbm", "xbm", "xpm"};

// The size the decoder may give the picture, or walk over to make it; format becomes the
// reader's name for the picture's.
QSize measuredSize(const QByteArray &data, QByteArray *format)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Asked first: the icon reader no longer knows its format once it has reported a size.
    *format = reader.format();
    if (*format == "ico" || *format == "cur")
        return IconMeasure::extent(data);
    // The PNG reader inflates the text chunks before the image data to report a size.
    if (*format == "png")
        return PngMeasure::size(data);
    if (*format == "jpeg" || *format == "jpg")
        return JpegMeasure::frameSize(data);
    const QSize reported = reader.size();
    if (*format == "gif")
        return reported.isValid() ? reported.expandedTo(GifMeasure::extent(data)) : QSize();
    // A bitmap stored top down declares a negative height.
    if (*format == "bmp" && reported.height() < 0
        && reported.height() > std::numeric_limits<int>::min())
        return QSize(reported.width(), -reported.height());
    return PlainFormats.contains(*format) ? reported : QSize();
}

// Whether decoding takes no more work than the pixels declared need.
bool keepsToPixels(const QByteArray &data, const QByteArray &format)
{
    qint64 unbounded = std::numeric_limits<qint64>::max();
    if (format == "gif")
        return GifMeasure::codesKeepToFrames(data);
    if (format == "png")
        return PngMeasure::keepsToRows(data, &unbounded);
    if (format == "jpeg" || format == "jpg")
        return JpegMeasure::scans(data) <= JpegMeasure::MaxScans;
    if (format == "ico" || format == "cur")
        return IconMeasure::entriesKeepToRows(data);
    return true;
}

} // namespace

QSize BoundedPicture::declaredSize(const QByteArray &data)
{
    QByteArray format;
    return measuredSize(data, &format);
}

bool BoundedPicture::fits(const QByteArray &data, const QSize &largest)
{
    QByteArray format;
    const QSize declared = measuredSize(data, &format);
    // The work is counted only for a size that fits, which bounds it.
    return declared.isValid() && declared.width() <= largest.width()
            && declared.height() <= largest.height() && keepsToPixels(data, format);
}

QImage BoundedPicture::read(const QByteArray &data, const QSize &largest)
{
    return fits(data, largest) ? QImage::fromData(data) : QImage();
}

QSize BoundedPicture::screenArea(const QScreen *screen)
{
    return screen ? screen->availableGeometry().size() : QSize(1024, 768);
}
