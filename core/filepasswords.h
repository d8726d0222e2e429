#pragma once

#include <QString>

// The two file passwords of the settings, stored as typed: the one new uploads get
// ("Main/DefaultPassword") and the one the last downloads were added with
// ("Main/LastDownloadPassword", which falls back to the first).
class FilePasswords
{
public:
    static QString defaultPassword();
    static void setDefaultPassword(const QString &password);
    static QString lastDownloadPassword();
    static void setLastDownloadPassword(const QString &password);
};
