/*
 * Turns a login and a password into one encrypted Base64 text and back. encode serialises both
 * fields with QDataStream, writes the bytes as hexadecimal digits, pads them with NULs and
 * encrypts the result. decode undoes these steps in reverse order, so a change to one needs its
 * counterpart in the other.
 */
#include "core/storedcredentials.h"

#include <QDataStream>
#include <QRegularExpression>

#include "core/aescbc.h"
#include "core/tools.h"

QByteArray StoredCredentials::cipherKey(const QByteArray &machineKey)
{
    return machineKey.toHex();
}

QString StoredCredentials::encode(const QString &login,
                                  const QString &password,
                                  const QByteArray &machineKey)
{
    QByteArray fields;
    QDataStream out(&fields, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_0);
    out << login << Tools::rot13(password);
    QByteArray text = fields.toHex();
    // Adds 1 to 32 NULs: 40 digits get 24, and 64 digits get a full 32. At least one NUL thus
    // marks the end for decode.
    text.append(QByteArray(32 - text.size() % 32, '\0'));
    return QString::fromLatin1(AesCbc::cryptBlocks(text, cipherKey(machineKey), true).toBase64());
}

bool StoredCredentials::decode(const QString &text,
                               const QByteArray &machineKey,
                               QString *login,
                               QString *password)
{
    login->clear();
    password->clear();
    if (text.isEmpty())
        return false;
    QByteArray plain = AesCbc::cryptBlocks(
            QByteArray::fromBase64(text.toLatin1()), cipherKey(machineKey), false);
    const int nul = plain.indexOf('\0');
    if (nul >= 0)
        plain.truncate(nul);
    static const QRegularExpression lowerAlnum(QStringLiteral("^[a-z0-9]*$"));
    // Bytes decrypted under a wrong key seldom pass as digit pairs, so they are rejected before
    // QDataStream parses them.
    if (plain.size() % 2 != 0 || !lowerAlnum.match(QString::fromLatin1(plain)).hasMatch())
        return false;
    QDataStream in(QByteArray::fromHex(plain));
    in.setVersion(QDataStream::Qt_5_0);
    QString storedLogin, storedPassword;
    in >> storedLogin >> storedPassword;
    if (in.status() != QDataStream::Ok)
        return false;
    *login = storedLogin;
    *password = Tools::rot13(storedPassword);
    return true;
}
