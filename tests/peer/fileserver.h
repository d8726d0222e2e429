#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

#include "account.h"
#include "filestore.h"
#include "fileserverconfig.h"
#include "fileserverfaults.h"

class QTcpSocket;

// The fake file servers' request protocol: stores uploads as their encrypted stream arrives
// (keeping whole runs after a drop), serves downloads from any offset, deletes and describes
// files (a moderator's deletion only with that account's delete key), and misbehaves as its
// faults and the commands of its tests say.
class FileServer : public QObject
{
    Q_OBJECT

public:
    FileServer(FileStore &store,
               const FileServerFaults &faults,
               const QList<Account> &accounts,
               QObject *parent = nullptr);

    void take(QTcpSocket *socket, const FileServerConfig &spec, const QByteArray &received);

    // Cuts the stored file of a remote path to size bytes; false when none is stored.
    bool cut(const QString &remotePath, qint64 size);
    // Requests for this remote path are answered "not found"; an empty path ends that.
    void setMissing(const QString &remotePath) { m_missing = remotePath; }
    void setInfoDelay(int ms) { m_infoDelayMs = ms; }
    // The time stamped on uploads' ends and downloads, in seconds since 1970; 0: the real one.
    void setClock(qint64 seconds) { m_clock = seconds; }

private:
    struct Connection;
    void readRequest(Connection *c);
    void handleRequest(Connection *c, const QByteArray &plain);
    void deleteFile(Connection *c, QDataStream &in, qint32 userId);
    bool mayDelete(qint8 mode, qint32 userId, qint64 value) const;
    void describeFile(Connection *c, QDataStream &in);
    void startDownload(Connection *c, QDataStream &in);
    void sendDownload(Connection *c, const QByteArray &head, qint64 offset);
    void traceAcked(Connection *c);
    QByteArray readSource(Connection *c, qint64 length);
    bool sourcePending(const Connection *c) const;
    void refill(Connection *c);
    void startUpload(Connection *c, QDataStream &in);
    void receiveUpload(Connection *c);
    bool storeUpload(Connection *c, const char *data, qint64 length);
    void endUpload(Connection *c);
    void closeConnection(Connection *c);
    static QByteArray replyFrame(quint8 type, quint8 status, const QByteArray &extra = {});
    void reply(Connection *c, quint8 type, quint8 status, const QByteArray &extra = {});
    void send(Connection *c, const QByteArray &bytes, bool segmented);
    void pump(Connection *c);
    bool flush(Connection *c);
    qint64 now() const;

    QByteArray m_received;
    FileStore &m_store;
    FileServerFaults m_faults;
    QList<Account> m_accounts;
    QString m_missing;
    int m_infoDelayMs = 0;
    qint64 m_clock = 0;
    bool m_uploadDropped = false;
    bool m_downloadDropped = false;
};
