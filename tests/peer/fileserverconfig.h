#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "speedlimits.h"

// One fake file server: its place in the login reply's server list and how it answers the
// free-space query.
struct FileServerConfig
{
    enum Mode { Answer, Split, Silent, Garbage, Down };

    qint32 id = 0;
    QString host;
    qint64 space = 0;
    Mode mode = Answer;
    bool uploadEnabled = true;
    bool downloadEnabled = true;
    SpeedLimits limits;

    QString baseDirectory() const { return QStringLiteral("/files/%1/").arg(id); }

    // "id:host:space[:mode[:flags[:down,up]]]", mode one of answer, split, silent, garbage,
    // down; flags any of "u" (uploads off) and "d" (downloads off); down,up the server's own
    // limits in KB/s. An empty mode is answer.
    static bool parse(const QString &text, FileServerConfig *spec);
    // The server-list blob of a login reply, every server on the given port.
    static QByteArray listBlob(const QList<FileServerConfig> &servers, quint16 port);
};
