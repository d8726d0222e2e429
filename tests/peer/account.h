#pragma once

#include <QDate>
#include <QString>

#include "speedlimits.h"

// One account the fake login host knows.
struct Account
{
    QString login;
    QString password;
    qint32 userId = 0;
    qint8 flags = 0;
    qint8 rights = 0;
    qint64 transferLeft = 0;
    qint32 points = 0;
    QDate premiumExpiry{};
    quint64 moderatorDeleteKey = 0;
    quint64 maxUploadSize = 0;
    QString email{};
    // The status a right password gets (-1: logged in) and the session record's version.
    qint8 status = -1;
    qint8 recordVersion = 3;
    // The speed limits that the login reply names: the client keeps to them, the service does
    // not.
    SpeedLimits limits{};
};
