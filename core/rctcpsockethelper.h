#pragma once

#include <QTcpSocket>

// The real connection inside a rate-limited socket.
class RcTcpSocketHelper : public QTcpSocket
{
    Q_OBJECT

public:
    explicit RcTcpSocketHelper(QObject *parent = nullptr);

    // A socket stops reading from the network while its read buffer is full; a zero-length read
    // turns the notifications back on once room has been made.
    void rearmRead();
};
