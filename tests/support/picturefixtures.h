#pragma once

#include <QByteArray>
#include <QRgb>
#include <QSize>

// Pictures built byte by byte, declaring what a test needs whatever they hold.
namespace PictureFixtures {

// A picture of `size` in one colour, saved in `format` by the encoder the program reads with.
QByteArray saved(const QSize &size, const char *format);

// A GIF with a logical screen of `screen` and one frame of `frame` at the top left, every pixel
// of which has the colour `colour` (only the first is coded: the rest is left to the decoder).
// Thirty-five bytes, whatever size they declare.
QByteArray gif(const QSize &screen, const QSize &frame, QRgb colour);

// A grey PNG of `size`: with its pixels (all black, a few kilobytes for millions of them), or as
// its header and end alone, which declare a size of any extent in under sixty bytes.
QByteArray png(const QSize &size, bool withPixels);

// An icon whose one entry, listed in the directory as `listed`, holds `entry` (a PNG, or a
// bitmap's header and pixels).
QByteArray icon(const QSize &listed, const QByteArray &entry);

} // namespace PictureFixtures
