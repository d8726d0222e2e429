#include "core/vexoprovider.h"

#include <cstring>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include "core/appflags.h"
#include "core/fileserverentry.h"
#include "core/fileserverpacket.h"
#include "core/kavrohostclient.h"
#include "core/hashcode.h"
#include "core/messagewrapping.h"
#include "core/ratecontroller.h"
#include "core/rctcpsocket.h"
#include "core/sessioninfo.h"
#include "core/settingskeys.h"
#include "core/task.h"
#include "core/taskpart.h"
#include "core/tools.h"

namespace {
int replyTimeoutMs = Transfer::ReplyTimeoutMs;
// Runs per block: a file write per block, and none through the file's own buffer, which copies
// writes of one run's size.
constexpr qint64 BlockRuns = 16;
// What a plain socket reads ahead of a download.
constexpr qint64 PlainReadBuffer = 1 << 20;
constexpr qint64 BlockSize = (BlockRuns - 1) * Transfer::ChunkSize + Transfer::MaxChunkSize;
int connectTimeoutMs = Transfer::ConnectTimeoutMs;

AbstractProvider::Error errorForStatus(quint8 status)
{
    switch (status) {
    case FileServerStatus::NotFound:
        return AbstractProvider::FileNotFound;
    case FileServerStatus::Incomplete:
        return AbstractProvider::FileIncomplete;
    case FileServerStatus::TransferFailed:
        return AbstractProvider::TransferError;
    default:
        return AbstractProvider::UnknownError;
    }
}

// A status reply carries no text of its own: the error alone reaches the user, the status the
// log.
void logStatus(quint8 status)
{
    qDebug().noquote() << QStringLiteral("The file server answered with status %1").arg(status);
}
} // namespace

VexoProvider::VexoProvider(Task *task, bool rateLimited, QObject *parent)
    : AbstractProvider(task, parent)
    , m_socket(rateLimited ? new RcTcpSocket(this) : new QTcpSocket(this))
    , m_input(m_socket)
{
    connect(m_socket, &QAbstractSocket::connected, this, &VexoProvider::handleConnected);
    connect(m_socket, &QAbstractSocket::disconnected, this, &VexoProvider::handleDisconnected);
    connect(m_socket, &QIODevice::readyRead, this, &VexoProvider::readyRead);
    connect(m_socket, &QIODevice::bytesWritten, this, &VexoProvider::readyWrite);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &VexoProvider::handleError);
    m_replyTimer.setSingleShot(true);
    connect(&m_replyTimer, &QTimer::timeout, this, [this] {
        m_errorString = tr("The file server did not answer");
        Stop(true);
        emit error(ConnectionError);
    });
    m_connectTimer.setSingleShot(true);
    connect(&m_connectTimer, &QTimer::timeout, this, &VexoProvider::handleConnectTimeout);
    m_stopTimer.setSingleShot(true);
    m_stopTimer.setInterval(Transfer::StopGraceMs);
    connect(&m_stopTimer, &QTimer::timeout, this, [this] {
        if (m_state != StateStopping)
            return;
        Stop(true);
        reportStopped();
    });
}

VexoProvider::~VexoProvider()
{
    m_socket->disconnect(this);
    delete m_socket;
}

void VexoProvider::setReplyTimeout(int ms)
{
    replyTimeoutMs = ms;
}

void VexoProvider::setConnectTimeout(int ms)
{
    connectTimeoutMs = ms;
}

QList<qint64> VexoProvider::fileInfo() const
{
    return {m_fileInfo[0], m_fileInfo[1], m_fileInfo[2]};
}

