#pragma once

#include "core/rctcpsockethelper.h"

#include <QByteArray>
#include <QElapsedTimer>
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
    // The window the kernel may offer the sender, once connected: its receive buffer grows to
    // hold it, and with `bounded` no larger window is offered; otherwise the bound is what the
    // buffer holds. False where the kernel would not take it.
    bool setReceiveWindow(int bytes, bool bounded);
    // The receive buffer a bounded window is given where the system allows it: what the kernel
    // holds of the download before the buffer's own room holds the sender back.
    static int fittedReceiveBuffer(int window);
    // Lets the kernel hold this many bytes of an upload, in flight and unsent.
    bool reserveSendBuffer(int bytes);

    // QAbstractSocket::abort() is not virtual: callers holding a QTcpSocket pointer must reach
    // this one through the derived type, or the base would disconnect gracefully instead.
    void abort();

    qint64 socketBytesAvailable() const;
    qint64 socketBytesToWrite() const;
    // What was written but has not yet left for the network: the inner socket's queue and what
    // the kernel holds unsent.
    qint64 socketBytesUnsent() const;

    // What the kernel has measured of the connection; zeros before it connects or where unknown.
    struct LinkInfo
    {
        // The size of the segments that arrive, which may differ from those the socket sends.
        int arrivingSegment = 0;
        // The larger of the round trips measured sending and receiving.
        int roundTripUs = 0;
        // Bytes the kernel holds that the socket has not read.
        qint64 unread = 0;
        // The receive buffer was sized for a bounded window, not grown for an unbounded one.
        bool fittedBuffer = false;
    };
    LinkInfo linkInfo() const;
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
    // Bytes reached the inner socket, for a controller that reads them at once.
    void dataArrived();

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
    bool fitReceiveBuffer(int fd, int bytes);
    bool mayShrinkTo(int bytes);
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
    // The last bound on the window, 0 while unbounded, and since when the bound is no larger.
    int m_windowBound = 0;
    bool m_bufferFitted = false;
    QElapsedTimer m_boundSince;
    RcTcpSocketHelper m_socket;
};
