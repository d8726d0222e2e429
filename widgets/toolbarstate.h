#pragma once

#include <QByteArray>

class QMainWindow;

// QMainWindow::restoreState (Qt 5.15) loops over the counts of a saved state as they stand, on
// past the state's end: a crafted count of tool-bar lines keeps it busy for minutes. This reads
// a state as QMainWindow::saveState writes it for a window with tool bars and no dock widgets,
// holding the lines and tool bars it names to the window's and to the bytes left.
class ToolBarState
{
public:
    static bool fits(const QByteArray &state, int toolBarCount);
    // The state, saved at version 0, given to the window where it fits; toolBarCount counts the
    // window's tool bars and those it may have had when it saved the state.
    static void restore(QMainWindow *window, const QByteArray &state, int toolBarCount);
};
