/*
 * Speaks the server side of SOCKS5 and relays bytes between a client and the service's own
 * address. Each accepted socket gets a Client whose stage decides how the buffered input is read:
 * greeting, optional credentials, request, then raw tunnel data. The stage readers return true
 * when the loop in read may go on, and false when they need more bytes, have closed the client or
 * wait for the upstream connection. Endings of either side meet in close, which lets written data
 * drain before the socket is deleted, and the Client is freed with its socket.
 */
#include "socksfront.h"

#include <initializer_list>

#include <QNetworkProxy>
#include <QTcpSocket>

#include "eventlog.h"

namespace {

constexpr quint8 Version = 5;
constexpr quint8 NoAuthentication = 0;
constexpr quint8 UserPassword = 2;
constexpr quint8 NoAcceptableMethod = 0xff;
// The user/password exchange carries its own version byte, so readCredentials checks for 1 and not
// for 5.
constexpr quint8 CredentialsVersion = 1;
constexpr quint8 Connect = 1;
constexpr quint8 IPv4 = 1;
constexpr quint8 DomainName = 3;
constexpr quint8 IPv6 = 4;
constexpr quint8 Succeeded = 0;
constexpr quint8 HostUnreachable = 4;
constexpr quint8 ConnectionRefused = 5;
constexpr quint8 CommandNotSupported = 7;
constexpr quint8 AddressTypeNotSupported = 8;

// The cast matters for lengths: a char of 0xff may be negative, while here it counts as 255.
quint8 byteAt(const QByteArray &bytes, int index)
{
    return quint8(bytes.at(index));
}

QByteArray bytesOf(std::initializer_list<quint8> values)
{
    QByteArray bytes;
    for (quint8 value : values)
        bytes.append(char(value));
    return bytes;
}

// Expects 16 bytes for IPv6 and 4 otherwise, most significant first: 127, 0, 0, 1 becomes
// 0x7f000001. The caller has to check the length.
QHostAddress addressOf(quint8 type, const QByteArray &bytes)
{
    const auto *raw = reinterpret_cast<const quint8 *>(bytes.constData());
    if (type == IPv6)
        return QHostAddress(raw);
    return QHostAddress(quint32(raw[0]) << 24 | quint32(raw[1]) << 16 | quint32(raw[2]) << 8
                        | raw[3]);
}

// Gives 10 bytes, with the bound address in IPv4 form and the port high byte first, so 1080 ends
// in 0x04 0x38. Refusals use the defaults, an all-zero address and port.
QByteArray reply(quint8 code,
                 const QHostAddress &bound = QHostAddress(QHostAddress::AnyIPv4),
                 quint16 port = 0)
{
    QByteArray bytes = bytesOf({Version, code, 0, IPv4});
    const quint32 ip = bound.toIPv4Address();
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((ip >> shift) & 0xff));
    bytes.append(char(port >> 8)).append(char(port & 0xff));
    return bytes;
}

} // namespace

// The options are kept by reference, so they must outlive this object.
SocksFront::SocksFront(const PeerOptions &options, QObject *parent)
    : QObject(parent)
    , m_options(options)
{
    connect(&m_server, &QTcpServer::newConnection, this, &SocksFront::accept);
}

// Call it only when socksPort is not negative, as the cast would turn -1 into 65535. With port 0
// the log line is how the chosen port becomes known.
bool SocksFront::listen()
{
    if (!m_server.listen(m_options.address, quint16(m_options.socksPort))) {
        EventLog::print(QStringLiteral("cannot-listen socks %1").arg(m_server.errorString()));
        return false;
    }
    EventLog::print(QStringLiteral("socks-port %1").arg(m_server.serverPort()));
    return true;
}

void SocksFront::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        auto *client = new Client;
        client->socket = socket;
        // Not through this: close() cuts this front's connections, and the client must still go.
        connect(socket, &QObject::destroyed, [client] { delete client; });
        connect(socket, &QTcpSocket::readyRead, this, [this, client] { read(client); });
        connect(socket, &QTcpSocket::disconnected, this, [this, client] { close(client); });
    }
}

