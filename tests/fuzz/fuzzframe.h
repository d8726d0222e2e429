#pragma once

#include <QByteArray>
#include <QDataStream>

// A frame as the login host's stream and the file servers' replies carry one: the payload as a
// data stream writes a byte array, its 32-bit length first.
inline QByteArray streamFrame(const QByteArray &payload)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_0);
    out << payload;
    return bytes;
}
