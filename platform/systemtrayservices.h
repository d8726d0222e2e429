#pragma once

#include "platform/trayservices.h"

// The desktop's notification area through QSystemTrayIcon; a D-Bus tray is recognised by the
// status-notifier watcher on the session bus.
class SystemTrayServices : public TrayServices
{
public:
    bool isAvailable() const override;
    bool isDBusTray() const override;
    void showMessage(QSystemTrayIcon *icon,
                     const QString &title,
                     const QString &text,
                     int milliseconds) override;
    QRect geometry(const QSystemTrayIcon *icon) const override;
};
