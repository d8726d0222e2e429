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

    QString toString() const { return m_text; }
    QString fileName() const { return m_fileName; }
    QString path() const { return m_path; }
    QString uploader() const { return m_uploader; }
    qint64 size() const { return m_size; }
    qint32 serverId() const { return m_serverId; }
    char version() const { return m_version; }
    qint32 hashModifier() const { return m_hashModifier; }
    const quint8 *key() const { return m_key; }
    const quint8 *iv() const { return m_iv; }
    bool selected() const { return m_selected; }

    void setServerId(qint32 id) { m_serverId = id; }
    void setFileName(const QString &name) { m_fileName = name; }
    void setPath(const QString &path) { m_path = path; }
    void setSize(qint64 size) { m_size = size; }
    void setHashModifier(qint32 modifier) { m_hashModifier = modifier; }
    void setSelected(bool selected) { m_selected = selected; }

    FileServerEntry *server() const;

    // 32 key bytes for the selector 'a'..'c'; empty for any other selector.
    static QByteArray buildFileKey(int first, int second, char selector);

private:
    static QByteArray passwordDigest(const QString &password);
    static QString pathNumber(const QString &path);
    bool readParameters(QString &body, int exponent, int *first, int *second) const;
    bool readRecord(const QByteArray &plain);
    bool readOldRecord(const QByteArray &plain);
    bool isComplete(const QString &number) const;
    bool applyBaseDirectory();
    QByteArray writeRecord(const QString &path) const;
    QString encodeText(QByteArray record);

    qint32 m_serverId = 0;
    QString m_fileName;
    QString m_path;
    // The path as the key text holds it, without the server's base directory.
    QString m_storedPath;
    QString m_text;
    QString m_uploader;
    char m_version = 0;
    QByteArray m_passwordDigest;
    qint64 m_size = 0;
    bool m_selected = false;
    quint8 m_key[32] = {};
    quint8 m_iv[16] = {};
    qint32 m_hashModifier = 0;
};

QStringList extractHashcodes(QString text);
QString wrapHashcodeText(QString text);
QString reverseString(const QString &text);
