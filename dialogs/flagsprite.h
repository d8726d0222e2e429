#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>

// The service's picture of every country flag: 16 × 11 cells, 15 to a row, in the order of the
// two-letter country codes below.
class FlagSprite
{
public:
    static constexpr int CellWidth = 16;
    static constexpr int CellHeight = 11;
    static constexpr int CellsPerRow = 15;

    static QStringList countryCodes();
    // The cell's top left corner, or (-1, -1) for a code the sprite has no flag of.
    static QPoint cell(const QString &code);
    // Every code's flag cut from the sprite's picture data; flags of a sprite that does not load,
    // declares a size beyond the screen's or asks for more work than its pixels need stay blank.
    static QHash<QString, QImage> flags(const QByteArray &data);
};
