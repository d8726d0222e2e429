#pragma once

#include "platform/machineparts.h"

// This Linux computer: CPUID, the network interfaces with a device behind them, the file-system
// UUID of the root volume and /etc/machine-id (readable by every user, so root and user runs
// get the same key).
class SystemMachineParts : public MachineParts
{
public:
    bool cpuidQuery(
            quint32 leaf, quint32 &eax, quint32 &ebx, quint32 &ecx, quint32 &edx) const override;
    QList<NetworkAdapter> networkAdapters() const override;
    bool readBoardAndVolumeSerial(QString &out) const override;

private:
    static QString rootVolumeUuid();
    static QString machineId();
};
