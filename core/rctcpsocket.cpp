#include "core/rctcpsocket.h"

#ifdef Q_OS_LINUX
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#endif

#include <algorithm>
#include <cstring>
#include <limits>

#include <QFile>
#include <QHostAddress>
#include <QMetaObject>

RcTcpSocket::RcTcpSocket(QObject *parent)
    : QTcpSocket(parent)
    , m_socket(this)
{
    connect(this, &QAbstractSocket::readyRead, this, &RcTcpSocket::readyToTransfer);
    connect(this, &QAbstractSocket::connected, this, &RcTcpSocket::readyToTransfer);
    connect(&m_socket, &QAbstractSocket::connected, this, &QAbstractSocket::connected);
    connect(&m_socket, &QAbstractSocket::readyRead, this, &RcTcpSocket::socketReadyRead);
    connect(&m_socket, &QAbstractSocket::disconnected, this, &RcTcpSocket::socketDisconnected);
    connect(&m_socket, &QAbstractSocket::errorOccurred, this, &RcTcpSocket::socketError);
    connect(&m_socket, &QAbstractSocket::bytesWritten, this, &RcTcpSocket::socketBytesWritten);
    connect(&m_socket, &QAbstractSocket::stateChanged, this, &RcTcpSocket::socketStateChanged);
}

qint64 RcTcpSocket::bytesAvailable() const
{
    if (m_socket.state() != ConnectedState && m_socket.bytesAvailable() > 0)
        const_cast<RcTcpSocket *>(this)->drainSocket();
    return m_incoming.size() - m_incomingPos + QIODevice::bytesAvailable();
}

qint64 RcTcpSocket::bytesToWrite() const
{
    return m_outgoing.size() - m_outgoingPos + m_socket.bytesToWrite();
}

bool RcTcpSocket::canReadLine() const
{
    return m_incoming.indexOf('\n', int(m_incomingPos)) >= 0 || QIODevice::canReadLine();
}

void RcTcpSocket::connectToHost(const QString &hostName,
                                quint16 port,
                                OpenMode mode,
                                NetworkLayerProtocol protocol)
{
    clearBuffers();
    m_movedIn = 0;
    m_movedOut = 0;
    m_windowBound = 0;
    m_bufferFitted = false;
    setOpenMode(mode);
    // Unbuffered, the inner socket leaves what the controller has not moved in the kernel,
    // and reads go straight into ours.
    m_socket.connectToHost(hostName, port, mode | Unbuffered, protocol);
}

void RcTcpSocket::disconnectFromHost()
{
    flushOutgoing(m_outgoing.size() - m_outgoingPos);
    m_socket.disconnectFromHost();
}

void RcTcpSocket::setReadBufferSize(qint64 size)
{
    QMetaObject::invokeMethod(
            this, "_setReadBufferSize", Qt::QueuedConnection, Q_ARG(qlonglong, size));
}

#ifdef Q_OS_LINUX
namespace {
#ifndef SO_BUF_LOCK
constexpr int SO_BUF_LOCK = 72;
#endif
// A number of /proc/sys/net (the `field`th of the file's numbers); the largest int where it
// cannot be read.
int netSetting(const char *path, int field = 0)
{
    QFile file(QString::fromLatin1(path));
    bool ok = false;
    const int value = file.open(QIODevice::ReadOnly)
            ? file.readAll().simplified().split(' ').value(field).toInt(&ok)
            : 0;
    return ok && value > 0 ? value : std::numeric_limits<int>::max();
}

// One of the kernel's two buffers of a connection.
struct KernelBuffer
{
    int option;
    // The bit of SO_BUF_LOCK that a size set by hand sets.
    int lock;
    // The most a size set by hand may be.
    int handCeiling;
    // What auto-tuning sets a buffer to that it finds too small, even one larger than that.
    int tunedCeiling;
};

const KernelBuffer &receiveBuffer()
{
    // Auto-tuning only ever grows a receive buffer.
    static const KernelBuffer buffer{SO_RCVBUF,
                                     2,
                                     netSetting("/proc/sys/net/core/rmem_max"),
                                     std::numeric_limits<int>::max()};
    return buffer;
}

const KernelBuffer &sendBuffer()
{
    static const KernelBuffer buffer{SO_SNDBUF,
                                     1,
                                     netSetting("/proc/sys/net/core/wmem_max"),
                                     netSetting("/proc/sys/net/ipv4/tcp_wmem", 2)};
    return buffer;
}

int bufferSize(int fd, const KernelBuffer &kind)
{
    int size = -1;
    socklen_t length = sizeof size;
    return ::getsockopt(fd, SOL_SOCKET, kind.option, &size, &length) == 0 ? size : -1;
}

// The kernel doubles what it is given to cover its own overhead and cuts it to its ceiling for
// sizes set by hand.
bool setBuffer(int fd, const KernelBuffer &kind, int bytes)
{
    bytes = qMin(bytes, kind.handCeiling);
    return bufferSize(fd, kind) == 2 * qint64(bytes)
            || ::setsockopt(fd, SOL_SOCKET, kind.option, &bytes, sizeof bytes) == 0;
}

// A buffer set by hand stays at that size, which would stop the kernel's auto-tuning from
// growing it further; the lock it sets is taken off again where auto-tuning would not shrink
// it. A buffer auto-tuning grew beyond the ceiling for sizes set by hand must not shrink.
bool growBuffer(int fd, const KernelBuffer &kind, int bytes)
{
    const int size = bufferSize(fd, kind);
    if (size < 0
        || (size < 2 * qint64(qMin(bytes, kind.handCeiling)) && !setBuffer(fd, kind, bytes)))
        return false;
    int locks = 0;
    socklen_t length = sizeof locks;
    if (kind.tunedCeiling >= bufferSize(fd, kind)
        && ::getsockopt(fd, SOL_SOCKET, SO_BUF_LOCK, &locks, &length) == 0 && (locks & kind.lock)) {
        locks &= ~kind.lock;
        ::setsockopt(fd, SOL_SOCKET, SO_BUF_LOCK, &locks, sizeof locks);
    }
    return true;
}
} // namespace
#endif

