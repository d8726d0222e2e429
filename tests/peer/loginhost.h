#pragma once

#include <functional>

#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>

#include "hostconnection.h"
#include "peeroptions.h"

class QTcpServer;

// The fake login host: listens on its ports, hands every request to the handler registered for
// its command, and sends the host's own frames (system messages, keep-alives) on request.
class LoginHost : public QObject
{
    Q_OBJECT

public:
    using Handler = HostConnection::RequestHandler;

    explicit LoginHost(const PeerOptions &options, QObject *parent = nullptr);

    bool listen();
    void addHandler(quint8 command, Handler handler);
    const PeerOptions &options() const { return m_options; }
    QList<HostConnection *> connections() const { return m_connections; }

    void broadcastRaw(const QByteArray &bytes);
    void broadcastSystemMessage(quint8 type, qint64 value);
    void broadcastKeepAlive();

private:
    void acceptConnections(QTcpServer *server, bool tunnel);
    void dispatch(HostConnection &connection, HostRequest &request);

    const PeerOptions &m_options;
    QHash<quint8, Handler> m_handlers;
    QList<HostConnection *> m_connections;
    int m_connectionCount = 0;
    QTimer m_keepAlive;
};
