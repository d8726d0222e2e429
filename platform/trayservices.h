#pragma once

#include <QRect>
#include <QString>

class QSystemTrayIcon;

// What the window asks of the desktop's notification area, behind one small interface: the
// offscreen platform has no tray, shows no balloon and gives the icon no geometry, so tests set
// these through a recording fake (tests/support).
//
// Callers always go through TrayServices::current(): the system implementation unless a test
// has installed its own. All calls run on the GUI thread.
class TrayServices
{
public:
    virtual ~TrayServices() = default;

    static TrayServices *current();
    // Makes services the current implementation without taking ownership; nullptr restores the
    // system one.
    static void install(TrayServices *services);

    // Whether a notification area exists at all; without one the window never hides in it.
    virtual bool isAvailable() const = 0;
    // Whether the tray is a D-Bus one, which reports every click as a single trigger.
    virtual bool isDBusTray() const = 0;
    virtual void showMessage(QSystemTrayIcon *icon,
                             const QString &title,
                             const QString &text,
                             int milliseconds)
            = 0;
    // The icon's place on the screen; empty when the tray does not tell.
    virtual QRect geometry(const QSystemTrayIcon *icon) const = 0;
};