QList<quint16> VexoProvider::portList(const QString &address, QString *host)
{
    QList<quint16> ports;
    auto add = [&ports](quint16 port) {
        if (port != 0 && !ports.contains(port))
            ports.append(port);
    };
    const int colon = address.indexOf(QLatin1Char(':'));
    *host = colon < 0 ? address : address.left(colon);
    if (colon >= 0) {
        const QStringList listed = address.mid(colon + 1).split(QLatin1Char(','));
        for (const QString &port : listed)
            add(port.trimmed().toUShort());
    }
    add(quint16(Tools::instance()
                        ->settings()
                        ->value(Key::ConnectionFSPort, Session::DefaultFileServerPort)
                        .toInt()));
    for (quint16 port : Transfer::FallbackPorts)
        add(port);
    return ports;
}

// A key whose server is gone (an emptied server list) is refused as a failed connection. The
// mark of a file in the way belongs to the attempt that met it, not to this one.
void VexoProvider::Connect(FileServerEntry *server)
{
    m_existingFile.clear();
    m_errorFile.clear();
    if (!server) {
        m_errorString = AbstractProvider::tr("No file server is known for this file");
        emit error(ConnectionError);
        return;
    }
    if (m_connected)
        return;
    m_stopRequested = false;
    m_stopReported = false;
    m_ports = portList(QString::fromUtf8(unwrapMessage(server->address)), &m_host);
    abortSocket();
    m_socket->disconnectFromHost();
    boundPlainReads(false);
    m_state = StateConnecting;
    connectToFirstPort();
}

void VexoProvider::connectToFirstPort()
{
    if (m_state != StateConnecting || m_stopRequested || m_ports.isEmpty())
        return;
    m_socket->connectToHost(m_host, m_ports.first(), QIODevice::ReadWrite);
    m_connectTimer.start(connectTimeoutMs);
}

// The system's own connect timeout is minutes, for each of the ports.
void VexoProvider::handleConnectTimeout()
{
    if (m_state != StateConnecting || m_stopRequested)
        return;
    abortSocket();
    connectionFailed(tr("The file server did not take the connection in time"));
}

void VexoProvider::abortSocket()
{
    // The rate-limited socket's abort() hides the base one, which would disconnect gracefully.
    if (auto *limited = qobject_cast<RcTcpSocket *>(m_socket))
        limited->abort();
    else
        m_socket->abort();
}

void VexoProvider::Disconnect(bool abort)
{
    m_state = StateClosed;
    m_replyTimer.stop();
    m_connectTimer.stop();
    m_stopTimer.stop();
    if (abort)
        abortSocket();
    m_socket->disconnectFromHost();
}

void VexoProvider::Stop(bool abort)
{
    if (m_task)
        m_task->setActive(false);
    closeFile();
    Disconnect(abort);
}

// Unbounded, a plain socket reads all the system holds into fresh memory at every notification,
// and faulting in its pages costs more than the cipher. Replies may be longer than the bound.
void VexoProvider::boundPlainReads(bool bounded)
{
    if (!qobject_cast<RcTcpSocket *>(m_socket))
        m_socket->setReadBufferSize(bounded ? PlainReadBuffer : 0);
}

// The part is taken as its writer left it from the handle: its name may point elsewhere now.
void VexoProvider::closeFile()
{
    if (m_file && m_task && !m_task->isUpload() && m_file->isOpen() && m_file->isWritable())
        m_task->updatePart(*file());
    if (m_file)
        m_file->close();
    m_block.reset();
}

void VexoProvider::handleConnected()
{
    RateController *controller = RateController::instance();
    if (auto *limited = qobject_cast<RcTcpSocket *>(m_socket); limited && controller)
        controller->addSocket(limited);
    m_connectTimer.stop();
    m_state = StateAwaitingReply;
    m_connected = true;
    m_errorString.clear();
    m_errorFile.clear();
    Tools::instance()->settings()->setValue(Key::ConnectionFSPort, m_socket->peerPort());
    emit connected();
}

