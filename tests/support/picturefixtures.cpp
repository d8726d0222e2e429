#include "picturefixtures.h"

namespace {

void appendLittleEndian16(QByteArray &bytes, int value)
{
    bytes += char(value & 0xff);
    bytes += char((value >> 8) & 0xff);
}

void appendColour(QByteArray &bytes, QRgb colour)
{
    bytes += char(qRed(colour));
    bytes += char(qGreen(colour));
    bytes += char(qBlue(colour));
}

} // namespace

namespace PictureFixtures {

QByteArray gif(const QSize &screen, const QSize &frame, QRgb colour)
{
    QByteArray bytes("GIF89a");
    appendLittleEndian16(bytes, screen.width());
    appendLittleEndian16(bytes, screen.height());
    // A global table of two colours, black first.
    bytes += QByteArray("\x80\x00\x00", 3);
    appendColour(bytes, qRgb(0, 0, 0));
    appendColour(bytes, colour);
    bytes += ',';
    for (int value : {0, 0, frame.width(), frame.height()})
        appendLittleEndian16(bytes, value);
    bytes += '\0';
    // Codes of three bits from a minimum size of 2: clear, colour 1, end.
    bytes += QByteArray("\x02\x02\x4c\x01\x00;", 6);
    return bytes;
}

} // namespace PictureFixtures
