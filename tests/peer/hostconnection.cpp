/*
 * Bytes from the socket gather in m_in, shed the tunnel preamble when one is expected, and are cut
 * into length-prefixed frames whose unwrapped payloads reach the request handler. Outgoing bytes
 * all pass through write(), which parks them in m_held during a hold or appends them to m_out.
 * From there pump() moves them to the socket and applies the byte-at-a-time and drop faults, so
 * these also affect greetings and raw frames.
 */
#include "hostconnection.h"

#include <algorithm>

#include <QDataStream>
#include <QTcpSocket>

#include "core/constants.h"
#include "core/messagewrapping.h"
#include "eventlog.h"
#include "replybuilder.h"

namespace {

constexpr int MaxPreamble = 64 * 1024;

// Its trailing double is a NaN, so it can never unwrap.
QByteArray garbagePayload()
{
    return QByteArray(45, '\xff');
}

} // namespace

// The options are kept by reference and must outlive the connection. A drop limit of -1 means no
// drop.
HostConnection::HostConnection(QTcpSocket *socket,
                               const PeerOptions &options,
                               bool tunnel,
                               bool dropEnabled,
                               QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_options(options)
    , m_awaitingPreamble(tunnel)
    , m_dropAfter(dropEnabled ? options.dropAfterBytes : -1)
{
    m_socket->setParent(this);
    // In byte-at-a-time mode each tick sends one byte, so a 100-byte reply takes at least 100 ms.
    m_pump.setInterval(1);
    connect(&m_pump, &QTimer::timeout, this, &HostConnection::pump);
    connect(m_socket, &QTcpSocket::readyRead, this, &HostConnection::readIncoming);
    connect(m_socket, &QTcpSocket::disconnected, this, [this] { emit closed(this); });
    if (!m_awaitingPreamble)
        ready();
}

quint16 HostConnection::localPort() const
{
    return m_socket->localPort();
}

QByteArray HostConnection::frame(const QByteArray &payload)
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    // QDataStream writes the length big-endian and it counts the payload alone: 5 bytes are
    // preceded by 00 00 00 05.
    stream << quint32(payload.size());
    return out + payload;
}

void HostConnection::sendReply(const QByteArray &plain)
{
    QByteArray bytes = frame(wrapMessage(plain));
    // The garbage is a complete frame of its own, joined to the reply so that one write carries
    // both.
    if (m_options.garbageBeforeReply)
        bytes.prepend(frame(garbagePayload()));
    // The timer is bound to this object, so a reply still waiting when the connection is deleted
    // is never sent. Other writes may overtake it meanwhile.
    if (m_options.replyDelayMs > 0)
        QTimer::singleShot(m_options.replyDelayMs, this, [this, bytes] { write(bytes); });
    else
        write(bytes);
}

void HostConnection::sendRaw(const QByteArray &bytes)
{
    write(bytes);
}

void HostConnection::hold()
{
    m_holding = true;
}

void HostConnection::release(bool reversed)
{
    // Cleared first, or write() below would put the joined bytes back into m_held.
    m_holding = false;
    // Whole writes change places, not their bytes: A, B, C leave as C, B, A, and a garbage frame
    // stays ahead of its reply.
    if (reversed)
        std::reverse(m_held.begin(), m_held.end());
    QByteArray all;
    for (const QByteArray &bytes : qAsConst(m_held))
        all += bytes;
    m_held.clear();
    write(all);
}

void HostConnection::close()
{
    // Qt sends what the socket still has buffered before it disconnects.
    m_socket->disconnectFromHost();
}

void HostConnection::readIncoming()
{
    m_in += m_socket->readAll();
    if (m_awaitingPreamble && !readPreamble())
        return;
    readFrames();
}