void VexoProvider::handleDisconnected()
{
    RateController *controller = RateController::instance();
    if (auto *limited = qobject_cast<RcTcpSocket *>(m_socket); limited && controller)
        controller->removeSocket(limited);
    readWhatArrived();
    m_connected = false;
    m_state = StateClosed;
    m_replyTimer.stop();
    m_stopTimer.stop();
    closeFile();
    emit disconnected();
    if (m_stopRequested || closingApplication)
        reportStopped();
}

void VexoProvider::handleError(QAbstractSocket::SocketError)
{
    if (m_stopRequested || readWhatArrived())
        return;
    connectionFailed(m_socket->errorString());
}

// While connecting, a failed port hands over to the next one; the last, or a failure once
// connected, ends the attempt.
void VexoProvider::connectionFailed(const QString &text)
{
    m_connectTimer.stop();
    closeFile();
    if (m_state == StateConnecting && m_ports.size() > 1) {
        m_ports.removeFirst();
        // Connecting again from inside the socket's own error signal is not safe.
        QMetaObject::invokeMethod(
                this, [this] { connectToFirstPort(); }, Qt::QueuedConnection);
        return;
    }
    m_connected = false;
    m_replyTimer.stop();
    m_errorString = text;
    emit error(ConnectionError);
}

// A server may close right after its last byte: a reply and data that arrived before still
// count. True when they ended the operation.
bool VexoProvider::readWhatArrived()
{
    const int before = m_state;
    if (m_state == StateAwaitingReply)
        readReplies();
    if (m_state == StateDownloading) {
        readDownloadData();
        finishPartialLastRun();
    }
    return m_state != before && m_state == StateClosed;
}

void VexoProvider::requestStop()
{
    m_stopRequested = true;
    if (m_state == StateStopping)
        return;
    m_stopReported = false;
    if (m_state == StateDownloading || m_state == StateUploading) {
        m_state = StateStopping;
        m_stopTimer.start();
        return;
    }
    abortSocket();
    reportStopped();
}

// Aborting a connected socket reports the stop through handleDisconnected() too; the
// receivers of stopped() finish a pause or removal and must hear of it once.
void VexoProvider::reportStopped()
{
    if (m_stopReported)
        return;
    m_stopReported = true;
    emit stopped();
}

void VexoProvider::sendRequest(qint8 type, const std::function<void(QDataStream &)> &body)
{
    m_requestType = type;
    {
        FileServerPacket request(m_socket, type);
        body(request.stream());
    }
    m_replyTimer.start(replyTimeoutMs);
}

QFile *VexoProvider::file() const
{
    return static_cast<QFile *>(m_file);
}

void VexoProvider::replaceFile(const QString &path)
{
    delete m_file;
    m_file = new QFile(path);
}

// What a download and an upload both need before their request: false when they cannot start.
bool VexoProvider::beginTransfer(const QString &localPath, const QString &remotePath, bool download)
{
    // An encrypted provider checked the key before it connected.
    if (!m_task || m_task->id() == 0 || localPath.isEmpty() || remotePath.isEmpty() || !m_connected
        || (!m_encrypted && !isKeyCorrect())) {
        emit error(UnknownError);
        return false;
    }
    if (!m_block)
        m_block.reset(new char[BlockSize]);
    m_task->setTransferred(0);
    replaceFile(localPath);
    if (m_encrypted && download)
        m_cipher.setDecryptKey(m_key, m_iv);
    else if (m_encrypted)
        m_cipher.setEncryptKey(m_key, m_iv);
    return true;
}

qint64 VexoProvider::downloadSize() const
{
    return m_task->hashcode()->size();
}

void VexoProvider::DownloadFile(const QString &remotePath, const QString &localPath)
{
    if (!beginTransfer(localPath, remotePath, true))
        return;
    qint64 offset = 0;
    if (!prepareDownloadFile(localPath, &offset))
        return;
    m_task->setActive(true);
    m_task->addTransferred(quint64(offset));
    m_task->setTries(0);
    announceDownload();
    const Hashcode *hashcode = m_task->hashcode();
    const QByteArray digest = Transfer::downloadDigest(sessionRecord.login,
                                                       hashcode->uploader(),
                                                       hashcode->size(),
                                                       hashcode->path(),
                                                       hashcode->serverId());
    sendRequest(FileServerRequestType::Download, [&](QDataStream &out) {
        out << qint64(hashcode->size()) << qint64(offset) << digest << remotePath;
    });
}

