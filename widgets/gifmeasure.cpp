#include "widgets/gifmeasure.h"

#include <array>

#include <QRect>

namespace {

constexpr int ScreenEnd = 13;
constexpr int DescriptorLength = 10;
constexpr int MaxCodeBits = 12;
constexpr int MaxCodes = 1 << MaxCodeBits;
// The longest string the decoder walks for one code before it gives up on the frame; a code
// that reaches into entries left over from before a clear may stand for that many.
constexpr int LongestWalk = 2 * MaxCodes;

int gifField(const QByteArray &data, int at)
{
    return quint8(data.at(at)) | quint8(data.at(at + 1)) << 8;
}

int colourTableBytes(quint8 flags)
{
    return flags & 0x80 ? 3 << ((flags & 7) + 1) : 0;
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

// Calls visit with each frame's place and the offset of its codes' minimum size, walking the
// blocks up to the trailer or the first one that does not read, or until visit returns false.
template<typename Visit>
bool forEachGifFrame(const QByteArray &data, Visit visit)
{
    int at = ScreenEnd + colourTableBytes(quint8(data.at(10)));
    while (at >= 0 && at < data.size()) {
        const char block = data.at(at);
        if (block == '!' && at + 1 < data.size()) {
            at = skipSubBlocks(data, at + 2);
        } else if (block == ',' && at + DescriptorLength <= data.size()) {
            const QRect frame(gifField(data, at + 1),
                              gifField(data, at + 3),
                              gifField(data, at + 5),
                              gifField(data, at + 7));
            const int codes = at + DescriptorLength + colourTableBytes(quint8(data.at(at + 9)));
            if (!visit(frame, codes))
                return false;
            at = codes < data.size() ? skipSubBlocks(data, codes + 1) : -1;
        } else {
            break;
        }
    }
    return true;
}

// The codes of a frame, packed from the lowest bit up across its sub-blocks.
struct GifCodeReader
{
    const QByteArray &data;
    int at;
    int blockLeft = 0;
    quint32 bits = 0;
    int bitCount = 0;

    // The next code of `width` bits; -1 at the frame's last sub-block or the data's end.
    int next(int width)
    {
        while (bitCount < width) {
            if ((blockLeft == 0 && !startBlock()) || at >= data.size())
                return -1;
            bits |= quint32(quint8(data.at(at++))) << bitCount;
            bitCount += 8;
            --blockLeft;
        }
        const int code = int(bits & ((1u << width) - 1));
        bits >>= width;
        bitCount -= width;
        return code;
    }

    bool startBlock()
    {
        if (at >= data.size())
            return false;
        blockLeft = quint8(data.at(at++));
        return blockLeft > 0;
    }
};

// The lengths of the strings the decoder's dictionary holds, and the width it reads codes at.
// Only the entries made since the last clear are known, which is all a code can name in what
// encoders write; one from before it may have been made over since, and counts at the longest
// walk.
struct GifDictionary
{
    int minimum;
    int width = 0;
    int next = 0;
    std::array<int, MaxCodes> lengths{};

    int clear() const { return 1 << minimum; }
    void reset()
    {
        width = minimum + 1;
        next = clear() + 2;
    }
    int length(int code) const
    {
        return code < clear() ? 1 : code > clear() + 1 && code < next ? lengths[code] : LongestWalk;
    }
    void add(int length)
    {
        if (next == MaxCodes)
            return;
        lengths[next++] = length;
        if (next >= 1 << width && width < MaxCodeBits)
            ++width;
    }
};

// Whether the codes whose minimum size is at `at` stand for no more than pixels and the slack.
bool frameCodesWithin(const QByteArray &data, int at, qint64 pixels)
{
    GifDictionary dictionary{quint8(data.at(at))};
    if (dictionary.minimum >= MaxCodeBits)
        return false;
    dictionary.reset();
    const int clear = dictionary.clear();
    GifCodeReader reader{data, at + 1};
    qint64 count = 0;
    int previous = -1;
    for (int code; (code = reader.next(dictionary.width)) >= 0 && code != clear + 1;) {
        if (code == clear) {
            dictionary.reset();
            previous = -1;
            continue;
        }
        // The first code after a clear stands for one pixel; a code not made yet repeats the
        // string before it with that string's first pixel added, as does the entry it makes.
        if (previous < 0) {
            ++count;
        } else {
            const int grown = qMin(dictionary.length(previous) + 1, LongestWalk);
            count += code < dictionary.next ? dictionary.length(code) : grown;
            dictionary.add(grown);
        }
        if (count > pixels + GifMeasure::Slack)
            return false;
        previous = code;
    }
    return true;
}

} // namespace

QSize GifMeasure::extent(const QByteArray &data)
{
    if (data.size() < ScreenEnd)
        return QSize();
    const QSize screen(gifField(data, 6), gifField(data, 8));
    QSize reach(0, 0);
    QSize largestFrame(0, 0);
    forEachGifFrame(data, [&](const QRect &frame, int) {
        reach = reach.expandedTo(QSize(frame.x() + frame.width(), frame.y() + frame.height()));
        largestFrame = largestFrame.expandedTo(frame.size());
        return true;
    });
    return QSize(screen.width() ? screen.width() : reach.width(),
                 screen.height() ? screen.height() : reach.height())
            .expandedTo(largestFrame);
}

bool GifMeasure::codesKeepToFrames(const QByteArray &data)
{
    if (data.size() < ScreenEnd)
        return true;
    return forEachGifFrame(data, [&](const QRect &frame, int codes) {
        return codes >= data.size()
                || frameCodesWithin(data, codes, qint64(frame.width()) * frame.height());
    });
}