bool HostConnection::readPreamble()
{
    const int end = m_in.indexOf("\r\n\r\n");
    if (end < 0) {
        if (m_in.size() > MaxPreamble)
            close();
        return false;
    }
    EventLog::print(QStringLiteral("preamble ")
                    + QString::fromLatin1(m_in.left(m_in.indexOf("\r\n"))));
    // Only the preamble and its blank line go; frames that arrived behind them stay for
    // readFrames().
    m_in.remove(0, end + 4);
    m_awaitingPreamble = false;
    if (m_options.tunnelClose) {
        close();
        return false;
    }
    if (m_options.tunnelTrickleMs > 0) {
        trickle();
        return false;
    }
    ready("HTTP/1.1 200 Connection established\r\n\r\n");
    return true;
}

// A proxy that keeps the client waiting: a byte of an answer that never ends, now and then.
void HostConnection::trickle()
{
    write("x");
    QTimer::singleShot(m_options.tunnelTrickleMs, this, &HostConnection::trickle);
}

// The greeting goes out with whatever is waiting, so it can sit right behind the tunnel's answer.
void HostConnection::ready(const QByteArray &prefix)
{
    QByteArray bytes = prefix;
    // Zero points still make a greeting; a negative value turns it off.
    if (m_options.greetingPoints >= 0)
        bytes += frame(wrapMessage(ReplyBuilder::systemMessage(SystemMessage::CollectedPoints,
                                                               m_options.greetingPoints)));
    if (!bytes.isEmpty())
        write(bytes);
    EventLog::print(QStringLiteral("ready %1").arg(localPort()));
}

void HostConnection::readFrames()
{
    // TCP keeps no frame borders, so the loop takes each complete frame and leaves a partial one
    // for the next readyRead.
    while (m_in.size() >= 4) {
        QDataStream in(m_in);
        quint32 length = 0;
        in >> length;
        if (length == Wire::NullFrameLength) {
            m_in.remove(0, 4);
            continue;
        }
        // Checked before waiting for the payload, so an excessive length neither fills m_in nor
        // reaches the casts to int.
        if (length > Wire::MaxFrameLength) {
            EventLog::print(QStringLiteral("oversized-request"));
            close();
            return;
        }
        if (m_in.size() - 4 < qint64(length))
            return;
        const QByteArray payload = m_in.mid(4, int(length));
        m_in.remove(0, int(length) + 4);
        handlePayload(payload);
    }
}

void HostConnection::handlePayload(const QByteArray &payload)
{
    // Compared before unwrapping, because keep-alives travel as bare payloads.
    if (payload == Wire::KeepAlivePayload) {
        EventLog::print(QStringLiteral("keepalive-echo"));
        return;
    }
    HostRequest request(unwrapMessage(payload));
    if (!request.isValid()) {
        EventLog::print(QStringLiteral("bad-request"));
        return;
    }
    EventLog::print(QStringLiteral("request %1 %2 %3")
                            .arg(request.command())
                            .arg(request.id().toString(QUuid::WithoutBraces))
                            .arg(request.userId()));
    if (m_handler)
        m_handler(*this, request);
}

void HostConnection::write(const QByteArray &bytes)
{
    if (m_holding) {
        m_held.append(bytes);
        return;
    }
    m_out += bytes;
    if (m_options.byteAtATime) {
        if (!m_pump.isActive())
            m_pump.start();
        return;
    }
    pump();
}

void HostConnection::pump()
{
    qint64 count = m_options.byteAtATime ? qMin<qint64>(1, m_out.size()) : m_out.size();
    // With a limit of 100, 90 bytes written and 30 waiting, 10 go out and the other 20 are
    // discarded below. A limit of 0 drops at the first pump without sending anything.
    if (m_dropAfter >= 0)
        count = qMin(count, m_dropAfter - m_written);
    if (count > 0) {
        m_socket->write(m_out.left(int(count)));
        m_socket->flush();
        m_out.remove(0, int(count));
        m_written += count;
    }
    if (m_dropAfter >= 0 && m_written >= m_dropAfter) {
        EventLog::print(QStringLiteral("dropping %1").arg(localPort()));
        m_dropAfter = -1;
        m_out.clear();
        m_pump.stop();
        close();
        return;
    }
    if (m_out.isEmpty())
        m_pump.stop();
}
