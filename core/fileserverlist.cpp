#include "core/fileserverlist.h"

#include <memory>
#include <vector>

#include <QDataStream>
#include <QEventLoop>
#include <QMutex>
#include <QTcpSocket>
#include <QTimer>

#include "core/messagewrapping.h"
#include "core/constants.h"
#include "core/settingskeys.h"
#include "core/tools.h"

namespace {
constexpr int refreshIntervalSeconds = 300;
constexpr int probeDeadlineMs = 4000;
// What a server's free space counts as when it answers something that is not a number.
constexpr qint64 unknownSpace = Q_INT64_C(1) << 40;

// The query goes out once the connection stands; the reply stays in the socket's buffer.
void startQuery(QTcpSocket *socket, const FileServerEntry &entry, int port)
{
    const QString address = QString::fromUtf8(unwrapMessage(entry.address));
    const QByteArray query = (QStringLiteral("GET /space?")
                              + QString::fromUtf8(unwrapMessage(entry.baseDirectory)))
                                     .toLocal8Bit();
    QObject::connect(
            socket, &QTcpSocket::connected, socket, [socket, query] { socket->write(query); });
    socket->connectToHost(address.section(QLatin1Char(':'), 0, 0),
                          quint16(port),
                          QIODevice::ReadWrite,
                          QAbstractSocket::AnyIPProtocol);
}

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
    ++m_loads;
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
    if (m_probing
        || m_lastSpaceRefresh.secsTo(QDateTime::currentDateTime()) <= refreshIntervalSeconds)
        return;
    const int port = Tools::instance()
                             ->settings()
                             ->value(Key::ConnectionFSPort, Session::DefaultFileServerPort)
                             .toInt();
    QList<FileServerEntry *> probed;
    for (FileServerEntry &entry : m_servers) {
        if (entry.uploadEnabled)
            probed.append(&entry);
    }
    const int loads = m_loads;
    m_probing = true;
    const QList<QByteArray> replies = probeSpace(probed, port);
    m_probing = false;
    // A login during the probe brought a new list with its own free space.
    if (loads == m_loads) {
        for (int i = 0; i < probed.size(); ++i) {
            if (!replies.at(i).isEmpty())
                probed.at(i)->freeSpace = spaceFromReply(replies.at(i));
        }
    }
    m_lastSpaceRefresh = QDateTime::currentDateTime();
}

// Every server is asked at once, and each reply is what came before the server closed or the
// one deadline passed, so slow servers cost that deadline once in all.
QList<QByteArray> FileServerList::probeSpace(const QList<FileServerEntry *> &entries, int port)
{
    QEventLoop loop;
    int pending = entries.size();
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (const FileServerEntry *entry : entries) {
        sockets.push_back(std::make_unique<QTcpSocket>());
        QObject::connect(sockets.back().get(),
                         &QAbstractSocket::stateChanged,
                         &loop,
                         [&pending, &loop](QAbstractSocket::SocketState state) {
                             if (state == QAbstractSocket::UnconnectedState && --pending == 0)
                                 loop.quit();
                         });
        startQuery(sockets.back().get(), *entry, port);
    }
    QTimer::singleShot(probeDeadlineMs, &loop, &QEventLoop::quit);
    // Nothing the user does may start another upload while the list is being probed.
    if (pending > 0)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    QList<QByteArray> replies;
    for (const std::unique_ptr<QTcpSocket> &socket : sockets) {
        socket->disconnect();
        replies.append(socket->readAll());
    }
    return replies;
}

qint64 FileServerList::spaceFromReply(const QByteArray &reply)
{
    bool ok = false;
    const qint64 space = reply.trimmed().toLongLong(&ok);
    return ok ? space : unknownSpace;
}
