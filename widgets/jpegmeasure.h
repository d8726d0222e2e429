#pragma once

#include <QByteArray>
#include <QSize>

// What a JPEG asks of its decoder, read from its markers without decoding.
class JpegMeasure
{
public:
    // Each scan makes the decoder go over every block of its components once more, a refining
    // one at a few tenths of a millisecond a screen. A progressive encoder writes about ten, one
    // per band of coefficients and refinement of them, and scripts tuned to a picture a few dozen.
    static constexpr int MaxScans = 100;

    // The scans before the image's end, or before the data's when it has none.
    static int scans(const QByteArray &data);
    // The size its frame header declares, read without the decoder, whose walk over markers
    // slows with each; invalid when no frame comes before the first scan.
    static QSize frameSize(const QByteArray &data);
};
