/*
 * Builds key texts for the tests out of plain values. oldKeyText joins its fields with zero bytes
 * and feedKeyText streams them; both pass the record to buildKeyText, which encrypts it under
 * fileKey, encodes it, hides the key's parameters inside and disguises the result with rot13 and
 * reversal. legacyKey stands apart and derives a key from a path's digits.
 */
#include "keytextfixtures.h"

#include <algorithm>

#include <QByteArrayList>
#include <QCryptographicHash>
#include <QDataStream>
#include <QRegularExpression>

#include "aesreference.h"
#include "core/constants.h"

namespace KeyTextFixtures {

QString rot13(QString text)
{
    for (QChar &c : text) {
        const ushort u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')) {
            const ushort base = u >= 'a' ? 'a' : 'A';
            // Wraps within the alphabet and keeps the case: 'y' is 24, (24 + 13) % 26 is 11, so it
            // becomes 'l'. Applying it twice restores the text.
            c = QChar(base + (u - base + 13) % 26);
        }
    }
    return text;
}

QString reversed(QString text)
{
    std::reverse(text.begin(), text.end());
    return text;
}

QByteArray fileKey(char selector, int a, int b)
{
    QByteArray key(32, '\0');
    for (int i = 0; i < key.size(); ++i)
        key[i] = char(Session::fileKeyByte(selector, a, b, quint32(i)));
    return key;
}

QString buildKeyText(QByteArray record, const KeyText &k, char pad, bool padded)
{
    // A record that already fills its blocks gets 32 more bytes: 64 become 96, while 40 become 64.
    // Unpadded, aesReference drops what follows the last whole 16 bytes.
    if (padded)
        record.append(QByteArray(32 - record.size() % 32, pad));
    QString body = QString::fromLatin1(
            aesReference(record, fileKey(k.selector, k.a, k.b), true).toBase64());
    const QString plainParameters = !k.parameters.isEmpty()
            ? k.parameters
            : QStringLiteral("%1.%2")
                      .arg(k.b + Session::HashcodeOffsetB)
                      .arg(k.a + Session::HashcodeOffsetA);
    QString parameters = QString::fromLatin1(plainParameters.toLatin1().toBase64());
    // The '=' signs are taken out and their number is kept for the end of the text: "12.34"
    // encodes to eight characters with one '=', so the count is 1.
    const int exponent = parameters.count(QLatin1Char('='));
    parameters.remove(QLatin1Char('='));
    // The cap leaves at least the body's last character behind the parameters. Base64 has neither
    // '.' nor ',', so the two mark where they begin and end.
    body.insert(qMin(k.insertAt, body.size() - 1),
                QLatin1Char('.') + parameters + QLatin1Char(','));
    body.replace(QLatin1Char('+'), QLatin1Char('-'));
    // Only the body is rotated and reversed; selector, count and version stay readable before the
    // closing mark.
    return QStringLiteral("<-h") + reversed(rot13(body)) + QLatin1Char(k.selector)
            + QString::number(exponent) + QLatin1Char(k.version) + QStringLiteral("->");
}

QString oldKeyText(const OldKey &key)
{
    // Fields separated by zero bytes.
    const qint64 modifier = qint64(key.modifier) * Session::OldModifierFactor;
    const int server = key.serverId + Session::HashcodeServerOffset;
    QByteArray record = QByteArrayList{key.fileName.toLocal8Bit(),
                                       QByteArray::number(key.size),
                                       key.path.toUtf8(),
                                       key.uploader.toUtf8(),
                                       QByteArray::number(modifier),
                                       "srv" + QByteArray::number(server)}
                                .join('\0');
    KeyText wrapping;
    wrapping.version = key.version;
    return buildKeyText(record, wrapping, '\0');
}

QString feedKeyText(const QString &fileName, const QString &password, int serial)
{
    // The digest a key text carries for its password.
    const QByteArray digest = password.isEmpty()
            ? QByteArray()
            : QCryptographicHash::hash(reversed(rot13(password)).toLocal8Bit(),
                                       QCryptographicHash::Md5);
    QByteArray record;
    QDataStream out(&record, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_0);
    out << fileName << qint64(1000 + serial)
        << QStringLiteral("up/2026/%1.bin").arg(100000000 + serial) << QStringLiteral("feeder")
        << qint32(4711 + serial) << qint32(7 + Session::HashcodeServerOffset) << digest;
    record += QByteArray(23, 'K') + QByteArray(12, 'V');
    return buildKeyText(record, KeyText());
}

QByteArray legacyKey(const QString &path, qint32 hashModifier)
{
    // Only the last nine digits count, which always fit 32 bits: "up/2026/100000012.bin" gives
    // 100000012. A path without digits gives 0.
    const quint32 number = QString(path).remove(QRegularExpression("\\D")).right(9).toUInt();
    QByteArray key(32, '\0');
    for (int i = 0; i < key.size(); ++i)
        key[i] = char(Transfer::legacyKeyByte(number, quint32(hashModifier), quint32(i)));
    return key;
}

} // namespace KeyTextFixtures