qint64 VexoProvider::resumePoint(qint64 held, qint64 size)
{
    return held >= size ? size : held - held % Transfer::ChunkSize;
}

// Opens the target for appending at a whole run; false when the download ends here.
bool VexoProvider::prepareDownloadFile(const QString &localPath, qint64 *offset)
{
    QFile *target = file();
    const qint64 size = downloadSize();
    // A file this task never wrote may be anybody's: it is not taken for a partial download.
    if (target->exists() && !m_task->isOwnPart(localPath)) {
        m_existingFile = localPath;
        failTransfer(LocalOpenError,
                     tr("The file %1 already exists").arg(QFileInfo(localPath).fileName()));
        return false;
    }
    if (target->exists() && target->size() >= size) {
        m_task->setTransferred(quint64(size));
        Stop(false);
        emit finished(false);
        return false;
    }
    // Unbuffered, a write that fails does so at once: a buffered one would fail only at the
    // close, unseen, after the download was reported complete.
    // Readable too, so that the part's bytes are sampled back through the handle that wrote them.
    if (!target->open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered)) {
        failOnFile(LocalOpenError, target->errorString());
        return false;
    }
    const qint64 held = target->size();
    const qint64 rounded = resumePoint(held, size);
    if (rounded != held) {
        qDebug() << "POSSIBLE DATA CORRUPTION; Seeking by" << held - rounded << "from" << held
                 << "to" << rounded;
        if (!target->resize(rounded) || !target->seek(rounded)) {
            failOnFile(LocalOpenError, target->errorString());
            return false;
        }
    }
    // From here on the file only grows until it is closed.
    m_task->claimLocalFile(TaskPart::ofOpenFile(*target).whileWritten());
    *offset = rounded;
    m_written = rounded;
    return true;
}

void VexoProvider::UploadFile(const QString &localPath, const QString &remotePath)
{
    if (!beginTransfer(localPath, remotePath, false))
        return;
    QFile *source = file();
    if (!source->open(QIODevice::ReadOnly)) {
        failOnFile(LocalOpenError, source->errorString());
        return;
    }
    // The key names a size; a file that has shrunk since cannot be the file it names, and
    // one that has grown is sent as it was.
    m_uploadSize = m_task->hashcode()->size();
    if (source->size() < m_uploadSize) {
        failOnFile(LocalOpenError,
                   tr("The file %1 is smaller than when it was added").arg(localPath));
        return;
    }
    m_task->setActive(true);
    m_task->setTries(0);
    sendRequest(FileServerRequestType::Upload,
                [&](QDataStream &out) { out << remotePath << qint64(m_uploadSize); });
}

void VexoProvider::DeleteFile(
        QString path, QString fileName, QString password, qint8 mode, qint64 value)
{
    if (path.isEmpty() || !m_connected) {
        emit error(UnknownError);
        return;
    }
    if (password.isEmpty() && m_task)
        password = m_task->password();
    if (password.isEmpty() && !(sessionRecord.rights & RightsFlag::Moderator)) {
        emit error(UnknownError);
        return;
    }
    QByteArray owner = (sessionRecord.login.toLatin1() + "__" + fileName.toLatin1()).toBase64();
    owner.replace('=', QByteArray());
    reverseBytes(owner);
    sendRequest(FileServerRequestType::Delete,
                [&](QDataStream &out) { out << mode << path << password << owner << value; });
}

