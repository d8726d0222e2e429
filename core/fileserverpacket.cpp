/*
 * Frames file-server messages in both directions. A request collects in m_data and reaches the
 * device only in the destructor, so the packet's scope decides when it is sent; a reply packet has
 * no device and sends nothing. readFrame() works on what has already arrived and does not wait for
 * more.
 */
#include "core/fileserverpacket.h"

#include <QIODevice>
#include <QtEndian>

#include "core/constants.h"
#include "core/messagewrapping.h"
#include "core/sessioninfo.h"

FileServerPacket::FileServerPacket(QIODevice *device, qint8 requestType)
    : m_device(device)
    , m_stream(&m_data, QIODevice::WriteOnly)
{
    m_stream.setVersion(QDataStream::Qt_5_0);
    m_stream << Transfer::ProtocolByte << Wire::ClientVersion << sessionRecord.userId
             << qint8(sessionRecord.accountFlags) << sessionRecord.machineKey << requestType;
}

FileServerPacket::FileServerPacket(const QByteArray &reply)
    : m_data(reply)
    , m_stream(m_data)
{
    m_stream.setVersion(QDataStream::Qt_5_0);
}

FileServerPacket::~FileServerPacket()
{
    if (!m_device)
        return;
    QDataStream out(m_device);
    out.setVersion(QDataStream::Qt_5_0);
    // Streaming a QByteArray writes its 32-bit big-endian length first, the same layout that
    // readFrame() parses.
    out << wrapMessage(m_data);
}

FileServerPacket::FrameStatus FileServerPacket::readFrame(QIODevice *device, QByteArray *frame)
{
    uchar head[4];
    if (device->bytesAvailable() < 4 || device->peek(reinterpret_cast<char *>(head), 4) != 4)
        return NoFrame;
    const quint32 length = qFromBigEndian<quint32>(head);
    if (length == Wire::NullFrameLength) {
        device->read(4);
        return EmptyFrame;
    }
    // The prefix stays on the device here, so the next call meets the same length again.
    if (length > Wire::MaxFrameLength)
        return OversizedFrame;
    if (device->bytesAvailable() < 4 + qint64(length))
        return NoFrame;
    device->read(4);
    *frame = device->read(length);
    return FrameRead;
}
