/*
 * Asks logind to power off, reboot, hibernate, suspend or end the session. The first four go
 * through callManager, which adds the argument they share; logOff builds its own message for the
 * session object. Both ways meet in send, which blocks for the reply, logs the outcome and turns
 * it into the returned bool.
 */
#include "platform/systempowerservices.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace {

// Serves as the bus name and, with ".Manager" appended, as the interface name.
const QString Login = QStringLiteral("org.freedesktop.login1");

} // namespace

SystemPowerServices::SystemPowerServices(const QString &busName)
    : m_busName(busName)
{
}

bool SystemPowerServices::powerOff()
{
    return callManager(QStringLiteral("PowerOff"));
}

bool SystemPowerServices::reboot()
{
    return callManager(QStringLiteral("Reboot"));
}

bool SystemPowerServices::hibernate()
{
    return callManager(QStringLiteral("Hibernate"));
}

bool SystemPowerServices::suspend()
{
    return callManager(QStringLiteral("Suspend"));
}

// "auto" is the caller's own session or else the user's display session: a program started by
// a user unit, or in a desktop's own scope, belongs to no session of its own.
bool SystemPowerServices::logOff()
{
    // Terminate takes no argument, so this message cannot go through callManager, which always
    // adds one.
    return send(
            QDBusMessage::createMethodCall(Login,
                                           QStringLiteral("/org/freedesktop/login1/session/auto"),
                                           QStringLiteral("org.freedesktop.login1.Session"),
                                           QStringLiteral("Terminate")));
}

bool SystemPowerServices::callManager(const QString &method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(Login,
                                                       QStringLiteral("/org/freedesktop/login1"),
                                                       Login + QStringLiteral(".Manager"),
                                                       method);
    // The "interactive" argument of these methods: with false, polkit refuses at once where it
    // would otherwise ask for a password.
    call << false;
    return send(call);
}

bool SystemPowerServices::send(const QDBusMessage &call)
{
    const QDBusMessage reply = bus().call(call);
    // A reply means that logind took the request, not that the action has finished.
    if (reply.type() == QDBusMessage::ReplyMessage) {
        qInfo("logind accepted %s", qUtf8Printable(call.member()));
        return true;
    }
    // A connection that is not open ends here too, because Qt answers the call with an error
    // message of its own.
    qWarning("logind refused %s: %s %s",
             qUtf8Printable(call.member()),
             qUtf8Printable(reply.errorName()),
             qUtf8Printable(reply.errorMessage()));
    return false;
}

QDBusConnection SystemPowerServices::bus() const
{
    return m_busName.isEmpty() ? QDBusConnection::systemBus() : QDBusConnection(m_busName);
}
