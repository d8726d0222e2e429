#pragma once

#include <QByteArray>

// QMainWindow::restoreState (Qt 5.15) loops over the counts of a saved state as they stand, on
// past the state's end: a crafted count of tool-bar lines keeps it busy for minutes. This reads
// a state as QMainWindow::saveState writes it for a window with tool bars and no dock widgets,
// holding the lines and tool bars it names to the window's and to the bytes left.
class ToolBarState
{
public:
    static bool fits(const QByteArray &state, int toolBarCount);
};
