/*
 * Keeps one TCP connection to the login host and carries requests and replies over it. Request
 * sends at once while connected and otherwise queues; handleConnected empties the queue, and
 * readyRead takes frames apart and hands each reply to the callback stored under its id. When the
 * connection is lost, unanswered requests go back to the front of the queue and a delayed Connect
 * starts over. m_state decides whether to send, queue or reconnect, so the order in which it
 * changes matters. m_mutex covers m_pending and m_sendOrder, but not m_queued.
 */
#include "core/kavrohostclient.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>

#include "core/constants.h"
#include "core/sessioninfo.h"
#include "core/settingskeys.h"
#include "core/tools.h"

namespace {

QString loginHostName()
{
    return Tools::instance()
            ->settings()
            ->value(Key::ConnectionLoginHost, QLatin1String(Wire::DefaultLoginHost))
            .toString();
}

QByteArray keepAliveFrame()
{
    QByteArray frame;
    QDataStream out(&frame, QIODevice::WriteOnly);
    // Streaming a QByteArray puts a 32-bit length before its bytes, so a payload of n bytes makes
    // a frame of n + 4.
    out << QByteArray(Wire::KeepAlivePayload);
    return frame;
}

constexpr int MaxPreambleAnswer = 64 * 1024;

} // namespace

KavroHostClient *KavroHostClient::instance()
{
    static QMutex mutex;
    static KavroHostClient *client = nullptr;
    // The lock keeps two first callers from creating two clients. The thread that creates the
    // client becomes the one Request hands its work to, so it needs a running event loop.
    QMutexLocker locker(&mutex);
    if (!client)
        client = new KavroHostClient;
    return client;
}

KavroHostClient::KavroHostClient(QObject *parent)
    : QObject(parent)
    , m_socket(this)
{
    qRegisterMetaType<CallbackFunc>("CallbackFunc");
    qRegisterMetaType<KavroHostPacket>("KavroHostPacket");
    connect(&m_socket, &QTcpSocket::connected, this, &KavroHostClient::handleConnected);
    connect(&m_socket, &QTcpSocket::disconnected, this, &KavroHostClient::handleDisconnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &KavroHostClient::readyRead);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &KavroHostClient::handleError);
    Connect();
}

// The socket outlives the other members and would report its closing to them.
KavroHostClient::~KavroHostClient()
{
    m_socket.disconnect(this);
    m_socket.abort();
}

QList<quint16> KavroHostClient::portList()
{
    QList<quint16> ports;
    const int setting = Tools::instance()
                                ->settings()
                                ->value(Key::ConnectionLSPort, Wire::DefaultLoginPort)
                                .toInt();
    // Text that is not a number becomes 0 and is dropped, like other values outside 1 to 65535. A
    // valid setting goes first, and the loop below skips it if LoginPorts has it too.
    if (setting > 0 && setting <= 0xffff)
        ports.append(quint16(setting));
    for (quint16 port : Wire::LoginPorts) {
        if (!ports.contains(port))
            ports.append(port);
    }
    return ports;
}

void KavroHostClient::setReloginHook(std::function<void()> hook)
{
    m_reloginHook = std::move(hook);
}

QAbstractSocket::SocketError KavroHostClient::socketError() const
{
    return m_socket.error();
}

QString KavroHostClient::socketErrorString() const
{
    return m_socket.errorString();
}

void KavroHostClient::Connect()
{
    // Several delayed calls may be pending, since each Request made while disconnected schedules
    // another; the late ones end here.
    if (m_state == Connecting || m_state == Connected)
        return;
    m_ports = portList();
    m_state = Connecting;
    connectToCurrentPort();
}

void KavroHostClient::connectToCurrentPort()
{
    // Needs a non-empty m_ports; portFailed removes a port only while another remains.
    m_socket.connectToHost(loginHostName(), m_ports.first());
}

void KavroHostClient::handleError(QAbstractSocket::SocketError)
{
    // During the preamble handleConnected reports the failure itself; acting here too would use up
    // two ports for one failure.
    if (!m_inPreamble)
        portFailed();
}

// The port-80 tunnel and a failed connect share this road: next port, retry, or give up.
void KavroHostClient::portFailed()
{
    if (m_state == Connecting && m_ports.size() > 1) {
        m_ports.removeFirst();
        // Not from inside the socket's own error signal: let it settle first.
        QTimer::singleShot(0, this, [this] {
            if (m_state == Connecting)
                connectToCurrentPort();
        });
    } else if (m_reloginNeeded || m_state != Connecting) {
        // Leaving Connecting is what lets the delayed Connect past its guard, to begin again with
        // a full port list.
        m_state = Error;
        QTimer::singleShot(Wire::ReconnectDelayMs, this, &KavroHostClient::Connect);
    } else {
        emit error();
    }
}

