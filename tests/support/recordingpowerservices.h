#pragma once

#include <functional>

#include <QStringList>

#include "platform/powerservices.h"

// Stands in for the system's power actions while it lives: records each asked action by its
// logind name ("PowerOff", "Reboot", "Hibernate", "Suspend", "Terminate") instead of doing it,
// runs onCall at that moment so that a test can see what was done before, and answers result.
class RecordingPowerServices : public PowerServices
{
public:
    RecordingPowerServices();
    ~RecordingPowerServices() override;

    bool powerOff() override { return record(QStringLiteral("PowerOff")); }
    bool reboot() override { return record(QStringLiteral("Reboot")); }
    bool hibernate() override { return record(QStringLiteral("Hibernate")); }
    bool suspend() override { return record(QStringLiteral("Suspend")); }
    bool logOff() override { return record(QStringLiteral("Terminate")); }

    QStringList calls;
    std::function<void(const QString &)> onCall;
    bool result = true;

private:
    bool record(const QString &call);
};
