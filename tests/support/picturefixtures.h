#pragma once

#include <QByteArray>
#include <QRgb>
#include <QSize>

// Pictures built byte by byte, declaring what a test needs whatever they hold.
namespace PictureFixtures {

// A GIF with a logical screen of `screen` and one frame of `frame` at the top left, every pixel
// of which has the colour `colour` (only the first is coded: the rest is left to the decoder).
// Thirty-five bytes, whatever size they declare.
QByteArray gif(const QSize &screen, const QSize &frame, QRgb colour);

} // namespace PictureFixtures
