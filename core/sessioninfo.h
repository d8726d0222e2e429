/*
 * Holds the account's session data in one struct shared through a global, with its flags and
 * rights kept as bit masks that hasFlag and hasRight test.
 */
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

namespace AccountFlag {
enum Flag : qint32 { BandwidthLimited = 1, Premium = 2, Anonymous = 4 };
}

namespace RightsFlag {
// Each value is a single bit, so rights of 3 means download and upload but not Moderator.
enum Flag : qint32 { CanDownload = 1, CanUpload = 2, Moderator = 4 };
}

// The logged-in account, filled from the login reply and the login host's system messages.
struct SessionInfo
{
    qint32 userId = 0;
    QString login;
    QByteArray machineKey;
    QDate premiumExpiry;
    qint64 transferLeft = 0;
    qint32 points = 0;
    qint32 accountFlags = 0;
    qint32 rights = 0;
    qint64 moderatorDeleteKey = 0;
    qint64 maxUploadSize = 0;
    QString email;

    bool hasRight(RightsFlag::Flag right) const { return rights & right; }
    bool hasFlag(AccountFlag::Flag flag) const { return accountFlags & flag; }
};

extern SessionInfo sessionRecord;
