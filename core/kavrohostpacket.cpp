/*
 * Builds packets for the login host: empty, with a request header that carries the current
 * sessionRecord.userId, or filled from a device with one frame.
 */
#include "core/kavrohostpacket.h"

#include "core/constants.h"
#include "core/sessioninfo.h"

KavroHostPacket::KavroHostPacket()
    : GenericPacket(QIODevice::ReadWrite)
{
}

KavroHostPacket::KavroHostPacket(quint8 command)
    : GenericPacket(QIODevice::ReadWrite)
{
    *this << Wire::RequestMarker << id() << command << Wire::ClientVersion << sessionRecord.userId;
}

KavroHostPacket::KavroHostPacket(QIODevice::OpenMode mode, QIODevice *device)
    : GenericPacket(mode)
{
    readFrame(device);
}
