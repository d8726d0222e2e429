#pragma once

#include <QByteArray>
#include <QSize>

// What an icon or cursor asks of its decoder: every entry, any of which a movie may show, by
// what it holds.
class IconMeasure
{
public:
    // What the PNG entries of one icon may walk and inflate in all: a 256 × 256 entry of 16-bit
    // colour with alpha inflates to half a megabyte, and an icon holds a handful of entries.
    static constexpr qint64 InflateBudget = 8 << 20;

    // The largest of the entries' sizes: a PNG's by its own header, a bitmap's by the directory
    // unless that lists 0, which stands for its header's. Invalid when one cannot be measured.
    static QSize extent(const QByteArray &data);
    // Whether every PNG entry keeps to its rows, together within InflateBudget.
    static bool entriesKeepToRows(const QByteArray &data);
};
