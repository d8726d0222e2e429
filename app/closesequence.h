#pragma once

class SizeUpdates;
class SpeedUpdates;
class TrayController;

// What a close of the main window does once its states are written: the question, unless the
// program is being ended anyway, then the timers stopped, the task file saved and the event loop
// left.
class CloseSequence
{
public:
    CloseSequence(TrayController &tray, SpeedUpdates &speeds, SizeUpdates &sizes);

    // False when the user keeps the window open; nothing has changed then.
    bool close();

private:
    static bool confirmed();

    TrayController &m_tray;
    SpeedUpdates &m_speeds;
    SizeUpdates &m_sizes;
};
