#include "widgets/toolbarstate.h"

#include <QMainWindow>

#include "widgets/statereader.h"

namespace {

constexpr int Int = StateReader::IntBytes;
constexpr qint32 VersionMarker = 0xff;
constexpr quint8 DockAreasMarker = 0xfd;
constexpr quint8 ToolBarsMarker = 0xfe;
// The same with the floating geometry in two numbers instead of one.
constexpr quint8 ToolBarsMarkerEx = 0xfc;
// Left, right, top and bottom.
constexpr qint32 AreaCount = 4;
// The central widget's width and height, then the four corners' areas.
constexpr int DockTrailerBytes = 6 * Int;
// Area and tool-bar count.
constexpr int LineBytes = 2 * Int;
// Shown and vertical flags, position, preferred size, geometry; after the name.
constexpr int ItemBytes = 1 + 3 * Int;
// The shortest name: its length alone.
constexpr int NameBytes = Int;

// With no dock widgets every area is empty, and saveState writes no area at all.
bool dockAreasFit(StateReader &in)
{
    quint32 areas = 0;
    return in.count(0, 0, &areas) && in.skip(DockTrailerBytes);
}

// Each line sits in an area and holds some of the tool bars; a line may be empty, as after a
// break that no tool bar follows, but every area holds at most one of those.
bool toolBarsFit(StateReader &in, quint8 marker, quint32 toolBars)
{
    const int itemBytes = NameBytes + ItemBytes + (marker == ToolBarsMarkerEx ? Int : 0);
    quint32 lines = 0;
    if (!in.count(toolBars + AreaCount, LineBytes, &lines))
        return false;
    quint32 placed = 0;
    for (quint32 line = 0; line < lines; ++line) {
        const qint32 area = in.integer();
        quint32 items = 0;
        if (area < 0 || area >= AreaCount || !in.count(toolBars - placed, itemBytes, &items))
            return false;
        placed += items;
        for (quint32 item = 0; item < items; ++item) {
            if (!in.skipString() || !in.skip(itemBytes - NameBytes))
                return false;
        }
    }
    return in.ok();
}

} // namespace

// The version that follows the marker is the caller's, checked by restoreState itself.
bool ToolBarState::fits(const QByteArray &state, int toolBarCount)
{
    StateReader in(state);
    if (in.integer() != VersionMarker)
        return false;
    in.integer();
    const quint32 toolBars = quint32(qMax(toolBarCount, 0));
    bool fit = in.ok() && !in.atEnd();
    while (fit && !in.atEnd()) {
        const quint8 marker = in.byte();
        if (marker == DockAreasMarker)
            fit = dockAreasFit(in);
        else
            fit = (marker == ToolBarsMarker || marker == ToolBarsMarkerEx)
                    && toolBarsFit(in, marker, toolBars);
    }
    return fit;
}

void ToolBarState::restore(QMainWindow *window, const QByteArray &state, int toolBarCount)
{
    if (fits(state, toolBarCount))
        window->restoreState(state, 0);
}
