#pragma once

#include <QCoreApplication>
#include <QDBusUnixFileDescriptor>

#include "platform/keepawake.h"

// A logind "sleep" inhibitor in "block" mode: a "delay" lock would only postpone the sleep.
// The lock lives as long as its file descriptor stays open.
class SystemKeepAwake : public KeepAwake
{
    Q_DECLARE_TR_FUNCTIONS(SystemKeepAwake)

public:
    // busName names a connection opened with QDBusConnection::connectToBus; empty means the
    // system bus.
    explicit SystemKeepAwake(const QString &busName = QString());

    bool acquire() override;
    void release() override;
    bool isHeld() const override { return m_lock.isValid(); }

private:
    QString m_busName;
    QDBusUnixFileDescriptor m_lock;
};
