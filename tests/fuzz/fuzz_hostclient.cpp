#include <algorithm>
#include <cstdlib>

#include <sys/ioctl.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUuid>

#include "core/constants.h"
#include "core/kavrohostclient.h"
#include "core/kavrohostpacket.h"
#include "core/messagewrapping.h"
#include "core/settingskeys.h"
#include "core/tools.h"
#include "fuzzframe.h"

// The login host's stream after the login, as the client reads it from a connection of its own
// on loopback. The input is a list of operations, each a byte whose low three bits say what it
// appends to the stream:
//   0 a keep-alive frame;
//   1 a system message: the type 192 + (byte >> 3) % 4, then the next count byte's bytes;
//   2 a reply to awaited request (byte >> 3) % 3 (2: one nobody awaits): the next count byte's
//     bytes after the id;
//   3 the next count byte's bytes as they are (lengths and payloads of any kind);
//   4 a frame whose payload is the next count byte's bytes, not wrapped;
//   5 a write boundary the next byte's bytes before the end, inside a frame or between two;
//   6 a new awaited request of parent (byte >> 3) % 2 in place of that slot's last one;
//   7 the requests of parent (byte >> 3) % 2 removed.
// The stream goes out in writes at the boundaries, each read by the client before the next.
namespace {

constexpr int Parents = 2;

struct Input
{
    const uint8_t *data;
    size_t size;
    size_t at = 0;

    bool atEnd() const { return at >= size; }
    quint8 byte() { return at < size ? data[at++] : 0; }
    QByteArray bytes()
    {
        const size_t wanted = byte();
        const size_t count = qMin(wanted, size - qMin(at, size));
        const QByteArray taken(reinterpret_cast<const char *>(data + at), int(count));
        at += count;
        return taken;
    }
};

int unread(const QTcpSocket *socket)
{
    int count = 0;
    const qintptr descriptor = socket->socketDescriptor();
    if (descriptor < 0 || ::ioctl(int(descriptor), FIONREAD, &count) != 0)
        return 0;
    return count;
}

QByteArray uuidBytes(const QUuid &id)
{
    return id.toRfc4122();
}

// The fields a download slot's reply carries, read as the transfer manager reads them.
void readSlotReply(KavroHostPacket &reply)
{
    quint8 unused = 0;
    bool startNow = false;
    qint32 waitSeconds = 0;
    reply >> unused >> startNow >> waitSeconds;
    Q_UNUSED(reply.readPastEnd())
}

class Link
{
public:
    Link()
    {
        if (!m_server.listen(QHostAddress::LocalHost))
            std::abort();
        QSettings *settings = Tools::instance()->settings();
        settings->setValue(Key::ConnectionLoginHost, QStringLiteral("127.0.0.1"));
        settings->setValue(Key::ConnectionLSPort, m_server.serverPort());
        m_client = new KavroHostClient;
        m_clientSocket = m_client->findChild<QTcpSocket *>();
    }

    // A fresh connection for every input that left a frame half read.
    void connect()
    {
        const QDeadlineTimer deadline(5000);
        while (!m_peer || m_client->state() != KavroHostClient::Connected) {
            if (deadline.hasExpired())
                std::abort();
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
            if (m_server.hasPendingConnections()) {
                delete m_peer;
                m_peer = m_server.nextPendingConnection();
            }
        }
    }

    void request(int parent)
    {
        KavroHostPacket packet(HostCommand::RequestDownloadSlot);
        m_awaited[parent] = packet.id();
        m_client->Request(&m_awaited[parent], packet, &readSlotReply);
    }

    void removeRequests(int parent) { m_client->RemoveRequests(&m_awaited[parent]); }
    QUuid awaited(int parent) const { return m_awaited[parent]; }

    void write(const QByteArray &bytes)
    {
        if (bytes.isEmpty() || !m_peer || m_peer->state() != QAbstractSocket::ConnectedState)
            return;
        m_peer->write(bytes);
        m_peer->flush();
        // On loopback the bytes sit in the client's kernel buffer once written. The client's
        // own socket is never waited on: a wait that times out reports an error to the client.
        const QDeadlineTimer deadline(5000);
        while (unread(m_clientSocket) > 0 && !deadline.hasExpired())
            QCoreApplication::processEvents();
        m_peer->readAll();
    }

    void endInput()
    {
        for (int parent = 0; parent < Parents; ++parent)
            removeRequests(parent);
        if (m_clientSocket->bytesAvailable() > 0 && m_peer) {
            m_peer->abort();
            delete m_peer;
            m_peer = nullptr;
        }
    }

private:
    QTcpServer m_server;
    QTcpSocket *m_peer = nullptr;
    KavroHostClient *m_client = nullptr;
    QTcpSocket *m_clientSocket = nullptr;
    QUuid m_awaited[Parents];
};

// Never destroyed, as the application it needs: their teardown at exit would reach statics that
// are gone.
Link &link()
{
    static Link *link = [] {
        static QTemporaryDir home;
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            qputenv(name, home.path().toLocal8Bit());
        static int argc = 1;
        static char name[] = "fuzz";
        static char *argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
        return new Link;
    }();
    return *link;
}

QByteArray keepAlive()
{
    return streamFrame(QByteArray(Wire::KeepAlivePayload));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Link &host = link();
    host.connect();
    for (int parent = 0; parent < Parents; ++parent)
        host.request(parent);
    Input input{data, size};
    QByteArray stream;
    QList<int> boundaries;
    while (!input.atEnd()) {
        const quint8 op = input.byte();
        const int choice = op >> 3;
        switch (op & 7) {
        case 0:
            stream += keepAlive();
            break;
        case 1:
            stream += streamFrame(
                    wrapMessage(uuidBytes(QUuid()) + char(192 + choice % 4) + input.bytes()));
            break;
        case 2: {
            const QUuid id = choice % 3 < Parents ? host.awaited(choice % 3) : QUuid::createUuid();
            stream += streamFrame(wrapMessage(uuidBytes(id) + input.bytes()));
            break;
        }
        case 3:
            stream += input.bytes();
            break;
        case 4:
            stream += streamFrame(input.bytes());
            break;
        case 5:
            boundaries.append(qMax(0, stream.size() - input.byte()));
            break;
        case 6:
            host.request(choice % Parents);
            break;
        default:
            host.removeRequests(choice % Parents);
            break;
        }
    }
    boundaries.append(stream.size());
    std::sort(boundaries.begin(), boundaries.end());
    int written = 0;
    for (int boundary : boundaries) {
        host.write(stream.mid(written, boundary - written));
        written = boundary;
    }
    host.endInput();
    return 0;
}
