#include "widgets/jpegmeasure.h"

namespace {

constexpr quint8 StartOfScan = 0xda;
constexpr quint8 EndOfImage = 0xd9;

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

} // namespace

int JpegMeasure::scans(const QByteArray &data)
{
    if (!data.startsWith("\xff\xd8"))
        return 0;
    int scans = 0;
    int at = 2;
    // Like the decoder, bytes where a marker should be are stepped over up to the next 0xff,
    // and so are the 0xff bytes that pad before a marker.
    while ((at = data.indexOf('\xff', at)) >= 0 && at + 1 < data.size()) {
        const quint8 marker = quint8(data.at(at + 1));
        at += 2;
        if (marker == 0xff) {
            --at;
        } else if (marker == EndOfImage) {
            break;
        } else if (!standsAlone(marker) && marker != 0) {
            if (at + 2 > data.size())
                break;
            const int length = quint8(data.at(at)) << 8 | quint8(data.at(at + 1));
            at += length;
            if (marker == StartOfScan) {
                ++scans;
                at = afterScanData(data, at);
            }
        }
    }
    return scans;
}
