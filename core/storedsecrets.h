#pragma once

#include <QByteArray>
#include <QString>

class QSettings;

// The passwords the store keeps ("Main/DefaultPassword", "Main/LastDownloadPassword",
// "Connection/Proxy/Password", "Feed-%1/Password"), sealed under the key that the remembered
// credentials use, so that the settings file shows none of them.
class StoredSecrets
{
public:
    // A value an older version stored in clear is read as it stands; one that does not open
    // under this machine's key (a file from another machine) reads as the default.
    static QString read(QSettings *store, const QString &key, const QString &defaultValue = {});
    static void write(QSettings *store, const QString &key, const QString &value);
    // Rewrites every secret still stored in clear, once, at start-up.
    static void sealPlainValues(QSettings *store);

    static QString seal(const QString &plain, const QByteArray &cipherKey);
    static bool open(const QString &stored, const QByteArray &cipherKey, QString *plain);
    static bool isSealed(const QString &stored);

private:
    static QByteArray processKey();
};
