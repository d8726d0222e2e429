#include "keytextfixtures.h"

#include <algorithm>

#include <QByteArrayList>
#include <QRegularExpression>

#include "aesreference.h"
#include "core/constants.h"

namespace KeyTextFixtures {

namespace {
// The two numbers of the parameter text and the key they select.
constexpr char Selector = 'a';
constexpr int NumberA = 17;
constexpr int NumberB = 203;

QString rot13(QString text)
{
    for (QChar &c : text) {
        const ushort u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')) {
            const ushort base = u >= 'a' ? 'a' : 'A';
            c = QChar(base + (u - base + 13) % 26);
        }
    }
    return text;
}

QByteArray recordKey()
{
    QByteArray key(32, '\0');
    for (int i = 0; i < key.size(); ++i)
        key[i] = char(Session::fileKeyByte(Selector, NumberA, NumberB, quint32(i)));
    return key;
}
} // namespace

QString oldKeyText(const OldKey &key)
{
    // Fields separated by zero bytes, zero-padded to whole 32-byte blocks.
    const qint64 modifier = qint64(key.modifier) * Session::OldModifierFactor;
    const int server = key.serverId + Session::HashcodeServerOffset;
    QByteArray record = QByteArrayList{key.fileName.toLocal8Bit(),
                                       QByteArray::number(key.size),
                                       key.path.toUtf8(),
                                       key.uploader.toUtf8(),
                                       QByteArray::number(modifier),
                                       "srv" + QByteArray::number(server)}
                                .join('\0');
    record.append(QByteArray(32 - record.size() % 32, '\0'));
    QString body = QString::fromLatin1(aesReference(record, recordKey(), true).toBase64());
    QString parameters = QString::fromLatin1(QStringLiteral("%1.%2")
                                                     .arg(NumberB + Session::HashcodeOffsetB)
                                                     .arg(NumberA + Session::HashcodeOffsetA)
                                                     .toLatin1()
                                                     .toBase64());
    const int exponent = parameters.count(QLatin1Char('='));
    parameters.remove(QLatin1Char('='));
    body.insert(5, QLatin1Char('.') + parameters + QLatin1Char(','));
    body.replace(QLatin1Char('+'), QLatin1Char('-'));
    body = rot13(body);
    std::reverse(body.begin(), body.end());
    return QStringLiteral("<-h") + body + QLatin1Char(Selector) + QString::number(exponent)
            + QLatin1Char(key.version) + QStringLiteral("->");
}

QByteArray legacyKey(const QString &path, qint32 hashModifier)
{
    const quint32 number = QString(path).remove(QRegularExpression("\\D")).right(9).toUInt();
    QByteArray key(32, '\0');
    for (int i = 0; i < key.size(); ++i)
        key[i] = char(Transfer::legacyKeyByte(number, quint32(hashModifier), quint32(i)));
    return key;
}

} // namespace KeyTextFixtures
