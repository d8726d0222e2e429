#pragma once

#include <QString>
#include <QStringList>

// What Save in the chart-style editor does to the user's styles and to both boxes' indices.
// Indices run over the presets first, then the user styles; -1 is a box showing no entry.
class ChartStyleSave
{
public:
    struct Outcome
    {
        QStringList customStyles;
        bool reload = false;
        bool selectLast = false;
        // The edited box's index afterwards; -1 writes none.
        int index = -1;
        int otherIndex = -1;
    };

    // text is the chart's style at Save, expandedPreset the full text of the preset at index
    // (ignored unless index names a preset).
    static Outcome apply(int presetCount,
                         const QStringList &customStyles,
                         int index,
                         int otherIndex,
                         const QString &text,
                         const QString &expandedPreset);
};