// Each stage takes what it needs once it has all of it; a malformed message ends the client.
void SocksFront::read(Client *client)
{
    client->in += client->socket->readAll();
    bool more = true;
    // One read may hold several messages, so the loop goes on with the next stage until a reader
    // returns false or the buffer is empty.
    while (more && !client->in.isEmpty()) {
        switch (client->stage) {
        case Stage::Greeting:
            more = readGreeting(client);
            break;
        case Stage::Credentials:
            more = readCredentials(client);
            break;
        case Stage::Request:
            more = readRequest(client);
            break;
        // Bytes that arrive while the upstream is still connecting stay in the buffer; openTunnel
        // calls read again once it is connected.
        case Stage::Connecting:
        case Stage::Closed:
            more = false;
            break;
        case Stage::Tunnel:
            client->upstream->write(client->in);
            client->in.clear();
            break;
        }
    }
}

bool SocksFront::readGreeting(Client *client)
{
    const QByteArray &in = client->in;
    // The second byte counts the methods that follow, so 05 02 00 02 is complete at 4 bytes.
    // Returning false leaves a partial greeting buffered for the next read.
    if (in.size() < 2 || in.size() < 2 + byteAt(in, 1))
        return false;
    if (byteAt(in, 0) != Version) {
        close(client);
        return false;
    }
    const QByteArray methods = in.mid(2, byteAt(in, 1));
    quint8 method = NoAcceptableMethod;
    // User/password wins whenever it is offered, so that the client's credentials show up in the
    // log.
    if (methods.contains(char(UserPassword)))
        method = UserPassword;
    else if (methods.contains(char(NoAuthentication)))
        method = NoAuthentication;
    EventLog::print(QStringLiteral("socks-method %1").arg(method));
    // in refers to the buffer being cut, so the length comes from the copied methods; reading byte
    // 1 again after the cut would give something else.
    client->in.remove(0, 2 + methods.size());
    client->socket->write(bytesOf({Version, method}));
    if (method == NoAcceptableMethod) {
        close(client);
        return false;
    }
    client->stage = method == UserPassword ? Stage::Credentials : Stage::Request;
    return true;
}

bool SocksFront::readCredentials(Client *client)
{
    const QByteArray &in = client->in;
    if (in.size() < 2)
        return false;
    const int userLength = byteAt(in, 1);
    // The first test guards the read of the password length in the second. For 01 03 "bob" 02 "pw"
    // that length is at index 5 and the whole message takes 3 + 3 + 2 = 8 bytes.
    if (in.size() < 3 + userLength || in.size() < 3 + userLength + byteAt(in, 2 + userLength))
        return false;
    if (byteAt(in, 0) != CredentialsVersion) {
        close(client);
        return false;
    }
    const int passwordLength = byteAt(in, 2 + userLength);
    const QString user = QString::fromUtf8(in.mid(2, userLength));
    const QString password = QString::fromUtf8(in.mid(3 + userLength, passwordLength));
    EventLog::print(QStringLiteral("socks-auth %1 %2").arg(user, password));
    client->in.remove(0, 3 + userLength + passwordLength);
    // Whatever the client sends is accepted; the exchange exists to log it.
    client->socket->write(bytesOf({CredentialsVersion, Succeeded}));
    client->stage = Stage::Request;
    return true;
}

