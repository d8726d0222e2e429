#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include "core/abstractprovider.h"
#include "core/constants.h"

class QFile;
class RcTcpSocket;

// The file-server protocol: one wrapped request per operation over TCP, plain reply frames,
// and file data as runs encrypted one by one with the file's key.
class VexoProvider : public AbstractProvider
{
    Q_OBJECT

public:
    enum State {
        StateConnecting = 0,
        StateAwaitingReply = 1,
        StateDownloading = 2,
        StateUploading = 3,
        StateClosed = 5,
        StateStopping = 6
    };

    VexoProvider(Task *task, bool rateLimited, QObject *parent = nullptr);
    ~VexoProvider() override;

    void Stop(bool abort);
    // Size on the server, time of the last download, time the upload finished.
    QList<qint64> fileInfo() const;
    bool writeChunk();
    // The file in the way of the last download attempt, one this task never wrote; empty when
    // the attempt failed otherwise.
    const QString &existingFile() const { return m_existingFile; }

    int state() const { return m_state; }
    QTcpSocket *socket() const { return m_socket; }
    // Replies and file data are read from this device instead of the socket, so that they can
    // come from plain bytes; requests still go to the socket.
    void setInput(QIODevice *input) { m_input = input; }
    // The ports of a server address in the order they are tried.
    static QList<quint16> portList(const QString &address, QString *host);
    // Where a download resumes with held bytes of size on disk: at the last whole run, or at the
    // end, where it is complete.
    static qint64 resumePoint(qint64 held, qint64 size);
    // How long every provider waits for the answer to a request; tests shorten it.
    static void setReplyTimeout(int ms);
    // How long every provider waits for a port to take the connection; tests shorten it.
    static void setConnectTimeout(int ms);

public slots:
    void Connect(FileServerEntry *server) override;
    void Disconnect(bool abort) override;
    void DownloadFile(const QString &remotePath, const QString &localPath) override;
    void UploadFile(const QString &localPath, const QString &remotePath) override;
    void DeleteFile(
            QString path, QString fileName, QString password, qint8 mode, qint64 value) override;
    void GetFileInfo(QString path) override;
    void requestStop() override;

private slots:
    void readyRead();
    void readyWrite(qlonglong written);
    void handleConnected();
    void handleDisconnected();
    void handleError(QAbstractSocket::SocketError socketError);

private:
    void abortSocket();
    void closeFile();
    void boundPlainReads(bool bounded);
    void connectToFirstPort();
    void handleConnectTimeout();
    void connectionFailed(const QString &text);
    void sendRequest(qint8 type, const std::function<void(QDataStream &)> &body);
    void readReplies();
    bool readWhatArrived();
    void handleReply(const QByteArray &frame);
    void handleTransferReply(quint8 type, quint8 status, QDataStream &in);
    void handleDeleteReply(quint8 status);
    void handleInfoReply(quint8 status, QDataStream &in);
    void startUploadAt(qint64 offset);
    void failTransfer(AbstractProvider::Error error,
                      const QString &text,
                      const QString &localFile = QString());
    // Ends the attempt on a failure of the local file, which errorFile() then names.
    void failOnFile(AbstractProvider::Error error, const QString &reason);
    bool writeWhole(const char *data, qint64 length);
    // One run of a download's stream: its bytes on the wire, the file's bytes in it, and
    // whether padding follows them.
    struct Run
    {
        qint64 length;
        qint64 plain;
        bool padded;
    };
    bool prepareDownloadFile(const QString &localPath, qint64 *offset);
    void readDownloadData();
    Run runAt(qint64 position) const;
    bool takeRun(const Run &run, RcTcpSocket *inPlace, char *out);
    void checkPadding(const char *plain, const Run &run) const;
    bool writeBlock(qint64 length);
    qint64 encryptRuns(qint64 length, bool last);
    void finishPartialLastRun();
    void downloadComplete();
    void reportStopped();
    qint64 downloadSize() const;
    QFile *file() const;
    void replaceFile(const QString &path);
    bool beginTransfer(const QString &localPath, const QString &remotePath, bool download);
    void announceDownload();

    int m_state = StateConnecting;
    // Several runs, read, ciphered and written at a time; held only while a transfer runs, so
    // that a queue of thousands of tasks needs none.
    std::unique_ptr<char[]> m_block;
    QString m_host;
    QList<quint16> m_ports;
    QTcpSocket *m_socket = nullptr;
    QIODevice *m_input = nullptr;
    // The local file's size as this download wrote it: asking the file would flush it.
    qint64 m_written = 0;
    qint64 m_fileInfo[3] = {};
    QString m_existingFile;
    qint64 m_uploadSize = 0;
    qint8 m_requestType = 0;
    bool m_stopReported = false;
    QTimer m_replyTimer;
    QTimer m_connectTimer;
    QTimer m_stopTimer;
};
