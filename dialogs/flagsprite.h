#pragma once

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
    // Every code's flag cut from the decoded sprite; flags of a null sprite (one that did not
    // decode, or was refused) stay blank.
    static QHash<QString, QImage> flags(const QImage &sprite);
};