bool SocksFront::readRequest(Client *client)
{
    const QByteArray &in = client->in;
    // Five bytes reach the address type at index 3 and, for a domain name, its length at index 4.
    if (in.size() < 5)
        return false;
    const quint8 type = byteAt(in, 3);
    if (byteAt(in, 0) != Version) {
        close(client);
        return false;
    }
    // An unknown type is refused before the length is worked out, because its address size cannot
    // be known.
    if (type != IPv4 && type != DomainName && type != IPv6) {
        refuse(client, AddressTypeNotSupported);
        return false;
    }
    // A domain name starts one byte later, after its length byte. An IPv4 request takes 4 + 4 + 2
    // = 10 bytes, and one for a name of 19 characters 5 + 19 + 2 = 26.
    const int start = type == DomainName ? 5 : 4;
    const int length = type == IPv4 ? 4 : type == IPv6 ? 16 : byteAt(in, 4);
    if (in.size() < start + length + 2)
        return false;
    const quint8 command = byteAt(in, 1);
    const QByteArray address = in.mid(start, length);
    const quint16 port = quint16(byteAt(in, start + length) << 8 | byteAt(in, start + length + 1));
    client->in.remove(0, start + length + 2);
    const QString target = type == DomainName ? QString::fromLatin1(address)
                                              : addressOf(type, address).toString();
    EventLog::print(QStringLiteral("socks-connect %1 %2").arg(target).arg(port));
    QHostAddress resolved;
    if (command != Connect) {
        refuse(client, CommandNotSupported);
    } else if (!resolve(type, address, &resolved)) {
        EventLog::print(QStringLiteral("socks-refused %1 %2").arg(target).arg(port));
        refuse(client, HostUnreachable);
    } else {
        openTunnel(client, resolved, port);
    }
    // False on each path: the client is now either closed or connecting, and neither stage may
    // consume further input.
    return false;
}

// Only the service's own address is reachable: tests never send traffic anywhere else.
bool SocksFront::resolve(quint8 type, const QByteArray &address, QHostAddress *resolved) const
{
    if (type == DomainName) {
        // compare() returns 0 for equal names, so a non-zero result means an unknown host.
        if (QString::fromLatin1(address).compare(m_options.socksLoginName, Qt::CaseInsensitive))
            return false;
        *resolved = m_options.address;
        return true;
    }
    *resolved = addressOf(type, address);
    return *resolved == m_options.address;
}

void SocksFront::openTunnel(Client *client, const QHostAddress &address, quint16 port)
{
    client->stage = Stage::Connecting;
    // As a child of the client's socket, the upstream is deleted along with it.
    client->upstream = new QTcpSocket(client->socket);
    QTcpSocket *upstream = client->upstream;
    // Keeps an application-wide proxy from being used for this connection.
    upstream->setProxy(QNetworkProxy::NoProxy);
    connect(upstream, &QTcpSocket::connected, this, [this, client, upstream] {
        client->socket->write(reply(Succeeded, upstream->localAddress(), upstream->localPort()));
        client->stage = Stage::Tunnel;
        read(client);
    });
    connect(upstream, &QTcpSocket::readyRead, this, [client, upstream] {
        client->socket->write(upstream->readAll());
    });
    connect(upstream, &QTcpSocket::errorOccurred, this, [this, client] {
        // Only a failed connection attempt still owes the client a reply; once the tunnel is open,
        // an error code would land in the middle of its data.
        if (client->stage == Stage::Connecting)
            refuse(client, ConnectionRefused);
    });
    connect(upstream, &QTcpSocket::disconnected, this, [this, client] { close(client); });
    upstream->connectToHost(address, port);
}

void SocksFront::refuse(Client *client, quint8 code)
{
    client->socket->write(reply(code));
    close(client);
}

// The client goes once what was written to it is out: its disconnected signal comes back here.
// Nothing of it reaches this front after that.
void SocksFront::close(Client *client)
{
    client->stage = Stage::Closed;
    if (client->upstream) {
        // Cut first, so that the upstream's own disconnected signal does not lead back into close.
        client->upstream->disconnect(this);
        client->upstream->disconnectFromHost();
    }
    // Usually reached on the second call, from the disconnected signal. Deletion is deferred
    // because callers up the stack, such as read, are still working with the client.
    if (client->socket->state() == QAbstractSocket::UnconnectedState) {
        client->socket->disconnect(this);
        client->socket->deleteLater();
    } else {
        client->socket->disconnectFromHost();
    }
}
