#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include "platform/networkadapter.h"

// The pieces of this computer's identity that the machine key is made of.
//
// Callers go through MachineParts::current(): the system's unless a test installed its own.
class MachineParts
{
public:
    virtual ~MachineParts() = default;

    static MachineParts *current();
    // Makes parts current without taking ownership; nullptr restores the system's.
    static void install(MachineParts *parts);

    // The processor identification for a leaf (sub-leaf 0); false where there is none.
    virtual bool cpuidQuery(
            quint32 leaf, quint32 &eax, quint32 &ebx, quint32 &ecx, quint32 &edx) const = 0;
    virtual QList<NetworkAdapter> networkAdapters() const = 0;
    // "volume;board", set only when both parts were read.
    virtual bool readBoardAndVolumeSerial(QString &out) const = 0;
};