// Segments may arrive joined into blocks of up to 64 KB (a network card or loopback joins them);
// a buffer fitted to a low limit must still take two such blocks, or it drops them and the
// sender waits for its retransmission timer.
int RcTcpSocket::fittedReceiveBuffer(int window)
{
    return qMax(window, 128 << 10);
}

// A clamp and a buffer set after connecting leave the kernel the window scale it chose when the
// connection opened, so a raised or lifted limit gives a running connection its full speed
// back. Without a limit the kernel's own bound follows its buffer, which its auto-tuning grows
// only for a reader that keeps the buffer empty: a download read at a limit would leave a
// buffer too small for a raised one.
bool RcTcpSocket::setReceiveWindow(int bytes, bool bounded)
{
#ifdef Q_OS_LINUX
    const int fd = int(m_socket.socketDescriptor());
    if (fd < 0 || m_socket.state() != ConnectedState)
        return false;
    if (!bounded)
        m_bufferFitted = false;
    const bool placed
            = bounded ? fitReceiveBuffer(fd, bytes) : growBuffer(fd, receiveBuffer(), bytes);
    m_windowBound = bounded ? bytes : 0;
    if (!placed)
        return false;
    int clamp = bytes;
    socklen_t length = sizeof clamp;
    if (!bounded && ::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &clamp, &length) != 0)
        return false;
    return ::setsockopt(fd, IPPROTO_TCP, TCP_WINDOW_CLAMP, &clamp, sizeof clamp) == 0;
#else
    Q_UNUSED(bytes)
    Q_UNUSED(bounded)
    return false;
#endif
}

// At a limit the window alone would not hold the kernel back: it offers the window beyond what
// arrived, however much waits unread, so a large buffer fills at the window's pace whatever the
// limit. A buffer that fits the window closes it while the reader holds back. It never goes
// under what the window needs where the system allows no such size by hand. A buffer once
// fitted stays so while it waits to shrink to a smaller window: the round trip the kernel
// measures moves, and with it the window.
bool RcTcpSocket::fitReceiveBuffer(int fd, int bytes)
{
    const KernelBuffer &kind = receiveBuffer();
    const int fitted = fittedReceiveBuffer(bytes);
    if (fitted > kind.handCeiling) {
        if (!growBuffer(fd, kind, bytes))
            return false;
        m_bufferFitted = bufferSize(fd, kind) <= 2 * qint64(fitted);
        return true;
    }
    const bool growing = bufferSize(fd, kind) < 2 * qint64(fitted);
    if (!growing && !mayShrinkTo(fitted))
        return true;
    if (!setBuffer(fd, kind, fitted))
        return false;
    m_bufferFitted = true;
    return true;
}

// A buffer fitted to a smaller window must not drop what the kernel promised under the larger
// one: that is on its way for about a round trip after the bound came, and then waits unread.
bool RcTcpSocket::mayShrinkTo(int bytes)
{
    if (m_windowBound == 0 || bytes < m_windowBound)
        m_boundSince.start();
    const qint64 settleMs = 3 * qint64(linkInfo().roundTripUs) / 1000 + 100;
    return m_boundSince.elapsed() >= settleMs && m_socket.bytesAvailable() <= bytes / 2;
}

