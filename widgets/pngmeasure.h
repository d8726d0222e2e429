#pragma once

#include <QByteArray>
#include <QSize>

// What a PNG asks of its decoder, read from its chunks: its size, and how far its compressed
// chunks inflate, counted and never kept.
class PngMeasure
{
public:
    // What the compressed text and colour profile chunks, which the decoder inflates whole, may
    // come to together: such a chunk runs to kilobytes.
    static constexpr qint64 AncillaryBytes = 1 << 20;

    static bool isPng(const QByteArray &data);
    // The header's size; invalid without one.
    static QSize size(const QByteArray &data);
    // Whether the image data inflates to no more than its rows hold and the other compressed
    // chunks to no more than AncillaryBytes. The walk stops at either bound, or once it has
    // gone through budget bytes of chunk headers and inflated data, which it takes off budget:
    // an icon's entries share one.
    static bool keepsToRows(const QByteArray &data, qint64 *budget);
};
