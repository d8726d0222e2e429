#pragma once

#include <QList>
#include <QString>

#include "core/hashcode.h"

// One feed of the user's list, as the store keeps it, with what its last check found.
struct Feed
{
    QString source;
    QString destination;
    QString password;
    QString filter;
    bool active = false;
    // Checksums of the key texts already offered, in the order they were first seen.
    QList<quint16> downloadCache;
    // Not stored: the files the last check listed, each with its selected flag.
    QList<Hashcode> foundFiles;
};
