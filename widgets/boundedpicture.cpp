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
const QByteArrayList PlainFormats = {"jpeg", "bmp", "ppm", "pgm", "pbm", "xbm", "xpm"};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The format that the first bytes name, as each reader's own check reads them; empty for any
// other. Qt's own guess would ask every reader, and the XBM reader answers by decoding it all.
QByteArray formatOf(const QByteArray &data)
{
    if (data.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    if (data.startsWith("\xff\xd8"))
        return "jpeg";
    if (data.startsWith("GIF87a") || data.startsWith("GIF89a"))
        return "gif";
    if (data.startsWith("BM"))
        return "bmp";
    if (data.size() >= 6
        && (data.startsWith(QByteArray("\0\0\1\0", 4))
            || data.startsWith(QByteArray("\0\0\2\0", 4))))
        return data.at(2) == 1 ? "ico" : "cur";
    if (data.size() >= 3 && data.at(0) == 'P' && data.at(1) >= '1' && data.at(1) <= '6'
        && isSpace(data.at(2)))
        return QByteArrayList{"pbm", "pgm", "ppm"}.at((data.at(1) - '1') % 3);
    if (data.startsWith("/* XPM */"))
        return "xpm";
    int at = 0;
    while (at < data.size() && isSpace(data.at(at)))
        ++at;
    return data.mid(at, 7) == "#define" ? "xbm" : QByteArray();
}

// A reader of the picture that reads it in its one format, never guessing another.
struct PinnedReader
{
    PinnedReader(const QByteArray &data, const QByteArray &format)
    {
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        reader.setFormat(format);
        reader.setAutoDetectImageFormat(false);
    }
    QBuffer buffer;
    QImageReader reader;
};

// The size the decoder may give the picture, or walk over to make it.
QSize measuredSize(const QByteArray &data, const QByteArray &format)
{
    if (format == "ico" || format == "cur")
        return IconMeasure::extent(data);
    // The PNG reader inflates the text chunks before the image data to report a size.
    if (format == "png")
        return PngMeasure::size(data);
    if (format == "jpeg")
        return JpegMeasure::frameSize(data);
    if (format.isEmpty())
        return QSize();
    const QSize reported = PinnedReader(data, format).reader.size();
    if (format == "gif")
        return reported.isValid() ? reported.expandedTo(GifMeasure::extent(data)) : QSize();
    // A bitmap stored top down declares a negative height.
    if (format == "bmp" && reported.height() < 0
        && reported.height() > std::numeric_limits<int>::min())
        return QSize(reported.width(), -reported.height());
    return PlainFormats.contains(format) ? reported : QSize();
}

// Whether decoding takes no more work than the pixels declared need.
bool keepsToPixels(const QByteArray &data, const QByteArray &format)
{
    qint64 unbounded = std::numeric_limits<qint64>::max();
    if (format == "gif")
        return GifMeasure::codesKeepToFrames(data);
    if (format == "png")
        return PngMeasure::keepsToRows(data, &unbounded);
    if (format == "jpeg")
        return JpegMeasure::scans(data) <= JpegMeasure::MaxScans;
    if (format == "ico" || format == "cur")
        return IconMeasure::entriesKeepToRows(data);
    return true;
}

} // namespace

QSize BoundedPicture::declaredSize(const QByteArray &data)
{
    return measuredSize(data, formatOf(data));
}

QByteArray BoundedPicture::format(const QByteArray &data)
{
    return formatOf(data);
}

bool BoundedPicture::fits(const QByteArray &data, const QSize &largest)
{
    const QByteArray format = formatOf(data);
    const QSize declared = measuredSize(data, format);
    // The work is counted only for a size that fits, which bounds it.
    return declared.isValid() && declared.width() <= largest.width()
            && declared.height() <= largest.height() && keepsToPixels(data, format);
}

QImage BoundedPicture::read(const QByteArray &data, const QSize &largest)
{
    return fits(data, largest) ? PinnedReader(data, formatOf(data)).reader.read() : QImage();
}

QSize BoundedPicture::screenArea(const QScreen *screen)
{
    return screen ? screen->availableGeometry().size() : QSize(1024, 768);
}
