#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include "platform/trayservices.h"

// Stands in for the notification area while it lives: a tray that exists (or not, or is a
// D-Bus one) as the test says, records balloons instead of showing them, and places the icon
// where the test says.
class RecordingTrayServices : public TrayServices
{
public:
    struct Balloon
    {
        QString title;
        QString text;
        int milliseconds;
    };

    RecordingTrayServices();
    ~RecordingTrayServices() override;

    bool isAvailable() const override { return available; }
    bool isDBusTray() const override { return dbusTray; }
    void showMessage(QSystemTrayIcon *icon,
                     const QString &title,
                     const QString &text,
                     int milliseconds) override;
    QRect geometry(const QSystemTrayIcon *) const override { return iconGeometry; }

    bool available = true;
    bool dbusTray = false;
    QRect iconGeometry;
    QList<Balloon> balloons;
};
