#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QPoint>
#include <QRgb>
#include <QSize>
#include <QVector>

class QImage;

// Pictures built byte by byte, declaring what a test needs whatever they hold.
namespace PictureFixtures {

// Stripes of two colours, three pixels wide and stepping down a pixel a row.
QImage stripes(const QSize &size);

// Pixels of 256 colours drawn at random, with runs here and there: little for a compressor.
QImage noise(const QSize &size);

// A picture of `size` in one colour, saved in `format` by the encoder the program reads with.
QByteArray saved(const QSize &size, const char *format);
// The picture saved in `format` by that encoder, progressively where the format has that.
QByteArray saved(const QImage &image, const char *format, bool progressive = false);

// A GIF with a logical screen of `screen` and one frame of `frame` at `at`, every pixel of which
// has the colour `colour` (only the first is coded: the rest is left to the decoder).
// Thirty-five bytes, whatever size they declare.
QByteArray gif(const QSize &screen, const QSize &frame, QRgb colour, const QPoint &at = {});

// A GIF whose screen is `frame` and whose one frame holds the codes, from a minimum code size
// of `minimum`, each written in as many bits as the decoder reads it in.
QByteArray gifCodes(const QSize &frame, int minimum, const QVector<int> &codes);

// The picture, of at most 256 colours, as a GIF encoder writes it: its pixels compressed into
// codes, a clear code whenever the dictionary is full.
QByteArray gifEncoded(const QImage &image);

// A 1 × 1 frame, its codes from a minimum size of 8 each naming the string of the one before
// with one pixel more, up to a full dictionary, `rounds` times: millions of pixels a round.
QByteArray gifGrowingStrings(int rounds);

// A grey PNG of `size`: with its pixels (all black, a few kilobytes for millions of them), or as
// its header and end alone, which declare a size of any extent in under sixty bytes.
QByteArray png(const QSize &size, bool withPixels);

// A grey PNG of `size` whose image data inflates to `inflated` zero bytes: its rows when that is
// what they hold, and built in moments even for gigabytes. The data is split over `chunks`.
QByteArray pngInflatingTo(const QSize &size,
                          qint64 inflated,
                          bool interlaced = false,
                          int chunks = 1);

// A 16 × 16 grey PNG with `count` of `chunk` ("zTXt", "iTXt" or "iCCP"), each of whose
// compressed part inflates to `inflated` zero bytes, before its image data.
QByteArray pngWithCompressedChunk(const char *chunk, qint64 inflated, int count = 1);

// A progressive JPEG of `size` with `emptyScans` more scans that hold no data, each ten bytes.
QByteArray jpegWithEmptyScans(const QSize &size, int emptyScans);

// Hostile pictures whose decoders take long over little, each within the measures' bounds:
// a JPEG of `count` empty comment markers before its frame;
QByteArray jpegWithEmptyMarkers(int count);
// a JPEG of `size` whose scan holds nothing but a restart marker before every block;
QByteArray jpegRestartBeforeEveryBlock(const QSize &size);
// an arithmetic-coded progressive grey JPEG of `size` with `scans` refinement scans;
QByteArray jpegArithmeticRefinements(const QSize &size, int scans);
// a PNG with `count` zero-length chunks with wrong CRCs before its image data;
QByteArray pngWithBadChunks(int count);
// an XBM with `count` blank lines in its bits.
QByteArray xbmOfBlankLines(int count);

// An animated GIF looping forever, a frame of `size` for each colour, each shown for its delay
// in hundredths of a second.
QByteArray gifAnimated(const QSize &size, const QVector<QRgb> &colours, const QVector<int> &delays);

// A bitmap of `size` in one colour stored top down, as its negative height says.
QByteArray bitmapTopDown(const QSize &size);

// An icon whose entries, each listed in the directory as `listed`, hold `entries` (PNGs, or
// bitmaps' headers and pixels).
QByteArray icon(const QSize &listed, const QByteArrayList &entries);
QByteArray icon(const QSize &listed, const QByteArray &entry);

} // namespace PictureFixtures
