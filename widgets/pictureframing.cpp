/*
 * Packs a decode request, or a decoded picture, into one flat byte record and unpacks it at the
 * other end of the pipe between the two processes. Numbers travel as 32-bit big-endian words: a
 * request is four of them and the undecoded data, a picture two, then three before each frame's
 * pixels. Both readers walk the record with a Cursor, hold each word to its range before using it
 * as a size, and refuse leftover bytes. They fill the caller's object only on success.
 */
#include "widgets/pictureframing.h"

#include <climits>
#include <cstring>

#include <QtEndian>

namespace {

constexpr int WordBytes = 4;
constexpr int PictureHeaderWords = 2;
constexpr int FrameHeaderWords = 3;
// A GIF's loop count is a 16-bit word.
constexpr int MaxLoopCount = 65535;

// Keeps the low 32 bits, so a width of -1 becomes 4294967295, which readRequest refuses as above
// INT_MAX.
void appendWord(QByteArray *bytes, qint64 value)
{
    quint32 word = 0;
    qToBigEndian(quint32(value), &word);
    bytes->append(reinterpret_cast<const char *>(&word), WordBytes);
}

// Reads the record front to back; every read past its end fails, and so does every later one.
class Cursor
{
public:
    explicit Cursor(const QByteArray &bytes)
        : m_bytes(bytes)
    {
    }
    bool word(qint64 *value)
    {
        if (m_bytes.size() - m_at < WordBytes)
            return false;
        *value = qFromBigEndian<quint32>(m_bytes.constData() + m_at);
        m_at += WordBytes;
        return true;
    }
    // An out-of-range word is consumed all the same, so callers give up on false.
    bool wordIn(qint64 low, qint64 high, qint64 *value)
    {
        return word(value) && *value >= low && *value <= high;
    }
    // The pointer leads into the record itself and lasts only as long as its bytes do.
    const char *take(qint64 count)
    {
        if (m_bytes.size() - m_at < count)
            return nullptr;
        const char *start = m_bytes.constData() + m_at;
        m_at += count;
        return start;
    }
    bool atEnd() const { return m_at == m_bytes.size(); }

private:
    const QByteArray &m_bytes;
    qint64 m_at = 0;
};

qint64 frameBytes(const QSize &size)
{
    return qint64(size.width()) * size.height() * WordBytes;
}

bool readFrame(Cursor *cursor,
               const QSize &largest,
               qint64 *pixelBytes,
               PictureFraming::Frame *frame)
{
    qint64 width = 0;
    qint64 height = 0;
    qint64 delay = 0;
    if (!cursor->wordIn(1, largest.width(), &width) || !cursor->wordIn(1, largest.height(), &height)
        || !cursor->wordIn(0, PictureFraming::MaxDelayMs, &delay))
        return false;
    const qint64 bytes = width * height * WordBytes;
    *pixelBytes += bytes;
    // MaxFrameBytes bounds all frames together, hence the running total, checked before any image
    // is allocated.
    const char *pixels
            = *pixelBytes <= PictureFraming::MaxFrameBytes ? cursor->take(bytes) : nullptr;
    if (!pixels)
        return false;
    QImage image(int(width), int(height), QImage::Format_ARGB32);
    if (image.isNull())
        return false;
    for (int row = 0; row < image.height(); ++row)
        std::memcpy(
                image.scanLine(row), pixels + row * width * WordBytes, size_t(width * WordBytes));
    frame->image = image;
    frame->delayMs = int(delay);
    return true;
}

} // namespace

QByteArray PictureFraming::writeRequest(const Request &request)
{
    // These four words take 16 bytes; the decoding process reads at most 64 beyond MaxInputBytes,
    // so a longer header must stay within that.
    QByteArray bytes;
    appendWord(&bytes, request.largest.width());
    appendWord(&bytes, request.largest.height());
    appendWord(&bytes, request.maxFrames);
    appendWord(&bytes, request.data.size());
    return bytes + request.data;
}

bool PictureFraming::readRequest(const QByteArray &bytes, Request *request)
{
    Cursor cursor(bytes);
    qint64 width = 0;
    qint64 height = 0;
    qint64 frames = 0;
    qint64 size = 0;
    if (!cursor.wordIn(0, INT_MAX, &width) || !cursor.wordIn(0, INT_MAX, &height)
        || !cursor.wordIn(1, MaxFrames, &frames) || !cursor.wordIn(0, MaxInputBytes, &size))
        return false;
    const char *data = cursor.take(size);
    if (!data || !cursor.atEnd())
        return false;
    request->largest = QSize(int(width), int(height));
    request->maxFrames = int(frames);
    request->data = QByteArray(data, int(size));
    return true;
}

QByteArray PictureFraming::writePicture(const Picture &picture)
{
    QByteArray frames;
    qint64 pixelBytes = 0;
    int count = 0;
    for (const Frame &frame : picture.frames) {
        // Counted at four bytes a pixel whatever the frame's format, since it is sent as ARGB32.
        // The first frame that is null or over a limit ends the list; those before it are still
        // sent.
        pixelBytes += frameBytes(frame.image.size());
        if (frame.image.isNull() || count == MaxFrames || pixelBytes > MaxFrameBytes)
            break;
        const QImage image = frame.image.convertToFormat(QImage::Format_ARGB32);
        appendWord(&frames, image.width());
        appendWord(&frames, image.height());
        appendWord(&frames, qBound(0, frame.delayMs, MaxDelayMs));
        // Pixels go as they lie in memory, not big-endian, so both ends must share a byte order.
        for (int row = 0; row < image.height(); ++row)
            frames.append(reinterpret_cast<const char *>(image.constScanLine(row)),
                          image.width() * WordBytes);
        ++count;
    }
    QByteArray bytes;
    // Shifted by one to keep the word unsigned: -1 travels as 0 and 65535 as 65536. With no frames
    // the record is just 8 bytes, and readPicture refuses its count of 0.
    appendWord(&bytes, qBound(-1, picture.loopCount, MaxLoopCount) + 1);
    appendWord(&bytes, count);
    return bytes + frames;
}

bool PictureFraming::readPicture(const QByteArray &bytes,
                                 const QSize &largest,
                                 int maxFrames,
                                 Picture *picture)
{
    Cursor cursor(bytes);
    qint64 loops = 0;
    qint64 count = 0;
    if (!cursor.wordIn(0, MaxLoopCount + 1, &loops)
        || !cursor.wordIn(1, qBound(1, maxFrames, MaxFrames), &count))
        return false;
    Picture read;
    read.loopCount = int(loops) - 1;
    qint64 pixelBytes = 0;
    for (qint64 n = 0; n < count; ++n) {
        Frame frame;
        if (!readFrame(&cursor, largest, &pixelBytes, &frame))
            return false;
        read.frames.append(frame);
    }
    if (!cursor.atEnd())
        return false;
    *picture = read;
    return true;
}

qint64 PictureFraming::maxPictureBytes(int maxFrames)
{
    // For one frame, (2 + 3) * 4 = 20 bytes of words on top of the pixels. PictureDecoder drops an
    // answer that grows past this, so it must follow any change to the headers.
    return (PictureHeaderWords + qint64(qBound(1, maxFrames, MaxFrames)) * FrameHeaderWords)
            * WordBytes
            + MaxFrameBytes;
}
