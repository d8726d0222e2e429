/*
 * Runs a small TCP server for each configured file server that is not down and answers its space
 * query according to the server's mode. Input is gathered in a property of the socket until it can
 * be compared with the expected query. A connection whose first byte does not fit such a query is
 * passed to m_protocolHandler, if one is set.
 */
#include "spaceservers.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "eventlog.h"

namespace {
constexpr char QueryPrefix[] = "GET /space?";
constexpr int SplitDelayMs = 300;

// Loopback carries segments of 64 KiB, which no network path does: a receiver then opens its
// window 64 KiB at a time. A listening socket made by hand can keep its connections' segments
// as small as a network's.
bool listenSegmented(QTcpServer *server, const QHostAddress &address, quint16 port, int mss)
{
    // The socket is IPv4 only, so address has to be an IPv4 address.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const int one = 1;
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(port);
    in.sin_addr.s_addr = htonl(address.toIPv4Address());
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0
        || ::setsockopt(fd, IPPROTO_TCP, TCP_MAXSEG, &mss, sizeof mss) != 0
        || ::bind(fd, reinterpret_cast<sockaddr *>(&in), sizeof in) != 0 || ::listen(fd, 50) != 0
        || !server->setSocketDescriptor(fd)) {
        ::close(fd);
        return false;
    }
    return true;
}
} // namespace

SpaceServers::SpaceServers(QObject *parent)
    : QObject(parent)
{
}

bool SpaceServers::listen(const QList<FileServerConfig> &servers, quint16 port, int mss)
{
    m_port = port;
    for (const FileServerConfig &spec : servers) {
        if (spec.mode == FileServerConfig::Down)
            continue;
        auto *server = new QTcpServer(this);
        const QHostAddress address(spec.host);
        const bool listening = mss > 0 ? listenSegmented(server, address, m_port, mss)
                                       : server->listen(address, m_port);
        if (!listening) {
            EventLog::print(
                    QStringLiteral("error cannot listen on %1:%2").arg(spec.host).arg(m_port));
            return false;
        }
        // With port 0 the first server gets a port from the system, and the later ones then use
        // that same port on their own addresses.
        m_port = server->serverPort();
        connect(server, &QTcpServer::newConnection, this, [this, server, spec] {
            accept(server, spec);
        });
    }
    return true;
}

void SpaceServers::accept(QTcpServer *server, const FileServerConfig &spec)
{
    while (QTcpSocket *socket = server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Reading the property here works because deleteLater only takes effect once control is
        // back in the event loop.
        connect(socket, &QTcpSocket::disconnected, this, [socket, spec] {
            if (socket->property("query").toByteArray().startsWith(QueryPrefix))
                EventLog::print(QStringLiteral("space-closed %1").arg(spec.id));
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, spec] {
            readQuery(socket, spec);
        });
    }
}

void SpaceServers::readQuery(QTcpSocket *socket, const FileServerConfig &spec)
{
    const QByteArray expected = QueryPrefix + spec.baseDirectory().toUtf8();
    // A query may arrive in pieces, so each read is joined to what was stored before.
    QByteArray query = socket->property("query").toByteArray() + socket->readAll();
    socket->setProperty("query", query);
    if (m_protocolHandler && !query.isEmpty() && query.at(0) != QueryPrefix[0]) {
        // Ends this object's reading and close logging for the socket. The deleteLater connection
        // has the socket itself as receiver and stays.
        socket->disconnect(this);
        m_protocolHandler(socket, spec, query);
        return;
    }
    // Waits for the full length; a longer or different text is then logged and the connection
    // closed without an answer.
    if (query.size() < expected.size())
        return;
    EventLog::print(QStringLiteral("space %1 %2").arg(spec.id).arg(QString::fromUtf8(query)));
    if (query != expected)
        socket->disconnectFromHost();
    else
        answer(socket, spec);
}

void SpaceServers::answer(QTcpSocket *socket, const FileServerConfig &spec)
{
    const QByteArray text = QByteArray::number(spec.space);
    switch (spec.mode) {
    case FileServerConfig::Silent:
        // The connection stays open, so the client has to be the one to give up.
        return;
    case FileServerConfig::Garbage:
        socket->write("abc");
        break;
    case FileServerConfig::Split:
        // For a space of 12345 this sends "1", and "2345" follows 300 ms later. flush() pushes the
        // first part out at once, and the timer is bound to the socket, so it does not fire after
        // the socket is gone.
        socket->write(text.left(1));
        socket->flush();
        QTimer::singleShot(SplitDelayMs, socket, [socket, text] {
            socket->write(text.mid(1));
            socket->disconnectFromHost();
        });
        return;
    default:
        socket->write(text);
    }
    socket->disconnectFromHost();
}
