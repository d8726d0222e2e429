#pragma once

#include <QString>

#include "platform/powerservices.h"

class QDBusConnection;
class QDBusMessage;

// logind over the system bus. polkit decides whether the user may do each; no one may be at the
// screen when transfers end, so it is never asked to prompt.
class SystemPowerServices : public PowerServices
{
public:
    // busName names a connection opened with QDBusConnection::connectToBus; empty means the
    // system bus.
    explicit SystemPowerServices(const QString &busName = QString());

    bool powerOff() override;
    bool reboot() override;
    bool hibernate() override;
    bool suspend() override;
    bool logOff() override;

private:
    bool callManager(const QString &method);
    bool send(const QDBusMessage &call);
    QDBusConnection bus() const;

    QString m_busName;
};
