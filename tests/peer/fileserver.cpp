#include "fileserver.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QTcpSocket>

#include "core/constants.h"
#include "core/messagewrapping.h"
#include "eventlog.h"

struct FileServer::Connection
{
    QTcpSocket *socket = nullptr;
    FileServerConfig spec;
    QByteArray buffer;
    QFile file;
    qint64 expected = 0;
    qint64 moved = 0;
    bool uploading = false;
};

FileServer::FileServer(qint64 dropAfter, QObject *parent)
    : QObject(parent)
    , m_dropAfter(dropAfter)
{
}

void FileServer::take(QTcpSocket *socket, const FileServerConfig &spec, const QByteArray &received)
{
    auto *c = new Connection;
    c->socket = socket;
    c->spec = spec;
    c->buffer = received;
    connect(socket, &QTcpSocket::readyRead, this, [this, c] {
        c->buffer += c->socket->readAll();
        if (c->uploading)
            receiveUpload(c);
        else
            readRequest(c);
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, c] {
        if (c->uploading)
            endUpload(c);
        delete c;
    });
    readRequest(c);
}

QString FileServer::storePath(const QString &remotePath) const
{
    // Remote paths come from the client: never used as file names themselves.
    return m_store.filePath(QString::fromLatin1(
            QCryptographicHash::hash(remotePath.toUtf8(), QCryptographicHash::Sha1).toHex()));
}

void FileServer::readRequest(Connection *c)
{
    if (c->buffer.size() < 4)
        return;
    QDataStream head(c->buffer);
    quint32 length = 0;
    head >> length;
    if (length > (1u << 20)) {
        c->socket->abort();
        return;
    }
    if (quint32(c->buffer.size()) < 4 + length)
        return;
    const QByteArray wrapped = c->buffer.mid(4, int(length));
    c->buffer.remove(0, int(4 + length));
    handleRequest(c, unwrapMessage(wrapped));
}

void FileServer::handleRequest(Connection *c, const QByteArray &plain)
{
    QDataStream in(plain);
    in.setVersion(QDataStream::Qt_5_0);
    qint8 protocol = 0;
    float version = 0;
    qint32 userId = 0;
    qint8 flags = 0;
    QByteArray machineKey;
    qint8 type = 0;
    in >> protocol >> version >> userId >> flags >> machineKey >> type;
    if (in.status() != QDataStream::Ok || protocol != Transfer::ProtocolByte) {
        c->socket->abort();
        return;
    }
    EventLog::print(
            QStringLiteral("fs-request %1 %2 user %3").arg(c->spec.id).arg(type).arg(userId));
    if (type == FileServerRequestType::Download) {
        startDownload(c, in);
    } else if (type == FileServerRequestType::Upload) {
        startUpload(c, in);
    } else if (type == FileServerRequestType::Delete) {
        qint8 mode = 0;
        QString path;
        QString password;
        QByteArray owner;
        qint64 value = 0;
        in >> mode >> path >> password >> owner >> value;
        const bool removed = QFile::remove(storePath(path));
        EventLog::print(QStringLiteral("fs-delete %1 %2 %3").arg(mode).arg(path, password));
        reply(c, type, removed ? FileServerStatus::Ok : FileServerStatus::NotFound);
    } else if (type == FileServerRequestType::FileInfo) {
        QString path;
        in >> path;
        QFile file(storePath(path));
        if (!file.exists()) {
            reply(c, type, FileServerStatus::NotFound);
            return;
        }
        QByteArray extra;
        QDataStream out(&extra, QIODevice::WriteOnly);
        out << qint64(file.size()) << qint64(0) << qint64(1700000000);
        reply(c, type, FileServerStatus::Ok, extra);
    }
}

void FileServer::reply(Connection *c, quint8 type, quint8 status, const QByteArray &extra)
{
    QByteArray body;
    body.append(char(0)).append(char(type)).append(char(status)).append(extra);
    QDataStream out(c->socket);
    out.setVersion(QDataStream::Qt_5_0);
    out << body;
}

bool FileServer::dropNow(Connection *c, qint64 moved)
{
    if (m_dropAfter < 0 || m_dropped || moved < m_dropAfter)
        return false;
    m_dropped = true;
    EventLog::print(QStringLiteral("fs-drop %1").arg(moved));
    return true;
}

void FileServer::startDownload(Connection *c, QDataStream &in)
{
    qint64 size = 0;
    qint64 offset = 0;
    QByteArray digest;
    QString path;
    in >> size >> offset >> digest >> path;
    QFile file(storePath(path));
    const qint64 complete = size + Transfer::PaddingUnit - size % Transfer::PaddingUnit;
    if (!file.open(QIODevice::ReadOnly)) {
        reply(c, FileServerRequestType::Download, FileServerStatus::NotFound);
        return;
    }
    if (file.size() < complete || offset < 0 || offset > size) {
        reply(c, FileServerRequestType::Download, FileServerStatus::Incomplete);
        return;
    }
    reply(c, FileServerRequestType::Download, FileServerStatus::Ok);
    file.seek(offset);
    QByteArray data = file.readAll();
    if (m_dropAfter >= 0 && !m_dropped && m_dropAfter < data.size()) {
        dropNow(c, m_dropAfter);
        c->socket->write(data.left(int(m_dropAfter)));
        c->socket->disconnectFromHost();
        return;
    }
    c->socket->write(data);
}

void FileServer::startUpload(Connection *c, QDataStream &in)
{
    QString path;
    qint64 size = 0;
    in >> path >> size;
    c->file.setFileName(storePath(path));
    c->expected = size + Transfer::PaddingUnit - size % Transfer::PaddingUnit;
    if (!c->file.open(QIODevice::ReadWrite)) {
        reply(c, FileServerRequestType::Upload, FileServerStatus::Failure);
        return;
    }
    const qint64 held = c->file.size();
    c->file.seek(held);
    c->uploading = held < c->expected;
    QByteArray extra;
    QDataStream out(&extra, QIODevice::WriteOnly);
    out << qint64(held >= c->expected ? size : held);
    reply(c, FileServerRequestType::Upload, FileServerStatus::Ok, extra);
    receiveUpload(c);
}

void FileServer::receiveUpload(Connection *c)
{
    if (!c->uploading || c->buffer.isEmpty())
        return;
    QByteArray data = c->buffer;
    c->buffer.clear();
    const bool drop = m_dropAfter >= 0 && !m_dropped && c->moved + data.size() >= m_dropAfter;
    if (drop)
        data.truncate(int(m_dropAfter - c->moved));
    data.truncate(int(qMin<qint64>(data.size(), c->expected - c->file.pos())));
    c->file.write(data);
    c->moved += data.size();
    if (drop && dropNow(c, c->moved)) {
        c->socket->abort();
        return;
    }
    if (c->file.pos() >= c->expected) {
        EventLog::print(QStringLiteral("fs-stored %1").arg(c->file.size()));
        c->uploading = false;
        c->file.close();
    }
}

void FileServer::endUpload(Connection *c)
{
    c->uploading = false;
    if (!c->file.isOpen())
        return;
    // Only whole runs survive a drop, so that the next attempt resumes at a run boundary.
    const qint64 size = c->file.size();
    if (size < c->expected)
        c->file.resize(size - size % Transfer::ChunkSize);
    c->file.close();
}
