#pragma once

#include <functional>

#include <QIODevice>
#include <QMetaType>

#include "core/genericpacket.h"

// A request to or a reply from the login host.
class KavroHostPacket : public GenericPacket<KavroHostPacket>
{
public:
    KavroHostPacket();
    // A request of this command with its header written.
    explicit KavroHostPacket(quint8 command);
    // Reads one frame off the device; stays empty while the frame is incomplete.
    KavroHostPacket(QIODevice::OpenMode mode, QIODevice *device);
};

using CallbackFunc = std::function<void(KavroHostPacket &)>;

Q_DECLARE_METATYPE(KavroHostPacket)
Q_DECLARE_METATYPE(CallbackFunc)
