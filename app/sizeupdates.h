#pragma once

#include <QObject>
#include <QTimer>

class TrayController;
class QWidget;

// The tenth-of-a-second tick: the progress and sizes in the rows of the active tasks while the
// window is seen, and the pointer's rest on the tray icon, which opens the transfer pop-up.
class SizeUpdates : public QObject
{
    Q_OBJECT

public:
    SizeUpdates(QWidget *window, TrayController &tray);

    QTimer *timer() { return &m_timer; }
    void start();
    void tick();

private:
    TrayController &m_tray;
    QTimer m_timer;
    // There is no taskbar progress on Linux: these stay null, 0 and false.
    void *m_taskbarList = nullptr;
    int m_taskbarProgressState = 0;
    bool m_taskbarAvailable = false;
};