void KavroHostClient::handleDisconnected()
{
    // runTunnelPreamble may abort the socket; that is a failed port, not a lost session.
    if (m_inPreamble)
        return;
    m_state = Disconnected;
    if (m_wasConnected)
        m_reloginNeeded = true;
    requeueUnanswered();
    QTimer::singleShot(Wire::ReconnectDelayMs, this, &KavroHostClient::Connect);
}

void KavroHostClient::handleConnected()
{
    const quint16 port = m_ports.first();
    if (port == Wire::TunnelPort && !runTunnelPreamble()) {
        portFailed();
        return;
    }
    // Still Connecting here, so the silent login joins the end of the queue, where it can
    // replace one that an earlier connection left unanswered.
    if (m_reloginNeeded) {
        m_reloginNeeded = false;
        // A copy, so that the hook may call setReloginHook without destroying the function that is
        // running.
        const std::function<void()> hook = m_reloginHook;
        if (hook)
            hook();
    }
    // Must come before sendQueue: Request sends only in this state and would otherwise queue
    // everything again.
    m_state = Connected;
    m_wasConnected = true;
    // The port that worked is remembered, so portList puts it first next time.
    Tools::instance()->settings()->setValue(Key::ConnectionLSPort, port);
    sendQueue();
    // Frames that came right behind the tunnel's answer raised no signal of their own.
    if (m_socket.bytesAvailable() > 0)
        QTimer::singleShot(0, this, &KavroHostClient::readyRead);
}

// Consumes the proxy's answer up to its blank line; what follows belongs to the frames. The
// socket's own signals are kept out meanwhile: a failure here is a failed connect on this port.
bool KavroHostClient::runTunnelPreamble()
{
    m_inPreamble = true;
    const QByteArray preamble = "CONNECT " + QByteArray(Wire::TunnelTarget)
            + " HTTP/1.1\r\nHost: " + loginHostName().toUtf8() + "\r\n\r\n";
    m_socket.write(preamble);
    m_socket.flush();
    // One deadline for it all: a proxy that sends a byte now and then must not hold us.
    const QDeadlineTimer deadline(m_tunnelDeadlineMs);
    // flush may already have written everything, and waitForBytesWritten returns false when
    // nothing is left to write.
    bool ok = m_socket.bytesToWrite() == 0
            || m_socket.waitForBytesWritten(int(deadline.remainingTime()));
    while (ok) {
        // Peeking leaves the bytes in the socket, so an incomplete answer is looked at again in
        // full and frames behind the blank line are not lost.
        const QByteArray answer = m_socket.peek(MaxPreambleAnswer);
        const int end = answer.indexOf("\r\n\r\n");
        if (end >= 0) {
            // The 4 is the length of the blank line's mark: found at index 35, it makes 39 bytes
            // to discard.
            m_socket.read(end + 4);
            break;
        }
        ok = answer.size() < MaxPreambleAnswer && !deadline.hasExpired()
                && m_socket.waitForReadyRead(int(deadline.remainingTime()));
    }
    ok = ok && m_socket.state() == QAbstractSocket::ConnectedState;
    // Aborting while m_inPreamble is still set keeps the resulting disconnected signal from
    // starting a reconnection.
    if (!ok)
        m_socket.abort();
    m_inPreamble = false;
    return ok;
}

void KavroHostClient::sendQueue()
{
    // Works on a copy because Request may append to m_queued again if the socket stops being
    // writable midway.
    const QList<PendingRequest> queue = m_queued;
    m_queued.clear();
    for (const PendingRequest &entry : queue)
        Request(entry.parent, entry.request, entry.callback);
}

// Replies that can no longer come: their requests go first in the next connection.
void KavroHostClient::requeueUnanswered()
{
    QList<PendingRequest> unanswered;
    {
        QMutexLocker locker(&m_mutex);
        // The hash has no order of its own, so m_sendOrder restores the order of sending.
        for (const QUuid &id : qAsConst(m_sendOrder)) {
            const auto it = m_pending.constFind(id);
            if (it != m_pending.constEnd())
                unanswered.append(it.value());
        }
        m_pending.clear();
        m_sendOrder.clear();
    }
    // With A and B unanswered and C queued, the new queue is A, B, C.
    m_queued = unanswered + m_queued;
}