void VexoProvider::GetFileInfo(QString path)
{
    if (path.isEmpty() || !m_connected) {
        emit error(UnknownError);
        return;
    }
    sendRequest(FileServerRequestType::FileInfo, [&](QDataStream &out) { out << path; });
}

void VexoProvider::readyRead()
{
    if (m_stopRequested || closingApplication) {
        Stop(true);
        reportStopped();
        return;
    }
    if (m_state == StateDownloading)
        readDownloadData();
    else if (m_state == StateAwaitingReply || m_state == StateUploading)
        readReplies();
}

void VexoProvider::readReplies()
{
    while (m_state == StateAwaitingReply || m_state == StateUploading) {
        QByteArray frame;
        switch (FileServerPacket::readFrame(m_input, &frame)) {
        case FileServerPacket::NoFrame:
            return;
        case FileServerPacket::EmptyFrame:
            continue;
        case FileServerPacket::OversizedFrame:
            failTransfer(ConnectionError, tr("The file server sent a malformed reply"));
            return;
        case FileServerPacket::FrameRead:
            handleReply(frame);
            break;
        }
    }
}

void VexoProvider::handleReply(const QByteArray &frame)
{
    FileServerPacket reply(frame);
    quint8 unused = 0;
    quint8 type = 0;
    quint8 status = 0;
    reply.stream() >> unused >> type >> status;
    // Anything but the answer to the request in flight is ignored, as a server's stray bytes.
    if (!reply.readOk() || type != quint8(m_requestType) || m_state != StateAwaitingReply)
        return;
    m_replyTimer.stop();
    switch (type) {
    case FileServerRequestType::Download:
    case FileServerRequestType::Upload:
        handleTransferReply(type, status, reply.stream());
        break;
    case FileServerRequestType::Delete:
        handleDeleteReply(status);
        break;
    case FileServerRequestType::FileInfo:
        handleInfoReply(status, reply.stream());
        break;
    default:
        break;
    }
}

// The connection ends with the attempt: Connect() takes a provider that is still connected for
// one that needs nothing more, so the next start would wait for a connection for ever.
void VexoProvider::failTransfer(AbstractProvider::Error failure,
                                const QString &text,
                                const QString &localFile)
{
    m_errorString = text;
    m_errorFile = localFile;
    Stop(false);
    emit error(failure);
}

void VexoProvider::failOnFile(AbstractProvider::Error failure, const QString &reason)
{
    failTransfer(failure, reason, QDir::toNativeSeparators(file()->fileName()));
}

void VexoProvider::handleTransferReply(quint8 type, quint8 status, QDataStream &in)
{
    if (status != FileServerStatus::Ok) {
        logStatus(status);
        failTransfer(errorForStatus(status), QString());
        return;
    }
    if (type == FileServerRequestType::Download) {
        m_state = StateDownloading;
        boundPlainReads(true);
        m_task->setStatusText(Task::Downloading, QString());
        // File data may have come with the reply; no further notification need follow.
        readDownloadData();
        return;
    }
    qint64 offset = 0;
    in >> offset;
    if (in.status() != QDataStream::Ok) {
        failTransfer(UnknownError, tr("The file server sent a malformed reply"));
        return;
    }
    startUploadAt(offset);
}

void VexoProvider::startUploadAt(qint64 offset)
{
    // The request carries no offset, so a resume point that is not a whole run cannot be
    // corrected by starting over.
    if (offset < 0 || (offset < m_uploadSize && offset % Transfer::ChunkSize != 0)) {
        failTransfer(TransferError,
                     tr("The file server holds %1 bytes of the file, which is no place to "
                        "resume from")
                             .arg(offset));
        return;
    }
    if (offset >= m_uploadSize) {
        m_task->setTransferred(quint64(m_uploadSize));
        Stop(false);
        emit finished(false);
        return;
    }
    if (!file()->seek(offset)) {
        failOnFile(LocalOpenError, file()->errorString());
        return;
    }
    m_task->setTransferred(quint64(offset));
    m_state = StateUploading;
    m_task->setStatusText(Task::Uploading, QString());
    QMetaObject::invokeMethod(this, "readyWrite", Qt::QueuedConnection, Q_ARG(qlonglong, 0));
}

