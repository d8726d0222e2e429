#pragma once

#include <QHash>
#include <QObject>
#include <QTemporaryDir>

#include "fileserverconfig.h"

class QTcpSocket;

// The fake file servers' request protocol: stores uploads as their encrypted stream arrives
// (keeping whole runs after a drop), serves downloads from any offset, deletes and describes
// files. With a drop set, the first transfer connection closes after that many data bytes.
class FileServer : public QObject
{
    Q_OBJECT

public:
    explicit FileServer(qint64 dropAfter, QObject *parent = nullptr);

    void take(QTcpSocket *socket, const FileServerConfig &spec, const QByteArray &received);

private:
    struct Connection;
    void readRequest(Connection *c);
    void handleRequest(Connection *c, const QByteArray &plain);
    void startDownload(Connection *c, QDataStream &in);
    void startUpload(Connection *c, QDataStream &in);
    void receiveUpload(Connection *c);
    void endUpload(Connection *c);
    void reply(Connection *c, quint8 type, quint8 status, const QByteArray &extra = {});
    QString storePath(const QString &remotePath) const;
    bool dropNow(Connection *c, qint64 moved);

    QTemporaryDir m_store;
    qint64 m_dropAfter = -1;
    bool m_dropped = false;
};
