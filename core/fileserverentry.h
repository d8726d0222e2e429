#pragma once

#include <QByteArray>
#include <QtGlobal>

// One file server as the login reply lists it. The empty entry (empty address) means "none".
struct FileServerEntry
{
    qint32 id = 0;
    QByteArray address; // wrapped "host:port,port,..."
    QByteArray baseDirectory; // wrapped; prefixed to every hashcode path
    bool uploadEnabled = false;
    bool downloadEnabled = false;
    qint32 uploadLimit = 0; // KB/s, 0 or less: none
    qint32 downloadLimit = 0; // KB/s, 0 or less: none
    qint64 freeSpace = 0;
};
