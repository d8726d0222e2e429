#include "spaceservers.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "eventlog.h"

namespace {
constexpr char QueryPrefix[] = "GET /space?";
constexpr int SplitDelayMs = 300;
} // namespace

SpaceServers::SpaceServers(QObject *parent)
    : QObject(parent)
{
}

bool SpaceServers::listen(const QList<FileServerConfig> &servers, quint16 port)
{
    m_port = port;
    for (const FileServerConfig &spec : servers) {
        if (spec.mode == FileServerConfig::Down)
            continue;
        auto *server = new QTcpServer(this);
        if (!server->listen(QHostAddress(spec.host), m_port)) {
            EventLog::print(
                    QStringLiteral("error cannot listen on %1:%2").arg(spec.host).arg(m_port));
            return false;
        }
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
    QByteArray query = socket->property("query").toByteArray() + socket->readAll();
    socket->setProperty("query", query);
    if (m_protocolHandler && !query.isEmpty() && query.at(0) != QueryPrefix[0]) {
        socket->disconnect(this);
        m_protocolHandler(socket, spec, query);
        return;
    }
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
        return;
    case FileServerConfig::Garbage:
        socket->write("abc");
        break;
    case FileServerConfig::Split:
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
