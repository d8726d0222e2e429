#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

#include "peeroptions.h"

class QTcpSocket;

// A SOCKS5 proxy before the fake login host, offering no authentication and user/password. It
// resolves the names it is asked for itself and knows one: the login host's, which nothing else
// resolves (clients send loopback targets past their proxy). It logs the method, the credentials
// and the target it saw, and tunnels only to the service's own address.
class SocksFront : public QObject
{
    Q_OBJECT

public:
    explicit SocksFront(const PeerOptions &options, QObject *parent = nullptr);

    bool listen();

private:
    enum class Stage { Greeting, Credentials, Request, Connecting, Tunnel, Closed };

    struct Client
    {
        QTcpSocket *socket = nullptr;
        QTcpSocket *upstream = nullptr;
        Stage stage = Stage::Greeting;
        QByteArray in;
    };

    void accept();
    void read(Client *client);
    bool readGreeting(Client *client);
    bool readCredentials(Client *client);
    bool readRequest(Client *client);
    bool resolve(quint8 type, const QByteArray &address, QHostAddress *resolved) const;
    void openTunnel(Client *client, const QHostAddress &address, quint16 port);
    void refuse(Client *client, quint8 reply);
    void close(Client *client);

    const PeerOptions &m_options;
    QTcpServer m_server;
};
