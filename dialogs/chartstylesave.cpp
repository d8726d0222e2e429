/*
 * Turns one save into a new style list and new box indices without touching a widget: text adds or
 * replaces a user style, and an empty text removes one.
 */
#include "dialogs/chartstylesave.h"

ChartStyleSave::Outcome ChartStyleSave::apply(int presetCount,
                                              const QStringList &customStyles,
                                              int index,
                                              int otherIndex,
                                              const QString &text,
                                              const QString &expandedPreset)
{
    Outcome out;
    out.customStyles = customStyles;
    out.index = index;
    out.otherIndex = otherIndex;
    const bool isPreset = index >= 0 && index < presetCount;
    const bool isCustom = index >= presetCount;
    // An edited preset is not overwritten; its text becomes a new user style.
    const bool adds = !text.isEmpty() && ((isPreset && text != expandedPreset) || index < 0);
    if (adds) {
        out.customStyles.append(text);
    } else if (isCustom && text.isEmpty()) {
        // With 3 presets and 2 user styles, index 3 removes the first user style, an other index
        // of 4 becomes 3, and the index below becomes 3 + 1 - 1 = 3.
        const int removed = index - presetCount;
        out.customStyles.removeAt(removed);
        if (otherIndex == index)
            out.otherIndex = 0;
        else if (otherIndex > index)
            --out.otherIndex;
    } else if (isCustom) {
        out.customStyles[index - presetCount] = text;
        out.reload = true;
        return out;
    } else {
        return out;
    }
    out.reload = true;
    out.selectLast = true;
    out.index = presetCount + out.customStyles.size() - 1;
    return out;
}