void VexoProvider::handleDeleteReply(quint8 status)
{
    Disconnect(false);
    if (status == FileServerStatus::Ok) {
        emit finished(true);
        return;
    }
    logStatus(status);
    m_errorString.clear();
    emit error(status == FileServerStatus::NotFound ? FileNotFound : UnknownError);
}

void VexoProvider::handleInfoReply(quint8 status, QDataStream &in)
{
    qint64 info[3] = {};
    if (status == FileServerStatus::Ok)
        in >> info[0] >> info[1] >> info[2];
    Disconnect(false);
    if (status == FileServerStatus::Ok && in.status() == QDataStream::Ok) {
        std::memcpy(m_fileInfo, info, sizeof info);
        emit finished(true);
        return;
    }
    if (status == FileServerStatus::Ok) {
        m_errorString = tr("The file server sent a malformed reply");
    } else {
        logStatus(status);
        m_errorString.clear();
    }
    emit error(status == FileServerStatus::NotFound ? FileNotFound : UnknownError);
}

void VexoProvider::readyWrite(qlonglong written)
{
    if ((m_stopRequested || closingApplication) && m_state != StateClosed) {
        Stop(true);
        reportStopped();
        return;
    }
    QFile *source = file();
    if (m_state != StateUploading || !source || !source->isOpen())
        return;
    m_task->addTransferred(quint64(written));
    if (source->pos() >= m_uploadSize) {
        if (m_socket->bytesToWrite() > 0)
            return;
        m_task->setTransferred(quint64(source->pos()));
        Stop(false);
        emit finished(true);
        return;
    }
    while (m_socket->bytesToWrite() <= Transfer::MaxQueuedUpload && writeChunk()) { }
}

bool VexoProvider::writeChunk()
{
    QFile *source = file();
    if (!source || !m_block)
        return false;
    const qint64 position = source->pos();
    const qint64 wanted = qMin<qint64>(BlockRuns * Transfer::ChunkSize, m_uploadSize - position);
    if (wanted <= 0)
        return false;
    const qint64 length = source->read(m_block.get(), wanted);
    if (length < 0) {
        failOnFile(TransferError, source->errorString());
        return false;
    }
    if (length < wanted) {
        failOnFile(TransferError, tr("The file became smaller while it was being uploaded"));
        return false;
    }
    const qint64 out
            = m_encrypted ? encryptRuns(length, position + length >= m_uploadSize) : length;
    m_socket->write(m_block.get(), out);
    return true;
}

// Each run restarts the chain from the file's IV; the last one is padded. A block starts at a
// run's beginning, and only the last holds less than whole runs.
qint64 VexoProvider::encryptRuns(qint64 length, bool last)
{
    auto *data = reinterpret_cast<uchar *>(m_block.get());
    const qint64 lastStart
            = last ? (length - 1) / Transfer::ChunkSize * Transfer::ChunkSize : length;
    for (qint64 at = 0; at < lastStart; at += Transfer::ChunkSize)
        m_cipher.encrypt(data + at, data + at, Transfer::ChunkSize / 16);
    if (!last)
        return length;
    const int padding = Transfer::PaddingUnit - int(length % Transfer::PaddingUnit);
    std::memset(data + length, padding, size_t(padding));
    length += padding;
    m_cipher.encrypt(data + lastStart, data + lastStart, int((length - lastStart) / 16));
    return length;
}

