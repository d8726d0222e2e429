#pragma once

#include <QObject>
#include <QString>

#include "core/aescbc.h"

class QIODevice;
class Task;
struct FileServerEntry;

// How a transfer talks to a file server: connect, move one file either way, delete a file, ask
// for its information, stop. Owns the key of the file's data, prepared from the task's hashcode.
class AbstractProvider : public QObject
{
    Q_OBJECT

public:
    enum Error {
        ConnectionError = 0,
        FileNotFound = 1,
        FileIncomplete = 2,
        RemoteOpenError = 3,
        LocalOpenError = 4,
        TransferError = 5,
        UnknownError = 6
    };
    Q_ENUM(Error)

    explicit AbstractProvider(Task *task, QObject *parent = nullptr);
    ~AbstractProvider() override;

    void start();
    bool isKeyCorrect();
    void deriveLegacyKey(int pathNumber, int hashModifier);

    Task *task() const { return m_task; }
    bool isConnected() const { return m_connected; }
    QString errorString() const { return m_errorString; }
    // The local file, in native separators, whose failure ended the last attempt; empty when
    // the failure was not the file's.
    QString errorFile() const { return m_errorFile; }
    const quint8 *fileKey() const { return m_key; }
    const quint8 *fileIv() const { return m_iv; }

    static void registerMetaTypes();

public slots:
    virtual void Connect(FileServerEntry *server) = 0;
    virtual void Disconnect(bool abort) = 0;
    virtual void DownloadFile(const QString &remotePath, const QString &localPath) = 0;
    virtual void UploadFile(const QString &localPath, const QString &remotePath) = 0;
    virtual void DeleteFile(
            QString path, QString fileName, QString password, qint8 mode, qint64 value)
            = 0;
    virtual void GetFileInfo(QString path) = 0;
    virtual void requestStop();

signals:
    void connected();
    void disconnected();
    void finished(bool dataSent = true);
    void stopped();
    void error(AbstractProvider::Error error);

protected:
    // The digits of the hashcode's path, at most the last nine.
    QString pathDigits() const;

    quint8 m_key[32] = {};
    quint8 m_iv[16] = {};
    bool m_keyReady = false;
    bool m_encrypted = false;
    AesCbc m_cipher;
    Task *m_task = nullptr;
    QIODevice *m_file = nullptr;
    bool m_connected = false;
    bool m_stopRequested = false;
    QString m_errorString;
    QString m_errorFile;
};

Q_DECLARE_METATYPE(AbstractProvider::Error)
