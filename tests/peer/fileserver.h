#pragma once

#include <QByteArray>
#include <QObject>
#include <QTemporaryDir>

#include "fileserverconfig.h"
#include "fileserverfaults.h"

class QTcpSocket;

// The fake file servers' request protocol: stores uploads as their encrypted stream arrives
// (keeping whole runs after a drop), serves downloads from any offset, deletes and describes
// files, and misbehaves as its faults say.
class FileServer : public QObject
{
    Q_OBJECT

public:
    explicit FileServer(const FileServerFaults &faults, QObject *parent = nullptr);

    void take(QTcpSocket *socket, const FileServerConfig &spec, const QByteArray &received);

private:
    struct Connection;
    void readRequest(Connection *c);
    void handleRequest(Connection *c, const QByteArray &plain);
    void deleteFile(Connection *c, QDataStream &in);
    void describeFile(Connection *c, QDataStream &in);
    void startDownload(Connection *c, QDataStream &in);
    void sendDownload(Connection *c, const QByteArray &head, qint64 offset);
    void traceAcked(Connection *c);
    QByteArray readSource(Connection *c, qint64 length);
    bool sourcePending(const Connection *c) const;
    void refill(Connection *c);
    void startUpload(Connection *c, QDataStream &in);
    void receiveUpload(Connection *c);
    void endUpload(Connection *c);
    static QByteArray replyFrame(quint8 type, quint8 status, const QByteArray &extra = {});
    void reply(Connection *c, quint8 type, quint8 status, const QByteArray &extra = {});
    void send(Connection *c, const QByteArray &bytes, bool segmented);
    void pump(Connection *c);
    QString storePath(const QString &remotePath) const;

    QTemporaryDir m_store;
    FileServerFaults m_faults;
    bool m_uploadDropped = false;
    bool m_downloadDropped = false;
};
