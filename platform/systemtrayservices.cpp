/*
 * Answers whether the desktop has a tray and of which kind, and passes messages and geometry
 * requests on to the icon given. It holds no state; the icon stays the caller's and must not be
 * null.
 */
#include "platform/systemtrayservices.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSystemTrayIcon>

bool SystemTrayServices::isAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool SystemTrayServices::isDBusTray() const
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // interface() is null without a connection, so both are checked before it is used below.
    if (!bus.isConnected() || !bus.interface())
        return false;
    // A failed query converts to false, the same as a watcher that is not registered.
    return bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

void SystemTrayServices::showMessage(QSystemTrayIcon *icon,
                                     const QString &title,
                                     const QString &text,
                                     int milliseconds)
{
    icon->showMessage(title, text, QSystemTrayIcon::Information, milliseconds);
}

QRect SystemTrayServices::geometry(const QSystemTrayIcon *icon) const
{
    return icon->geometry();
}
