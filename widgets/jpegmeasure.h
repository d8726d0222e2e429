#pragma once

#include <QByteArray>

// What a JPEG asks of its decoder, read from its markers without decoding.
class JpegMeasure
{
public:
    // Each scan makes the decoder go over every block of its components once more. A progressive
    // encoder writes about ten, one per band of coefficients and refinement of them; even one
    // scan per coefficient of each component would stay below this.
    static constexpr int MaxScans = 300;

    // The scans before the image's end, or before the data's when it has none.
    static int scans(const QByteArray &data);
};
