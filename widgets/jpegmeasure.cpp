#include "widgets/jpegmeasure.h"

#include <functional>

namespace {

constexpr quint8 StartOfScan = 0xda;
constexpr quint8 EndOfImage = 0xd9;
constexpr quint8 DefineHuffmanTables = 0xc4;
constexpr quint8 Extension = 0xc8;
constexpr quint8 DefineArithmeticCoding = 0xcc;

bool standsAlone(quint8 marker)
{
    return (marker >= 0xd0 && marker <= 0xd8) || marker == 0x01;
}

// The offset of the marker after the scan's coded data from `at`: the first 0xff that neither
// stuffs a zero nor restarts the coding.
int afterScanData(const QByteArray &data, int at)
{
    for (at = data.indexOf('\xff', at); at >= 0 && at + 1 < data.size();
         at = data.indexOf('\xff', at + 1)) {
        const quint8 next = quint8(data.at(at + 1));
        if (next != 0 && !(next >= 0xd0 && next <= 0xd7))
            return at;
    }
    return data.size();
}

// Every marker segment before the image's end, or the data's, to `visit` with the offset of the
// segment after its marker, until it answers false.
void walkSegments(const QByteArray &data, const std::function<bool(quint8, int)> &visit)
{
    if (!data.startsWith("\xff\xd8"))
        return;
    int at = 2;
    // Like the decoder, bytes where a marker should be are stepped over up to the next 0xff,
    // and so are the 0xff bytes that pad before a marker.
    while ((at = data.indexOf('\xff', at)) >= 0 && at + 1 < data.size()) {
        const quint8 marker = quint8(data.at(at + 1));
        at += 2;
        if (marker == 0xff) {
            --at;
        } else if (marker == EndOfImage) {
            return;
        } else if (!standsAlone(marker) && marker != 0) {
            if (at + 2 > data.size() || !visit(marker, at))
                return;
            const int length = quint8(data.at(at)) << 8 | quint8(data.at(at + 1));
            at += length;
            if (marker == StartOfScan)
                at = afterScanData(data, at);
        }
    }
}

bool startsFrame(quint8 marker)
{
    return marker >= 0xc0 && marker <= 0xcf && marker != DefineHuffmanTables && marker != Extension
            && marker != DefineArithmeticCoding;
}

} // namespace

int JpegMeasure::scans(const QByteArray &data)
{
    int scans = 0;
    walkSegments(data, [&scans](quint8 marker, int) {
        scans += marker == StartOfScan;
        return true;
    });
    return scans;
}

QSize JpegMeasure::frameSize(const QByteArray &data)
{
    QSize size;
    walkSegments(data, [&data, &size](quint8 marker, int at) {
        if (marker == StartOfScan)
            return false;
        if (!startsFrame(marker))
            return true;
        // Length, precision, then the height and the width.
        if (at + 7 <= data.size())
            size = QSize(quint8(data.at(at + 5)) << 8 | quint8(data.at(at + 6)),
                         quint8(data.at(at + 3)) << 8 | quint8(data.at(at + 4)));
        return false;
    });
    return size;
}
