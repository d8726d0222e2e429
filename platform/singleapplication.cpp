/*
 * Decides by a lock file whether this process is the primary, and carries messages from later
 * processes to it over a local socket. The constructor tries the lock once; the winner listens, a
 * loser can call sendMessage or wait in becomePrimary. A message travels as a length and UTF-8
 * text, is answered with one byte and then emitted as messageReceived. Lock and socket share one
 * base path, so both sides find each other by the id alone.
 */
#include "platform/singleapplication.h"

#include <unistd.h>

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QWidget>

namespace {

const char acknowledgement = '\x06';
// A longer announced length ends the connection before its text is waited for.
const quint32 maxMessageSize = 1 << 20;

QString instanceBasePath(const QString &id)
{
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeDir.isEmpty() && QFileInfo(runtimeDir).isDir())
        return runtimeDir + QLatin1Char('/') + id + QLatin1String("-instance");
    // The temporary folder is shared by every user: the user id keeps the names apart.
    return QDir::tempPath() + QLatin1Char('/') + id + QLatin1Char('-') + QString::number(::getuid())
            + QLatin1String("-instance");
}

QByteArray frame(const QString &message)
{
    // The length counts UTF-8 bytes, not characters: "aé" is sent as 00 00 00 03 61 C3 A9.
    const QByteArray text = message.toUtf8();
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    stream << quint32(text.size());
    return data + text;
}

} // namespace

SingleApplication::SingleApplication(const QString &id, int &argc, char **argv)
    : QApplication(argc, argv)
    , m_id(id)
    , m_basePath(instanceBasePath(id))
    , m_lock(m_basePath + QLatin1String(".lock"))
{
    // Age says nothing about a lock held for a whole session; a dead holder is what makes it stale.
    m_lock.setStaleLockTime(0);
    // Does not wait. Only a lock held by another process sets m_running; after any other error
    // this process runs on without listening.
    if (m_lock.tryLock(0))
        listen();
    else
        m_running = m_lock.error() == QLockFile::LockFailedError;
}

SingleApplication::~SingleApplication()
{
    // Runs before m_lock is destroyed, so the socket is closed before another process can get the
    // lock.
    if (m_server)
        m_server->close();
}

QString SingleApplication::id() const
{
    return m_id;
}

bool SingleApplication::isRunning() const
{
    return m_running;
}

bool SingleApplication::becomePrimary(int timeout)
{
    // A timeout of 0 still gives one try, and a process that is already primary returns true at
    // once.
    const QDeadlineTimer deadline(timeout);
    while (m_running) {
        if (m_lock.tryLock(0)) {
            m_running = false;
            listen();
        } else if (m_lock.error() != QLockFile::LockFailedError || deadline.hasExpired()) {
            break;
        } else {
            QThread::msleep(100);
        }
    }
    return !m_running;
}

bool SingleApplication::sendMessage(const QString &message, int timeout)
{
    if (!m_running)
        return false;
    // Started before connecting, so that connecting and waiting for the answer share one timeout.
    const QDeadlineTimer deadline(timeout);
    QLocalSocket socket;
    if (!connectToPrimary(socket, timeout))
        return false;
    socket.write(frame(message));
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    return socket.read(1).at(0) == acknowledgement;
}

void SingleApplication::setActivationWindow(QWidget *window)
{
    m_window = window;
}

QWidget *SingleApplication::activationWindow() const
{
    return m_window;
}

void SingleApplication::activateWindow()
{
    if (!m_window)
        return;
    // Clears just the minimized flag, so a maximized window comes back maximized.
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void SingleApplication::listen()
{
    const QString socketPath = m_basePath + QLatin1String(".socket");
    m_server = new QLocalServer(this);
    // Takes effect only when set before listen.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket left here belongs to a primary that crashed.
    QLocalServer::removeServer(socketPath);
    if (!m_server->listen(socketPath))
        qWarning("Single instance: cannot listen on %s: %s",
                 qPrintable(socketPath),
                 qPrintable(m_server->errorString()));
    connect(m_server, &QLocalServer::newConnection, this, &SingleApplication::acceptConnections);
}

void SingleApplication::acceptConnections()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readMessage(socket); });
    }
}

void SingleApplication::readMessage(QLocalSocket *socket)
{
    quint32 size = 0;
    if (socket->bytesAvailable() < qint64(sizeof size))
        return;
    // Peeking leaves the length in the buffer, so a call that finds the text incomplete can return
    // and the next one starts over. With a length of 3, nothing is consumed until 7 bytes are
    // there.
    QDataStream(socket->peek(sizeof size)) >> size;
    if (size > maxMessageSize) {
        qWarning("Single instance: message of %u bytes refused", size);
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < qint64(sizeof size + size))
        return;
    socket->skip(sizeof size);
    const QString message = QString::fromUtf8(socket->read(size));
    // Acknowledge before the receivers run: they may take long, and the sender waits.
    socket->write(&acknowledgement, 1);
    socket->flush();
    // The socket deletes itself after disconnecting, so the text was copied out before and the
    // socket is not used again.
    socket->disconnectFromServer();
    emit messageReceived(message);
}

bool SingleApplication::connectToPrimary(QLocalSocket &socket, int timeout) const
{
    // A missing socket file has no matching owner id, so it is retried every 50 ms like one that
    // refuses the connection.
    const QString socketPath = m_basePath + QLatin1String(".socket");
    const QDeadlineTimer deadline(timeout);
    // The primary may hold the lock but not listen yet; in a shared temporary folder only a
    // socket of our own user is trusted with the message.
    forever {
        if (QFileInfo(socketPath).ownerId() == ::getuid()) {
            socket.connectToServer(socketPath);
            if (socket.waitForConnected(int(deadline.remainingTime())))
                return true;
        }
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
}