// Reads whole runs and writes them out a block at a time. A run is taken only once all of it
// is there: a middle run is one chunk, the last one its remaining bytes and their padding, so
// neither stale bytes nor bytes past the end of the file are ever written.
void VexoProvider::readDownloadData()
{
    QFile *target = file();
    if (m_state != StateDownloading || !target || !target->isOpen())
        return;
    auto *inPlace = m_encrypted ? qobject_cast<RcTcpSocket *>(m_input) : nullptr;
    const qint64 size = downloadSize();
    qint64 filled = 0;
    while (m_written + filled < size) {
        const Run run = runAt(m_written + filled);
        if (m_input->bytesAvailable() < run.length)
            break;
        if (filled + run.length > BlockSize) {
            if (!writeBlock(filled))
                return;
            filled = 0;
        }
        if (!takeRun(run, inPlace, m_block.get() + filled))
            break;
        filled += run.plain;
    }
    if (!writeBlock(filled))
        return;
    if (target->isOpen() && m_written >= size)
        downloadComplete();
}

VexoProvider::Run VexoProvider::runAt(qint64 position) const
{
    const qint64 left = downloadSize() - position;
    const qint64 plain = qMin<qint64>(left, Transfer::ChunkSize);
    if (left > Transfer::ChunkSize || !m_encrypted)
        return {plain, plain, false};
    return {plain + Transfer::PaddingUnit - plain % Transfer::PaddingUnit, plain, true};
}

// Deciphers a run straight out of the rate-limited socket's buffer where it can, otherwise in
// place after reading it.
bool VexoProvider::takeRun(const Run &run, RcTcpSocket *inPlace, char *out)
{
    const char *in = inPlace ? inPlace->peekIncoming(run.length) : nullptr;
    if (!in) {
        if (m_input->read(out, run.length) != run.length)
            return false;
        in = out;
    }
    if (m_encrypted)
        m_cipher.decrypt(reinterpret_cast<const uchar *>(in),
                         reinterpret_cast<uchar *>(out),
                         int(run.length / 16));
    if (in != out)
        inPlace->skipIncoming(run.length);
    if (run.padded)
        checkPadding(out, run);
    return true;
}

void VexoProvider::checkPadding(const char *plain, const Run &run) const
{
    const char expected = char(run.length - run.plain);
    for (qint64 i = run.plain; i < run.length; ++i) {
        if (plain[i] != expected) {
            qWarning() << "Download of" << m_task->hashcode()->fileName()
                       << "ends without valid padding; writing" << run.plain << "bytes";
            return;
        }
    }
}

bool VexoProvider::writeBlock(qint64 length)
{
    if (length <= 0)
        return true;
    if (!writeWhole(m_block.get(), length))
        return false;
    m_written += length;
    m_task->addTransferred(quint64(length));
    return true;
}

// A short write, as when the disk fills up, sets no error of the file's: the next write fails
// and says why.
bool VexoProvider::writeWhole(const char *data, qint64 length)
{
    QFile *target = file();
    while (length > 0) {
        const qint64 written = target->write(data, length);
        if (written <= 0) {
            failOnFile(TransferError, target->errorString());
            return false;
        }
        data += written;
        length -= written;
    }
    return true;
}

// The blocks of a last run decrypt on their own, so a connection that ends after the file's
// bytes but inside the padding still completes the download.
void VexoProvider::finishPartialLastRun()
{
    QFile *target = file();
    if (m_state != StateDownloading || !m_encrypted || !target || !target->isOpen())
        return;
    const qint64 remaining = downloadSize() - m_written;
    const qint64 blocks = (remaining + 15) / 16 * 16;
    if (remaining <= 0 || remaining > Transfer::ChunkSize || m_input->bytesAvailable() < blocks)
        return;
    if (takeRun({blocks, remaining, false}, nullptr, m_block.get()) && writeBlock(remaining))
        downloadComplete();
}

void VexoProvider::downloadComplete()
{
    m_task->setTransferred(quint64(m_written));
    Stop(false);
    emit finished(true);
}

void VexoProvider::announceDownload()
{
    KavroHostClient::instance()->Request(this, KavroHostPacket(HostCommand::DownloadNotice));
}
