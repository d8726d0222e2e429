#include "core/fileserverlist.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QMutex>
#include <QTcpSocket>

#include "core/messagewrapping.h"
#include "core/constants.h"
#include "core/tools.h"

namespace {
constexpr int refreshIntervalSeconds = 300;
constexpr int probeWaitMs = 2000;
// What a server's free space counts as when it answers something that is not a number.
constexpr qint64 unknownSpace = Q_INT64_C(1) << 40;
} // namespace

FileServerList::FileServerList()
    : m_lastSpaceRefresh(QDateTime::currentDateTime())
{
}

FileServerList *FileServerList::instance()
{
    static QMutex mutex;
    static FileServerList *list = nullptr;
    QMutexLocker locker(&mutex);
    if (!list)
        list = new FileServerList;
    return list;
}

void FileServerList::load(const QByteArray &blob)
{
    m_servers.clear();
    QDataStream in(blob);
    in.setVersion(QDataStream::Qt_5_0);
    qint8 version = 0;
    in >> version;
    // An entry cut short keeps what was read; the stream leaves the rest zero or empty.
    while (!in.atEnd()) {
        FileServerEntry entry;
        in >> entry.id >> entry.address >> entry.baseDirectory >> entry.uploadEnabled
                >> entry.downloadEnabled >> entry.uploadLimit >> entry.downloadLimit
                >> entry.freeSpace;
        m_servers.append(entry);
    }
}

FileServerEntry *FileServerList::find(int id)
{
    if (m_servers.isEmpty())
        return nullptr;
    for (FileServerEntry &entry : m_servers) {
        if (entry.id == id)
            return &entry;
    }
    return &m_servers.first();
}

// One uniform draw among the servers that fit gives each of them the chance that drawing over
// the whole list until a fit gave, and ends however long the list is.
FileServerEntry FileServerList::choose(qint64 size) const
{
    QList<int> fitting;
    for (int i = 0; i < m_servers.size(); ++i) {
        const FileServerEntry &entry = m_servers.at(i);
        if (entry.uploadEnabled && size < entry.freeSpace)
            fitting.append(i);
    }
    if (fitting.isEmpty())
        return FileServerEntry();
    return m_servers.at(fitting.at(Tools::randomInt(0, fitting.size())));
}

void FileServerList::refreshSpace()
{
    if (m_lastSpaceRefresh.secsTo(QDateTime::currentDateTime()) <= refreshIntervalSeconds)
        return;
    const int port
            = Tools::instance()
                      ->settings()
                      ->value(QStringLiteral("Connection/FSPort"), Session::DefaultFileServerPort)
                      .toInt();
    for (FileServerEntry &entry : m_servers) {
        if (!entry.uploadEnabled)
            continue;
        bool answered = false;
        const qint64 space = probeSpace(entry, port, &answered);
        if (answered)
            entry.freeSpace = space;
    }
    m_lastSpaceRefresh = QDateTime::currentDateTime();
}

qint64 FileServerList::probeSpace(const FileServerEntry &entry, int port, bool *answered)
{
    const QString address = QString::fromUtf8(unwrapMessage(entry.address));
    const QString host = address.section(QLatin1Char(':'), 0, 0);
    const QString baseDirectory = QString::fromUtf8(unwrapMessage(entry.baseDirectory));

    QTcpSocket socket;
    socket.connectToHost(host, quint16(port), QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    if (!socket.waitForConnected(probeWaitMs))
        return 0;
    socket.write((QStringLiteral("GET /space?") + baseDirectory).toLocal8Bit());

    // The answer may come in several segments: read until the server closes or time runs out.
    QByteArray reply;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < probeWaitMs && socket.state() == QAbstractSocket::ConnectedState) {
        if (!socket.waitForReadyRead(int(probeWaitMs - timer.elapsed())))
            break;
        reply += socket.readAll();
    }
    reply += socket.readAll();
    if (reply.isEmpty())
        return 0;
    *answered = true;
    bool ok = false;
    const qint64 space = reply.trimmed().toLongLong(&ok);
    return ok ? space : unknownSpace;
}
