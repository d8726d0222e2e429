#include "platform/systemkeepawake.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>

bool SystemKeepAwake::acquire()
{
    if (isHeld())
        return true;
    QDBusMessage call
            = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
                                             QStringLiteral("/org/freedesktop/login1"),
                                             QStringLiteral("org.freedesktop.login1.Manager"),
                                             QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Kavro") << tr("Transfers are running")
         << QStringLiteral("block");
    const QDBusReply<QDBusUnixFileDescriptor> reply = QDBusConnection::systemBus().call(call);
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
