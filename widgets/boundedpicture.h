#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

class QScreen;

// Pictures from outside, decoded only when the size they declare fits what can be shown and their
// data asks for no more work than those pixels need: a few bytes may declare a picture of
// gigabytes, which the decoder allocates before reading a pixel, and a few megabytes may hold
// codes, compressed data or scans that keep it busy for a minute.
class BoundedPicture
{
public:
    // The size the decoder may give the picture or walk over to make it, as its headers declare
    // it; invalid when the reader cannot tell. A GIF's frames count by their size wherever they
    // lie. An icon's reader reports its directory's size, while a PNG inside decodes at its own:
    // each entry counts by what it holds.
    static QSize declaredSize(const QByteArray &data);
    // The format the first bytes name, the one a measured picture is decoded in; empty for one
    // not measured.
    static QByteArray format(const QByteArray &data);
    static bool fits(const QByteArray &data, const QSize &largest);
    // The picture, or a null one when it declares no size, one beyond largest, or more work.
    static QImage read(const QByteArray &data, const QSize &largest);
    // What a window on that screen can show; a guess of 1024 × 768 without a screen.
    static QSize screenArea(const QScreen *screen);
};
