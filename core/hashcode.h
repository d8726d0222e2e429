#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

struct FileServerEntry;

// One decoded key text: names a stored file, its server, its size and the key of its data.
class Hashcode : public QObject
{
    Q_OBJECT

public:
    Hashcode();
    explicit Hashcode(const QString &text);
    Hashcode(const Hashcode &other);

    bool parse(QString text);
    QString generate();
    // The key text again from the fields held, with the file key, the IV and the uploader
    // kept, so that the stored data still decrypt; empty for a key whose file key the current
    // form cannot carry.
    QString rebuild();
    bool checkPassword(const QString &password) const;
    void setPassword(const QString &password);

    QString toString() const { return m_fields.text; }
    QString fileName() const { return m_fields.fileName; }
    QString path() const { return m_fields.path; }
    QString uploader() const { return m_fields.uploader; }
    qint64 size() const { return m_fields.size; }
    qint32 serverId() const { return m_fields.serverId; }
    char version() const { return m_fields.version; }
    qint32 hashModifier() const { return m_fields.hashModifier; }
    const quint8 *key() const { return m_fields.key; }
    const quint8 *iv() const { return m_fields.iv; }
    bool selected() const { return m_selected; }

    void setServerId(qint32 id) { edit().serverId = id; }
    void setFileName(const QString &name) { edit().fileName = name; }
    void setPath(const QString &path) { edit().path = path; }
    void setSize(qint64 size) { edit().size = size; }
    void setHashModifier(qint32 modifier) { edit().hashModifier = modifier; }
    void setSelected(bool selected) { m_selected = selected; }

    FileServerEntry *server() const;

    // 32 key bytes for the selector 'a'..'c'; empty for any other selector.
    static QByteArray buildFileKey(int first, int second, char selector);

private:
    // Everything a key text decodes to, so that a copy takes it in one assignment.
    struct Fields
    {
        qint32 serverId = 0;
        QString fileName;
        QString path;
        // The path as the key text holds it, without the server's base directory.
        QString storedPath;
        QString text;
        QString uploader;
        char version = 0;
        QByteArray passwordDigest;
        qint64 size = 0;
        quint8 key[32] = {};
        quint8 iv[16] = {};
        qint32 hashModifier = 0;
    };

    // The fields for a change that the key text does not carry yet.
    Fields &edit()
    {
        m_parsed = false;
        return m_fields;
    }
    static QByteArray passwordDigest(const QString &password);
    static bool pathNumber(const QString &path, quint8 *digits);
    bool readParameters(QByteArray &body, int *first, int *second) const;
    bool readRecord(const QByteArray &plain);
    bool readOldRecord(const QByteArray &plain);
    bool isComplete(bool positiveNumber) const;
    bool applyBaseDirectory();
    QByteArray writeRecord(const QString &path) const;
    QString encodeText(QByteArray record);

    Fields m_fields;
    bool m_selected = false;
    // The fields are exactly what the key text yields: a copy needs no second parse.
    bool m_parsed = false;
};

QStringList extractHashcodes(QString text);
QString wrapHashcodeText(QString text);
QString reverseString(const QString &text);
// Base64 of the standard alphabet as QByteArray::fromBase64 reads it, skipping every other
// byte ('=' included), without the copy into a byte array first.
QByteArray decodeBase64(const char *data, int size);
