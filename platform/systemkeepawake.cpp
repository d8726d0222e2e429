/*
 * Keeps the computer from sleeping by holding a file descriptor that logind hands out over D-Bus.
 * That descriptor is the only state: acquire stores it, isHeld tests it and release drops it.
 */
#include "platform/systemkeepawake.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>

SystemKeepAwake::SystemKeepAwake(const QString &busName)
    : m_busName(busName)
{
}

bool SystemKeepAwake::acquire()
{
    // A repeated acquire keeps the present lock, so the calls are not counted and one release ends
    // it.
    if (isHeld())
        return true;
    QDBusMessage call
            = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
                                             QStringLiteral("/org/freedesktop/login1"),
                                             QStringLiteral("org.freedesktop.login1.Manager"),
                                             QStringLiteral("Inhibit"));
    // Inhibit takes its strings in this order: what is blocked, who asks, why, and the mode.
    call << QStringLiteral("sleep") << QStringLiteral("Kavro") << tr("Transfers are running")
         << QStringLiteral("block");
    const QDBusReply<QDBusUnixFileDescriptor> reply
            = (m_busName.isEmpty() ? QDBusConnection::systemBus() : QDBusConnection(m_busName))
                      .call(call);
    // A refusal or an unreachable bus leaves m_lock empty, so a later acquire asks again.
    if (!reply.isValid())
        return false;
    m_lock = reply.value();
    return isHeld();
}

// Closing the last copy of the descriptor ends the inhibitor.
void SystemKeepAwake::release()
{
    m_lock = QDBusUnixFileDescriptor();
}
