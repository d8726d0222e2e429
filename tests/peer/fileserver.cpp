#include "fileserver.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>

#include <QDataStream>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QPair>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include "core/constants.h"
#include "core/messagewrapping.h"
#include "eventlog.h"

namespace {
// Small pieces go out a few at a time between event-loop turns, so that the client's reads
// really are small and a large file still moves in seconds.
constexpr int PumpBytesPerTurn = 2048;
// A download is read from its file in pieces, and only while the socket holds less than a few
// of them, so that a large file never sits in memory whole and the client never waits on us.
constexpr qint64 SourcePiece = 256 * 1024;
constexpr qint64 SourceHighWater = 4 * SourcePiece;
// Uploads are read from the socket into one reused buffer of this size.
constexpr int ReceivePiece = 1024 * 1024;

qint64 paddedSize(qint64 size)
{
    return size + Transfer::PaddingUnit - size % Transfer::PaddingUnit;
}
} // namespace

struct FileServer::Connection
{
    QTcpSocket *socket = nullptr;
    FileServerConfig spec;
    QByteArray buffer;
    // An upload's stored file and its stream's path.
    QFile file;
    QString stored;
    // A download's stored file, sent up to sourceEnd; the byte at flipAt goes out altered.
    QFile source;
    qint64 sourceEnd = 0;
    qint64 flipAt = -1;
    qint64 expected = 0;
    qint64 lastRun = 0;
    qint64 moved = 0;
    qint64 dropAt = -1;
    bool uploading = false;
    // Output not yet sent: pieces and whether each goes out in segments.
    QList<QPair<QByteArray, bool>> queue;
    int queuePos = 0;
    bool closeWhenSent = false;
    // Set when the socket has ended; what it holds is freed once the event loop is back.
    bool closed = false;
    QTimer pumpTimer;
    // What the client acknowledged of a download: bytes handed to the kernel less those it
    // still holds unacknowledged, sampled with the milliseconds since the reply.
    qint64 handedToKernel = 0;
    QElapsedTimer ackClock;
    QTimer ackTimer;
    QStringList acked;
};