bool RcTcpSocket::reserveSendBuffer(int bytes)
{
#ifdef Q_OS_LINUX
    const int fd = int(m_socket.socketDescriptor());
    return fd >= 0 && m_socket.state() == ConnectedState && growBuffer(fd, sendBuffer(), bytes);
#else
    Q_UNUSED(bytes)
    return false;
#endif
}

void RcTcpSocket::abort()
{
    clearBuffers();
    m_socket.abort();
    setSocketState(UnconnectedState);
}

qint64 RcTcpSocket::socketBytesAvailable() const
{
    return m_socket.bytesAvailable();
}

qint64 RcTcpSocket::socketBytesToWrite() const
{
    return m_socket.bytesToWrite();
}

qint64 RcTcpSocket::socketBytesUnsent() const
{
    qint64 unsent = m_socket.bytesToWrite();
#ifdef Q_OS_LINUX
    int held = 0;
    const int fd = int(m_socket.socketDescriptor());
    if (fd >= 0 && ::ioctl(fd, SIOCOUTQNSD, &held) == 0)
        unsent += held;
#endif
    return unsent;
}

RcTcpSocket::LinkInfo RcTcpSocket::linkInfo() const
{
    LinkInfo info;
#ifdef Q_OS_LINUX
    tcp_info tcp{};
    socklen_t length = sizeof tcp;
    const int fd = int(m_socket.socketDescriptor());
    if (m_socket.state() == ConnectedState && fd >= 0
        && ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &tcp, &length) == 0) {
        info.arrivingSegment = int(tcp.tcpi_rcv_mss);
        info.roundTripUs = int(qMax(tcp.tcpi_rtt, tcp.tcpi_rcv_rtt));
        info.unread = m_socket.bytesAvailable();
        info.fittedBuffer = m_bufferFitted;
    }
#endif
    return info;
}

bool RcTcpSocket::hasPendingData() const
{
    return bytesAvailable() > 0 || bytesToWrite() > 0 || m_socket.bytesAvailable() > 0;
}

qint64 RcTcpSocket::fillIncoming(qint64 n)
{
    compactIncoming();
    // Straight from the inner socket's buffer to the end of ours, in one read.
    const int held = m_incoming.size();
    const qint64 wanted = qMin(n, m_socket.bytesAvailable());
    qint64 moved = 0;
    if (wanted > 0) {
        m_incoming.resize(held + int(wanted));
        moved = m_socket.read(m_incoming.data() + held, wanted);
        m_incoming.resize(held + int(qMax<qint64>(0, moved)));
    }
    if (moved < 0)
        return socketEnded();
    m_socket.rearmRead();
    m_movedIn += moved;
    if (moved > 0)
        emit readyRead();
    return moved;
}

qint64 RcTcpSocket::flushOutgoing(qint64 n)
{
    qint64 written = 0;
    while (written < n && m_outgoingPos < m_outgoing.size()) {
        const qint64 piece = std::min<qint64>(
                {WriteChunkSize, n - written, m_outgoing.size() - m_outgoingPos});
        const qint64 queued = m_socket.bytesToWrite();
        const qint64 done = m_socket.write(m_outgoing.constData() + m_outgoingPos, piece);
        if (done < 0)
            writeFailed();
        if (done <= 0)
            break;
        m_writtenDirectly += done - (m_socket.bytesToWrite() - queued);
        m_outgoingPos += done;
        written += done;
        m_movedOut += done;
    }
    if (m_outgoingPos == m_outgoing.size())
        resetBuffer(m_outgoing, m_outgoingPos);
    // A socket hands the kernel one block per write notification; handing over a pass's worth
    // now keeps the event loop from becoming the limit.
    if (written > 0)
        m_socket.flush();
    reportDirectWrites();
    return written;
}

void RcTcpSocket::drainSocket()
{
    compactIncoming();
    const QByteArray rest = m_socket.readAll();
    m_movedIn += rest.size();
    m_incoming.append(rest);
}

void RcTcpSocket::socketStateChanged(QAbstractSocket::SocketState state)
{
    setLocalAddress(m_socket.localAddress());
    setLocalPort(m_socket.localPort());
    setPeerName(m_socket.peerName());
    setPeerAddress(m_socket.peerAddress());
    setPeerPort(m_socket.peerPort());
    // A limit lets a pass's bytes out at once, and an upload's last piece must not wait for an
    // acknowledgement the peer delays.
    if (state == ConnectedState)
        m_socket.setSocketOption(LowDelayOption, 1);
    setSocketState(state);
    emit stateChanged(state);
}

void RcTcpSocket::_setReadBufferSize(qlonglong size)
{
    m_socket.setReadBufferSize(size);
}