void KavroHostClient::Request(void *Parent, KavroHostPacket req, CallbackFunc f)
{
    // The socket belongs to the client's thread. A call from another thread returns before
    // anything is sent, so the arguments are captured by value.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
                this, [this, Parent, req, f] { Request(Parent, req, f); }, Qt::QueuedConnection);
        return;
    }
    if (m_state == Connected && m_socket.isWritable()) {
        // A request without a callback is not tracked: its reply is ignored, and it is not
        // repeated after a lost connection.
        if (f) {
            QMutexLocker locker(&m_mutex);
            m_pending.insert(req.id(), PendingRequest{Parent, req, f});
            m_sendOrder.append(req.id());
        }
        req.send(&m_socket);
        return;
    }
    m_queued.append(PendingRequest{Parent, req, f});
    // While connecting, handleConnected will send the queue; in other states a reconnection has to
    // be arranged here.
    if (m_state != Connecting)
        handleDisconnected();
}

void KavroHostClient::Request(void *Parent, KavroHostPacket req)
{
    Request(Parent, req, CallbackFunc());
}

void KavroHostClient::RemoveRequests(void *parent)
{
    {
        QMutexLocker locker(&m_mutex);
        for (auto it = m_pending.begin(); it != m_pending.end();) {
            if (it.value().parent == parent) {
                // Both containers must lose the id together. A reply that still arrives then finds
                // no entry and is ignored.
                m_sendOrder.removeOne(it.key());
                it = m_pending.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Queued requests still go out, but no reply may reach a parent that is gone.
    for (PendingRequest &entry : m_queued) {
        if (entry.parent == parent)
            entry.callback = CallbackFunc();
    }
}

void KavroHostClient::dropRequests(void *parent)
{
    RemoveRequests(parent);
    for (auto it = m_queued.begin(); it != m_queued.end();) {
        if (it->parent == parent)
            it = m_queued.erase(it);
        else
            ++it;
    }
}

void KavroHostClient::readyRead()
{
    if (m_inPreamble)
        return;
    while (m_socket.bytesAvailable() > 0) {
        if (answerKeepAlive())
            continue;
        KavroHostPacket packet(QIODevice::ReadWrite, &m_socket);
        switch (packet.frameStatus()) {
        case KavroHostPacket::NoFrame:
            // The rest of the frame has yet to arrive; the next readyRead signal resumes here.
            return;
        case KavroHostPacket::OversizedFrame:
            qWarning("Login host sent a frame above the size limit; reconnecting");
            // Aborting emits disconnected, so handleDisconnected requeues the unanswered requests
            // and schedules the reconnection.
            m_socket.abort();
            return;
        case KavroHostPacket::EmptyFrame:
            continue;
        case KavroHostPacket::FrameRead:
            break;
        }
        if (!packet.isValid())
            continue;
        // A null id marks a message from the host itself, which answers no request.
        if (packet.id().isNull()) {
            if (!handleSystemMessage(packet))
                return;
            continue;
        }
        deliverReply(packet);
    }
}

bool KavroHostClient::answerKeepAlive()
{
    static const QByteArray frame = keepAliveFrame();
    // With fewer bytes waiting than a whole keep-alive, peek returns a shorter array, which does
    // not match, and nothing is consumed.
    if (m_socket.peek(frame.size()) != frame)
        return false;
    m_socket.read(frame.size());
    m_socket.write(frame);
    return true;
}

// False when reading must stop: the session has ended elsewhere.
bool KavroHostClient::handleSystemMessage(KavroHostPacket &packet)
{
    quint8 type = 0;
    packet >> type;
    switch (type) {
    case SystemMessage::ForceLogout:
        emit forceLogout();
        return false;
    case SystemMessage::TransferLeft: {
        qint64 left = 0;
        packet >> left;
        // A message too short for its value leaves the old one in place.
        if (!packet.readPastEnd())
            sessionRecord.transferLeft = left;
        return true;
    }
    case SystemMessage::CollectedPoints: {
        qint32 points = 0;
        packet >> points;
        if (!packet.readPastEnd())
            sessionRecord.points = points;
        return true;
    }
    default:
        return true;
    }
}

void KavroHostClient::deliverReply(KavroHostPacket &packet)
{
    PendingRequest entry;
    {
        QMutexLocker locker(&m_mutex);
        // An unknown id yields a default entry with an empty callback, so a second reply to the
        // same request does nothing.
        entry = m_pending.take(packet.id());
        m_sendOrder.removeOne(packet.id());
    }
    // Called after the lock is released: a callback may issue or remove requests, which takes the
    // same non-recursive mutex and would deadlock.
    if (entry.callback)
        entry.callback(packet);
}
