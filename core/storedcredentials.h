#pragma once

#include <QByteArray>
#include <QString>

// The remembered-credentials text, as "Main/UserData" holds it: the login and the password,
// encrypted under a key made from the machine key, so that the text is of no use elsewhere.
class StoredCredentials
{
public:
    static QString encode(const QString &login,
                          const QString &password,
                          const QByteArray &machineKey);
    // False, with both fields empty, when the text does not decode under this machine key.
    static bool decode(const QString &text,
                       const QByteArray &machineKey,
                       QString *login,
                       QString *password);
    // The AES key made from the machine key; the stored secrets are sealed under it too.
    static QByteArray cipherKey(const QByteArray &machineKey);
};
