#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

class QScreen;

// Pictures from outside, decoded only when the size they declare fits what can be shown: a few
// bytes may declare a picture of gigabytes, which the decoder allocates before reading a pixel.
class BoundedPicture
{
public:
    // The size the decoder may give the picture, as its header declares it; invalid when the
    // reader cannot tell. A GIF is decoded at its logical screen's size, which its reader does
    // not report, or where that is zero at its frames' size: the largest of them counts. An
    // icon's reader reports its directory's size, while a PNG inside decodes at its own: each
    // entry counts by what it holds.
    static QSize declaredSize(const QByteArray &data);
    static bool fits(const QByteArray &data, const QSize &largest);
    // The picture, or a null one when it declares no size or one beyond largest.
    static QImage read(const QByteArray &data, const QSize &largest);
    // What a window on that screen can show; a guess of 1024 × 768 without a screen.
    static QSize screenArea(const QScreen *screen);
};
