#pragma once

#include "core/rctcpsockethelper.h"

#include <QByteArray>
#include <QTcpSocket>

// A socket whose reads and writes only fill and drain buffers of its own; the rate controller
// moves bytes between them and the real connection inside, a budget at a time.
class RcTcpSocket : public QTcpSocket
{
    Q_OBJECT

public:
    explicit RcTcpSocket(QObject *parent = nullptr);

    qint64 bytesAvailable() const override;
    qint64 bytesToWrite() const override;
    bool canReadLine() const override;
    void connectToHost(const QString &hostName,
                       quint16 port,
                       OpenMode mode = ReadWrite,
                       NetworkLayerProtocol protocol = AnyIPProtocol) override;
    void disconnectFromHost() override;
    void setReadBufferSize(qint64 size) override;
    // The inner socket's kernel receive buffer; 0 leaves it to the kernel's auto-tuning.
    void setReceiveBufferSize(int size);

    // QAbstractSocket::abort() is not virtual: callers holding a QTcpSocket pointer must reach
    // this one through the derived type, or the base would disconnect gracefully instead.
    void abort();

    qint64 socketBytesAvailable() const;
    qint64 socketBytesToWrite() const;
    int socketReceiveBufferSize() const;
    // The connection's TCP segment size, once connected; 0 before or where it is not known.
    int segmentSize() const;
    bool hasPendingData() const;
    // Bytes moved between the two sockets since the connection was opened, as the limits count
    // them: in from the network, out to it.
    qint64 bytesMovedIn() const { return m_movedIn; }
    qint64 bytesMovedOut() const { return m_movedOut; }

    // The next n received bytes where they lie, for a reader that decrypts them in place; null
    // while fewer are there or the device's own buffer holds bytes ahead of them.
    const char *peekIncoming(qint64 n) const;
    // Drops received bytes that were read in place.
    void skipIncoming(qint64 n);

    qint64 fillIncoming(qint64 n);
    qint64 flushOutgoing(qint64 n);
    void drainSocket();

signals:
    void readyToTransfer();

public slots:
    void socketStateChanged(QAbstractSocket::SocketState state);
    void _setReadBufferSize(qlonglong size);

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 readLineData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private slots:
    void socketError(QAbstractSocket::SocketError error);
    void socketDisconnected();
    void socketReadyRead();
    void socketBytesWritten(qint64 bytes);

private:
    qint64 socketEnded();
    void writeFailed();
    void reportDirectWrites();
    void clearBuffers();
    void bindForReceiveBuffer(const QString &hostName, quint16 port);
    void applyReceiveBufferSize();
    void compactIncoming();
    void consumeIncoming(qint64 n);
    static void resetBuffer(QByteArray &buffer, qint64 &pos);

    static constexpr int WriteChunkSize = 32768;
    static constexpr int KeptCapacity = 8 << 20;

    // Consumed bytes stay at the front until compaction, so reads never shift the rest.
    QByteArray m_incoming;
    qint64 m_incomingPos = 0;
    QByteArray m_outgoing;
    qint64 m_outgoingPos = 0;
    qint64 m_movedIn = 0;
    qint64 m_movedOut = 0;
    qint64 m_writtenDirectly = 0;
    int m_receiveBufferSize = 0;
    bool m_receiveBufferSet = false;
    RcTcpSocketHelper m_socket;
};
