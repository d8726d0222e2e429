#pragma once

#include <QByteArray>
#include <QString>

// Key texts written by the format's own rules, independently of Hashcode.
namespace KeyTextFixtures {

QString rot13(QString text);
QString reversed(QString text);
// The data key that a selector and the parameter text's two numbers choose.
QByteArray fileKey(char selector, int a, int b);

// How a key text wraps its record.
struct KeyText
{
    char selector = 'a';
    char version = 'd';
    int a = 17;
    int b = 203;
    int insertAt = 5;
    // The parameter text as it stands, in place of the two numbers with their offsets.
    QString parameters;
};

// Writes a key text around a plain record. With padded false the record must already fill whole
// 16-byte blocks.
QString buildKeyText(QByteArray record, const KeyText &k, char pad = 'x', bool padded = true);

// The fields of a key text of a version before 'd', whose data key comes from the path number
// and the hash modifier.
struct OldKey
{
    QString fileName = QStringLiteral("old.bin");
    qint64 size = 1000;
    QString path = QStringLiteral("old/20240301");
    QString uploader = QStringLiteral("someone");
    qint32 modifier = 4711;
    qint32 serverId = 7;
    char version = 'c';
};

QString oldKeyText(const OldKey &key);

// A current key text of server 7 for a file that feeds list; serial keeps the texts of one name
// apart (1 to 899999999).
QString feedKeyText(const QString &fileName, const QString &password = {}, int serial = 1);

// The data key of such a key text: from the last nine digits of its path (with the server's
// base directory) and its hash modifier.
QByteArray legacyKey(const QString &path, qint32 hashModifier);

} // namespace KeyTextFixtures