qint64 RcTcpSocket::readData(char *data, qint64 maxSize)
{
    const qint64 n = qMin<qint64>(maxSize, m_incoming.size() - m_incomingPos);
    if (n > 0)
        std::memcpy(data, m_incoming.constData() + m_incomingPos, size_t(n));
    consumeIncoming(n);
    return n;
}

const char *RcTcpSocket::peekIncoming(qint64 n) const
{
    if (QIODevice::bytesAvailable() > 0 || m_incoming.size() - m_incomingPos < n)
        return nullptr;
    return m_incoming.constData() + m_incomingPos;
}

void RcTcpSocket::skipIncoming(qint64 n)
{
    consumeIncoming(qBound<qint64>(0, n, m_incoming.size() - m_incomingPos));
}

void RcTcpSocket::consumeIncoming(qint64 n)
{
    m_incomingPos += n;
    if (m_incomingPos == m_incoming.size())
        resetBuffer(m_incoming, m_incomingPos);
    if (m_socket.state() != ConnectedState && m_socket.bytesAvailable() > 0)
        drainSocket();
}

qint64 RcTcpSocket::readLineData(char *data, qint64 maxSize)
{
    return QIODevice::readLineData(data, maxSize);
}

qint64 RcTcpSocket::writeData(const char *data, qint64 maxSize)
{
    if (m_outgoingPos > m_outgoing.size() / 2) {
        m_outgoing.remove(0, int(m_outgoingPos));
        m_outgoingPos = 0;
    }
    m_outgoing.append(data, int(maxSize));
    emit readyToTransfer();
    return maxSize;
}

void RcTcpSocket::socketError(QAbstractSocket::SocketError error)
{
    // The connection is over: what arrived before the error belongs to the reader, who may
    // look for it while handling the error (a server closing right after its last byte). A
    // connection that never came has nothing to hand over.
    if (m_socket.state() != UnconnectedState && m_socket.bytesAvailable() > 0)
        drainSocket();
    setSocketState(m_socket.state());
    setSocketError(error);
    setErrorString(m_socket.errorString());
    emit errorOccurred(error);
}

// The inner socket signals the end of the stream as data to read; an unbuffered socket only
// learns of it from a read, and then closes without a word.
void RcTcpSocket::socketReadyRead()
{
    if (m_socket.state() == ConnectedState && m_socket.bytesAvailable() == 0) {
        char byte = 0;
        const qint64 got = m_socket.read(&byte, 1);
        if (got < 0) {
            socketEnded();
            return;
        }
        if (got > 0) {
            compactIncoming();
            m_incoming.append(byte);
            m_movedIn += got;
        }
    }
    emit dataArrived();
    emit readyRead();
}

qint64 RcTcpSocket::socketEnded()
{
    socketError(m_socket.error());
    socketStateChanged(m_socket.state());
    socketDisconnected();
    return 0;
}

// A failed write closes an unbuffered socket's connection without a signal, and with it the
// notifiers that would have told of the end: the reader hears of it here instead.
void RcTcpSocket::writeFailed()
{
    socketError(m_socket.error());
    m_socket.abort();
}

void RcTcpSocket::socketDisconnected()
{
    // Whatever arrived before the peer closed is handed to the reader before it hears of the end.
    if (m_socket.bytesAvailable() > 0)
        drainSocket();
    if (bytesAvailable() > 0)
        emit readyRead();
    emit disconnected();
}

// An unbuffered socket reports only what it had to queue, not what went straight to the
// kernel; reported where the socket reports its own, once the pass has handed its bytes over.
void RcTcpSocket::reportDirectWrites()
{
    const qint64 bytes = m_writtenDirectly;
    m_writtenDirectly = 0;
    if (bytes > 0)
        socketBytesWritten(bytes);
}

void RcTcpSocket::socketBytesWritten(qint64 bytes)
{
    emit bytesWritten(bytes);
    // A pass skips a socket whose inner queue is full; the queue draining must bring it back.
    if (m_outgoingPos < m_outgoing.size())
        emit readyToTransfer();
}

void RcTcpSocket::clearBuffers()
{
    m_incoming.clear();
    m_incomingPos = 0;
    m_outgoing.clear();
    m_outgoingPos = 0;
    m_writtenDirectly = 0;
    if (isOpen())
        QIODevice::close();
}

// Buffers keep their memory between passes, so that a busy socket does not allocate and fault
// in fresh pages at every pass; only an unusually large one gives it back.
void RcTcpSocket::resetBuffer(QByteArray &buffer, qint64 &pos)
{
    pos = 0;
    if (buffer.capacity() > KeptCapacity)
        buffer.clear();
    else
        buffer.resize(0);
}

void RcTcpSocket::compactIncoming()
{
    if (m_incomingPos == 0)
        return;
    m_incoming.remove(0, int(m_incomingPos));
    m_incomingPos = 0;
}
