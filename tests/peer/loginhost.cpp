/*
 * Each listening port turns its incoming sockets into HostConnection objects, marked as tunnelled
 * or direct by the port they came through. Their requests come back through dispatch(), which
 * picks a handler by command number. The broadcasts go the other way, writing the same bytes to
 * each connection in m_connections, which loses an entry when its socket disconnects.
 */
#include "loginhost.h"

#include <QTcpServer>
#include <QTcpSocket>

#include "core/constants.h"
#include "core/messagewrapping.h"
#include "eventlog.h"
#include "replybuilder.h"

LoginHost::LoginHost(const PeerOptions &options, QObject *parent)
    : QObject(parent)
    , m_options(options)
{
    connect(&m_keepAlive, &QTimer::timeout, this, [this] {
        // The lateness shifts each keep-alive but not the interval: with 1000 ms and 300 ms late
        // they go out at 1300, 2300 and so on.
        if (m_options.keepAliveLateMs > 0)
            QTimer::singleShot(m_options.keepAliveLateMs, this, &LoginHost::broadcastKeepAlive);
        else
            broadcastKeepAlive();
    });
    if (m_options.keepAliveMs > 0)
        m_keepAlive.start(m_options.keepAliveMs);
}

// Refused ports are simply not opened, so a client's connect to them fails at once.
bool LoginHost::listen()
{
    QList<QPair<quint16, bool>> ports;
    // The refused ports are the first ones of the list: with 2 refused out of 3, only the third is
    // opened.
    for (int i = m_options.refusedPorts; i < m_options.loginPorts.size(); ++i)
        ports.append({m_options.loginPorts[i], false});
    for (quint16 port : m_options.tunnelPorts)
        ports.append({port, true});
    for (const auto &port : qAsConst(ports)) {
        auto *server = new QTcpServer(this);
        if (!server->listen(m_options.address, port.first)) {
            EventLog::print(QStringLiteral("cannot-listen %1 %2")
                                    .arg(port.first)
                                    .arg(server->errorString()));
            return false;
        }
        acceptConnections(server, port.second);
        // Both the requested and the actual port are printed, as they differ when port 0 lets the
        // system choose.
        EventLog::print(
                QStringLiteral("listening %1 %2").arg(port.first).arg(server->serverPort()));
    }
    return true;
}

void LoginHost::addHandler(quint8 command, Handler handler)
{
    m_handlers.insert(command, std::move(handler));
}

void LoginHost::acceptConnections(QTcpServer *server, bool tunnel)
{
    connect(server, &QTcpServer::newConnection, this, [this, server, tunnel] {
        while (QTcpSocket *socket = server->nextPendingConnection()) {
            // The count spans all ports, so only the first connection of the whole run can be
            // dropped.
            const bool first = m_connectionCount++ == 0;
            auto *connection = new HostConnection(socket, m_options, tunnel, first, this);
            connection->setRequestHandler(
                    [this](HostConnection &c, HostRequest &r) { dispatch(c, r); });
            connect(connection, &HostConnection::closed, this, [this](HostConnection *c) {
                EventLog::print(QStringLiteral("closed %1").arg(c->localPort()));
                m_connections.removeOne(c);
                // Deletion waits for the event loop, because this runs inside a signal of the
                // connection itself.
                c->deleteLater();
            });
            m_connections.append(connection);
        }
    });
}

void LoginHost::dispatch(HostConnection &connection, HostRequest &request)
{
    // A command without a handler gets no answer, and the connection stays open.
    const auto it = m_handlers.constFind(request.command());
    if (it != m_handlers.constEnd())
        it.value()(connection, request);
}

void LoginHost::broadcastRaw(const QByteArray &bytes)
{
    for (HostConnection *connection : qAsConst(m_connections))
        connection->sendRaw(bytes);
}

void LoginHost::broadcastSystemMessage(quint8 type, qint64 value)
{
    broadcastRaw(HostConnection::frame(wrapMessage(ReplyBuilder::systemMessage(type, value))));
}

void LoginHost::broadcastKeepAlive()
{
    broadcastRaw(HostConnection::frame(Wire::KeepAlivePayload));
}