FileServer::FileServer(FileStore &store,
                       const FileServerFaults &faults,
                       const QList<Account> &accounts,
                       QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_faults(faults)
    , m_accounts(accounts)
{
}

void FileServer::take(QTcpSocket *socket, const FileServerConfig &spec, const QByteArray &received)
{
    auto *c = new Connection;
    c->socket = socket;
    c->spec = spec;
    c->buffer = received;
    c->pumpTimer.setSingleShot(true);
    c->pumpTimer.setInterval(0);
    connect(&c->pumpTimer, &QTimer::timeout, this, [this, c] { pump(c); });
    // The timer stands for the connection: signals to it end when the connection is deleted.
    connect(socket, &QTcpSocket::bytesWritten, &c->pumpTimer, [this, c](qint64 written) {
        c->handedToKernel += written;
        if ((!c->queue.isEmpty() || sourcePending(c)) && !c->pumpTimer.isActive())
            c->pumpTimer.start();
    });
    connect(socket, &QTcpSocket::readyRead, &c->pumpTimer, [this, c] {
        if (c->uploading) {
            receiveUpload(c);
            return;
        }
        c->buffer += c->socket->readAll();
        readRequest(c);
    });
    connect(socket, &QTcpSocket::disconnected, &c->pumpTimer, [this, c] { closeConnection(c); });
    readRequest(c);
}

// A socket ends from inside calls on it: a flush that finds the client gone aborts it, and its
// disconnected() comes before the flush returns. The connection stays whole until the caller
// is done with it, and nothing more is sent on it.
void FileServer::closeConnection(Connection *c)
{
    if (c->closed)
        return;
    c->closed = true;
    c->pumpTimer.stop();
    c->ackTimer.stop();
    if (c->uploading)
        endUpload(c);
    if (c->ackClock.isValid())
        EventLog::print(QStringLiteral("fs-acked ") + c->acked.join(QLatin1Char(' ')));
    QTimer::singleShot(0, this, [c] { delete c; });
}

qint64 FileServer::now() const
{
    return m_clock > 0 ? m_clock : QDateTime::currentSecsSinceEpoch();
}

bool FileServer::cut(const QString &remotePath, qint64 size)
{
    QFile file;
    return FileStore::openStream(
                   file, m_store.path(remotePath), QIODevice::ReadWrite | QIODevice::ExistingOnly)
            && file.resize(size);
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
    if (m_faults.noReply)
        return;
    if (m_faults.oversized) {
        QByteArray frame;
        QDataStream(&frame, QIODevice::WriteOnly) << quint32(Wire::MaxFrameLength + 1);
        send(c, frame + QByteArray(64, 'x'), false);
        return;
    }
    if (m_faults.status >= 0) {
        reply(c, quint8(type), quint8(m_faults.status));
        return;
    }
    if (type == FileServerRequestType::Download)
        startDownload(c, in);
    else if (type == FileServerRequestType::Upload)
        startUpload(c, in);
    else if (type == FileServerRequestType::Delete)
        deleteFile(c, in, userId);
    else if (type == FileServerRequestType::FileInfo)
        describeFile(c, in);
}

void FileServer::deleteFile(Connection *c, QDataStream &in, qint32 userId)
{
    qint8 mode = 0;
    QString path;
    QString password;
    QByteArray owner;
    qint64 value = 0;
    in >> mode >> path >> password >> owner >> value;
    if (!mayDelete(mode, userId, value)) {
        EventLog::print(
                QStringLiteral("fs-delete-refused %1 %2 %3").arg(mode).arg(path).arg(value));
        reply(c, FileServerRequestType::Delete, FileServerStatus::Failure);
        return;
    }
    // Only a stored file goes: a link there stays, and so does what it points at.
    const QString stored = m_store.path(path);
    QFile file;
    const bool removed = path != m_missing
            && FileStore::openStream(file, stored, QIODevice::ReadOnly) && QFile::remove(stored);
    m_store.forget(stored);
    EventLog::print(
            QStringLiteral("fs-delete %1 %2 %3 %4").arg(mode).arg(path, password).arg(value));
    reply(c,
          FileServerRequestType::Delete,
          removed ? FileServerStatus::Ok : FileServerStatus::NotFound);
}

// The moderator mode deletes without the file's own key, so only with the moderator's.
bool FileServer::mayDelete(qint8 mode, qint32 userId, qint64 value) const
{
    constexpr qint8 ModeratorMode = 3;
    constexpr qint8 ModeratorRight = 4;
    if (mode != ModeratorMode)
        return true;
    for (const Account &account : m_accounts) {
        if (account.userId == userId)
            return (account.rights & ModeratorRight)
                    && account.moderatorDeleteKey == quint64(value);
    }
    return false;
}

void FileServer::describeFile(Connection *c, QDataStream &in)
{
    QString path;
    in >> path;
    const QString stored = m_store.path(path);
    QFile file;
    QByteArray frame = replyFrame(FileServerRequestType::FileInfo, FileServerStatus::NotFound);
    if (path != m_missing && FileStore::openStream(file, stored, QIODevice::ReadOnly)) {
        const FileStore::Times times = m_store.times(stored);
        QByteArray extra;
        QDataStream out(&extra, QIODevice::WriteOnly);
        out << qint64(file.size()) << times.lastDownload << times.uploadEnded;
        frame = replyFrame(FileServerRequestType::FileInfo, FileServerStatus::Ok, extra);
    }
    if (m_infoDelayMs <= 0) {
        send(c, frame, true);
        return;
    }
    EventLog::print(QStringLiteral("fs-info-delayed %1").arg(path));
    // The timer stands for the connection, so a reply to a closed one is never sent.
    QTimer::singleShot(m_infoDelayMs, &c->pumpTimer, [this, c, frame] { send(c, frame, true); });
}

QByteArray FileServer::replyFrame(quint8 type, quint8 status, const QByteArray &extra)
{
    QByteArray body;
    body.append(char(0)).append(char(type)).append(char(status)).append(extra);
    QByteArray frame;
    QDataStream out(&frame, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_0);
    out << body;
    return frame;
}

void FileServer::reply(Connection *c, quint8 type, quint8 status, const QByteArray &extra)
{
    send(c, replyFrame(type, status, extra), true);
}

void FileServer::startDownload(Connection *c, QDataStream &in)
{
    qint64 size = 0;
    qint64 offset = 0;
    QByteArray digest;
    QString path;
    in >> size >> offset >> digest >> path;
    EventLog::print(QStringLiteral("fs-download %1").arg(offset));
    const QString stored = m_store.path(path);
    if (path == m_missing || !FileStore::openStream(c->source, stored, QIODevice::ReadOnly)) {
        reply(c, FileServerRequestType::Download, FileServerStatus::NotFound);
        return;
    }
    if (c->source.size() < paddedSize(size) || offset < 0 || offset > size) {
        c->source.close();
        reply(c, FileServerRequestType::Download, FileServerStatus::Incomplete);
        return;
    }
    c->source.seek(offset);
    m_store.setLastDownload(stored, now());
    if (m_faults.traceAcked)
        traceAcked(c);
    sendDownload(c, replyFrame(FileServerRequestType::Download, FileServerStatus::Ok), offset);
}

void FileServer::sendDownload(Connection *c, const QByteArray &head, qint64 offset)
{
    bool close = m_faults.closeAfterData;
    qint64 end = c->source.size();
    c->flipAt = -1;
    if (m_faults.badPadding && end > offset)
        c->flipAt = end - 1;
    if (m_faults.dropAfter >= 0 && !m_downloadDropped && m_faults.dropAfter < end - offset) {
        m_downloadDropped = true;
        end = offset + m_faults.dropAfter;
        close = true;
        EventLog::print(QStringLiteral("fs-drop download %1").arg(m_faults.dropAfter));
    }
    if (m_faults.stallAfter >= 0 && m_faults.stallAfter < end - offset) {
        end = offset + m_faults.stallAfter;
        close = false;
        EventLog::print(QStringLiteral("fs-stall %1").arg(m_faults.stallAfter));
    }
    c->sourceEnd = end;
    if (m_faults.oneWrite) {
        send(c, head + readSource(c, end - offset), false);
    } else {
        send(c, head, true);
        c->socket->flush();
    }
    c->closeWhenSent = close;
    pump(c);
}

void FileServer::traceAcked(Connection *c)
{
    c->handedToKernel = 0;
    c->ackClock.start();
    c->ackTimer.setTimerType(Qt::PreciseTimer);
    c->ackTimer.setInterval(10);
    connect(&c->ackTimer, &QTimer::timeout, &c->pumpTimer, [c] {
        int unacknowledged = 0;
        if (ioctl(int(c->socket->socketDescriptor()), SIOCOUTQ, &unacknowledged) != 0)
            return;
        c->acked << QStringLiteral("%1:%2")
                            .arg(c->ackClock.elapsed())
                            .arg(c->handedToKernel - unacknowledged);
    });
    c->ackTimer.start();
}

QByteArray FileServer::readSource(Connection *c, qint64 length)
{
    const qint64 pos = c->source.pos();
    QByteArray data = c->source.read(qMin(length, c->sourceEnd - pos));
    if (data.isEmpty()) {
        c->source.close();
        return data;
    }
    if (c->flipAt >= pos && c->flipAt < pos + data.size()) {
        const int at = int(c->flipAt - pos);
        data[at] = char(data.at(at) ^ 0x5a);
    }
    return data;
}

bool FileServer::sourcePending(const Connection *c) const
{
    return c->source.isOpen() && c->source.pos() < c->sourceEnd;
}

// Bytes before the segmenting offset go out whole, those after it in segments.
void FileServer::refill(Connection *c)
{
    while (c->queue.isEmpty() && sourcePending(c) && c->socket->bytesToWrite() < SourceHighWater) {
        const qint64 pos = c->source.pos();
        const bool segmented = m_faults.segment > 0 && pos >= m_faults.segmentFrom;
        qint64 length = SourcePiece;
        if (m_faults.segment > 0 && !segmented)
            length = qMin(length, m_faults.segmentFrom - pos);
        const QByteArray piece = readSource(c, length);
        if (!piece.isEmpty())
            c->queue.append({piece, segmented});
    }
}

void FileServer::send(Connection *c, const QByteArray &bytes, bool segmented)
{
    if (!bytes.isEmpty())
        c->queue.append({bytes, segmented && m_faults.segment > 0});
    pump(c);
}

// Sends what is queued; a segmented piece only once the socket has handed everything before
// it to the system, so that each segment leaves on its own.
void FileServer::pump(Connection *c)
{
    if (c->closed)
        return;
    int budget = PumpBytesPerTurn;
    refill(c);
    while (!c->queue.isEmpty() && budget > 0) {
        const QByteArray &piece = c->queue.first().first;
        if (!c->queue.first().second) {
            c->socket->write(piece.mid(c->queuePos));
        } else {
            if (c->socket->bytesToWrite() > 0)
                return;
            const QByteArray part = piece.mid(c->queuePos, m_faults.segment);
            c->socket->write(part);
            if (!flush(c))
                return;
            c->queuePos += part.size();
            budget -= part.size();
            if (c->queuePos < piece.size())
                continue;
        }
        c->queue.removeFirst();
        c->queuePos = 0;
        refill(c);
    }
    // The socket hands the system one piece per write notification; all it takes now keeps
    // the client from waiting on the event loop's turns.
    if (!flush(c))
        return;
    if (!c->queue.isEmpty()) {
        c->pumpTimer.start();
        return;
    }
    // The rest of the file follows as the socket drains.
    if (sourcePending(c))
        return;
    if (c->closeWhenSent)
        c->socket->disconnectFromHost();
}

// False when the flush found the connection gone.
bool FileServer::flush(Connection *c)
{
    c->socket->flush();
    return !c->closed;
}

void FileServer::startUpload(Connection *c, QDataStream &in)
{
    QString path;
    qint64 size = 0;
    in >> path >> size;
    c->stored = m_store.path(path);
    c->expected = paddedSize(size);
    c->lastRun = qMax<qint64>(0, size - 1) / Transfer::ChunkSize * Transfer::ChunkSize;
    if (!FileStore::openStream(c->file, c->stored, QIODevice::ReadWrite)) {
        reply(c, FileServerRequestType::Upload, FileServerStatus::Failure);
        return;
    }
    const qint64 held = c->file.size();
    c->file.seek(held);
    c->uploading = held < c->expected;
    // Unbounded, the socket reads all the system holds into fresh memory at each notification.
    c->socket->setReadBufferSize(ReceivePiece);
    if (c->uploading && m_faults.dropAfter >= 0 && !m_uploadDropped) {
        m_uploadDropped = true;
        c->dropAt = m_faults.dropAfter;
    }
    QByteArray extra;
    QDataStream out(&extra, QIODevice::WriteOnly);
    if (m_faults.claimHeld)
        out << m_faults.held;
    else
        out << qint64(held >= c->expected ? size : held);
    EventLog::print(QStringLiteral("fs-upload %1").arg(held));
    reply(c, FileServerRequestType::Upload, FileServerStatus::Ok, extra);
    receiveUpload(c);
}

// What came with the request first, then the socket's bytes as they are, without gathering them.
void FileServer::receiveUpload(Connection *c)
{
    if (!c->uploading)
        return;
    if (!c->buffer.isEmpty()) {
        const QByteArray first = c->buffer;
        c->buffer.clear();
        if (!storeUpload(c, first.constData(), first.size()))
            return;
    }
    if (m_received.isEmpty())
        m_received.resize(ReceivePiece);
    while (c->socket->bytesAvailable() > 0) {
        const qint64 got = c->socket->read(m_received.data(), m_received.size());
        if (got <= 0 || !storeUpload(c, m_received.constData(), got))
            return;
    }
}

// False once the upload is over; a drop deletes the connection.
bool FileServer::storeUpload(Connection *c, const char *data, qint64 length)
{
    const bool drop = c->dropAt >= 0 && c->moved + length >= c->dropAt;
    if (drop)
        length = c->dropAt - c->moved;
    length = qMin(length, c->expected - c->file.pos());
    c->file.write(data, length);
    c->moved += length;
    if (drop) {
        EventLog::print(QStringLiteral("fs-drop upload %1").arg(c->moved));
        c->socket->abort();
        return false;
    }
    if (c->file.pos() >= c->expected) {
        const qint64 stored = c->file.size();
        c->uploading = false;
        // Closed first, so that a test reading the stored stream finds all of it.
        c->file.close();
        m_store.setUploadEnded(c->stored, now());
        const QByteArray file = QUrl::toPercentEncoding(c->stored);
        EventLog::print(
                QStringLiteral("fs-stored %1 file=%2").arg(stored).arg(QString::fromLatin1(file)));
    }
    return c->uploading;
}

void FileServer::endUpload(Connection *c)
{
    c->uploading = false;
    EventLog::print(QStringLiteral("fs-upload-end %1").arg(c->moved));
    if (!c->file.isOpen())
        return;
    // Only whole runs survive a drop, so that the next attempt resumes at a run boundary. The
    // last run is longer than the others by its padding.
    const qint64 size = c->file.size();
    if (size < c->expected)
        c->file.resize(qMin(size - size % Transfer::ChunkSize, c->lastRun));
    c->file.close();
}
