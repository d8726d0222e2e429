#pragma once

#include "core/fileserverentry.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

// The file servers of the logged-in account and the account's own speed limits, for the whole
// process. GUI thread only.
class FileServerList
{
public:
    FileServerList();

    static FileServerList *instance();

    void load(const QByteArray &blob);
    const QList<FileServerEntry> &servers() const { return m_servers; }

    void setAccountDownloadLimit(int limit) { m_accountDownloadLimit = limit; }
    void setAccountUploadLimit(int limit) { m_accountUploadLimit = limit; }
    int accountDownloadLimit() const { return m_accountDownloadLimit; }
    int accountUploadLimit() const { return m_accountUploadLimit; }

    FileServerEntry *find(int id);
    FileServerEntry choose(qint64 size) const;
    void refreshSpace();

    void setLastSpaceRefresh(const QDateTime &time) { m_lastSpaceRefresh = time; }

private:
    // The replies in the order of the entries; empty where a server did not answer.
    static QList<QByteArray> probeSpace(const QList<FileServerEntry *> &entries, int port);
    static qint64 spaceFromReply(const QByteArray &reply);

    QDateTime m_lastSpaceRefresh;
    QList<FileServerEntry> m_servers;
    int m_accountDownloadLimit = 0;
    int m_accountUploadLimit = 0;
    // The probe waits in a local event loop: a login may replace the list meanwhile, and a call
    // from inside it finds a probe running.
    int m_loads = 0;
    bool m_probing = false;
};
