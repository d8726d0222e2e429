#pragma once

#include <functional>

#include <QHostAddress>
#include <QList>
#include <QObject>

#include "fileserverconfig.h"

class QTcpServer;
class QTcpSocket;

// The fake file servers' free-space answers: each server listens on its own address, all on
// one port, reads "GET /space?" and its base directory, answers as its mode says and closes.
// Each query is logged, and so is the end of its connection, whichever side closes it.
class SpaceServers : public QObject
{
    Q_OBJECT

public:
    explicit SpaceServers(QObject *parent = nullptr);

    // Port 0 lets the system choose for the first server; the others then take the same. An
    // mss above 0 bounds the TCP segments of their connections (IPv4 only).
    bool listen(const QList<FileServerConfig> &servers, quint16 port, int mss = 0);
    quint16 port() const { return m_port; }
    // Connections that do not start with the free-space query speak the request protocol.
    using ProtocolHandler
            = std::function<void(QTcpSocket *, const FileServerConfig &, const QByteArray &)>;
    void setProtocolHandler(ProtocolHandler handler) { m_protocolHandler = std::move(handler); }

private:
    void accept(QTcpServer *server, const FileServerConfig &spec);
    void readQuery(QTcpSocket *socket, const FileServerConfig &spec);
    void answer(QTcpSocket *socket, const FileServerConfig &spec);

    quint16 m_port = 0;
    ProtocolHandler m_protocolHandler;
};
