#include "delayline.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <vector>

#include <QFile>
#include <QMutexLocker>

namespace {
constexpr const char *DeviceName = "kavro0";
// Enough queue on each device for a round trip of small segments at the highest rate.
constexpr int QueueLength = 20000;
// Trace samples at most this often, so a long run of small packets stays small.
constexpr qint64 SampleUs = 2000;

qint64 nowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

QString failure(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(strerror(errno)));
}

int currentNamespace()
{
    return ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
}

ifreq request(int mtu = 0)
{
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, DeviceName, IFNAMSIZ - 1);
    ifr.ifr_mtu = mtu;
    return ifr;
}

bool setAddress(int s, unsigned long which, const char *address)
{
    ifreq ifr = request();
    auto *in = reinterpret_cast<sockaddr_in *>(&ifr.ifr_addr);
    in->sin_family = AF_INET;
    inet_pton(AF_INET, address, &in->sin_addr);
    return ::ioctl(s, which, &ifr) == 0;
}

// Addresses, MTU, queue and state of the device, through the ioctls iproute2 itself started from.
QString configure(const char *address, int mtu)
{
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return failure("socket");
    ifreq ifr = request(mtu);
    bool ok = ::ioctl(s, SIOCSIFMTU, &ifr) == 0;
    ifr = request();
    ifr.ifr_qlen = QueueLength;
    ok = ok && ::ioctl(s, SIOCSIFTXQLEN, &ifr) == 0;
    ok = ok && setAddress(s, SIOCSIFADDR, address)
            && setAddress(s, SIOCSIFNETMASK, "255.255.255.0");
    ifr = request();
    ok = ok && ::ioctl(s, SIOCGIFFLAGS, &ifr) == 0;
    ifr.ifr_flags |= IFF_UP | IFF_RUNNING;
    ok = ok && ::ioctl(s, SIOCSIFFLAGS, &ifr) == 0;
    const QString why = ok ? QString() : failure("configuring the device");
    ::close(s);
    return why;
}

struct Held
{
    qint64 dueUs;
    std::vector<char> packet;
};

// One direction of the relay: what it holds and what it has delivered.
struct Lane
{
    int from;
    int to;
    std::deque<Held> held;
    qint64 delivered = 0;
    qint64 sampledUs = 0;
    ByteTrace *trace;
};

void take(Lane &lane, qint64 halfUs)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(lane.from, buffer, sizeof buffer);
        if (n <= 0)
            return;
        lane.held.push_back({nowUs() + halfUs, std::vector<char>(buffer, buffer + n)});
    }
}

void deliver(Lane &lane, QMutex &mutex)
{
    const qint64 now = nowUs();
    while (!lane.held.empty() && lane.held.front().dueUs <= now) {
        const std::vector<char> &packet = lane.held.front().packet;
        if (::write(lane.to, packet.data(), packet.size()) > 0)
            lane.delivered += qint64(packet.size());
        lane.held.pop_front();
    }
    if (now - lane.sampledUs >= SampleUs) {
        lane.sampledUs = now;
        QMutexLocker locker(&mutex);
        lane.trace->add(now / 1000, lane.delivered);
    }
}
} // namespace

DelayLine::~DelayLine()
{
    close();
}

QString DelayLine::open(int roundTripMs, int mtu)
{
    if (!QFile::exists(QStringLiteral("/dev/net/tun")))
        return QStringLiteral("/dev/net/tun is missing");
    m_halfUs = qint64(roundTripMs) * 500;
    m_home = currentNamespace();
    if (m_home < 0)
        return failure("reading the namespace");
    QString why = makeSide(m_client, ClientAddress, mtu);
    if (why.isEmpty()) {
        const QByteArray rmem = [] {
            QFile file(QStringLiteral("/proc/sys/net/ipv4/tcp_rmem"));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        m_maxReceiveBuffer = rmem.simplified().split(' ').value(2).toLongLong();
        why = makeSide(m_server, ServerAddress, mtu);
    }
    // The kernel's default ceiling on a send buffer keeps one stream near 2 MB in flight, which
    // on a long link would measure the server, not the client: the server's side sends as far
    // as the client's receive buffer may take. Its receive buffer starts as large as it may
    // grow, so that an upload's start is not held to the window a buffer growing round trip by
    // round trip offers, which the client's congestion control would take for the link.
    if (why.isEmpty()) {
        const QByteArray max = QByteArray::number(m_maxReceiveBuffer);
        QFile wmem(QStringLiteral("/proc/sys/net/ipv4/tcp_wmem"));
        if (wmem.open(QIODevice::WriteOnly))
            wmem.write("4096 16384 " + max);
        QFile rmem(QStringLiteral("/proc/sys/net/ipv4/tcp_rmem"));
        if (rmem.open(QIODevice::WriteOnly))
            rmem.write("4096 " + max + ' ' + max);
    }
    ::setns(m_home, CLONE_NEWNET);
    if (why.isEmpty() && ::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        why = failure("pipe");
    if (!why.isEmpty()) {
        close();
        return why;
    }
    m_thread = std::thread([this] { relay(); });
    return QString();
}

// Leaves the calling thread in the new namespace; open() takes it home.
QString DelayLine::makeSide(Side &side, const char *address, int mtu)
{
    if (::unshare(CLONE_NEWNET) != 0)
        return failure("a network namespace of our own (root needed)");
    side.ns = currentNamespace();
    side.tun = ::open("/dev/net/tun", O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (side.ns < 0 || side.tun < 0)
        return failure("opening /dev/net/tun");
    ifreq ifr = request();
    ifr.ifr_flags = IFF_TUN | IFF_NO_PI;
    if (::ioctl(side.tun, TUNSETIFF, &ifr) != 0)
        return failure("creating the TUN device");
    return configure(address, mtu);
}

bool DelayLine::inClient(const std::function<void()> &make)
{
    return inSide(m_client.ns, make);
}

bool DelayLine::inServer(const std::function<void()> &make)
{
    return inSide(m_server.ns, make);
}

bool DelayLine::inSide(int ns, const std::function<void()> &make)
{
    if (ns < 0 || ::setns(ns, CLONE_NEWNET) != 0)
        return false;
    make();
    return ::setns(m_home, CLONE_NEWNET) == 0;
}

ByteTrace DelayLine::carriedToClient() const
{
    QMutexLocker locker(&m_mutex);
    return m_toClient;
}

ByteTrace DelayLine::carriedToServer() const
{
    QMutexLocker locker(&m_mutex);
    return m_toServer;
}

void DelayLine::relay()
{
    Lane toServer{m_client.tun, m_server.tun, {}, 0, 0, &m_toServer};
    Lane toClient{m_server.tun, m_client.tun, {}, 0, 0, &m_toClient};
    while (!m_stop.load()) {
        qint64 waitUs = 50000;
        for (const Lane *lane : {&toServer, &toClient}) {
            if (!lane->held.empty())
                waitUs = qMin(waitUs, qMax<qint64>(0, lane->held.front().dueUs - nowUs()));
        }
        pollfd fds[3]
                = {{m_client.tun, POLLIN, 0}, {m_server.tun, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        const timespec timeout{time_t(waitUs / 1000000), long(waitUs % 1000000) * 1000};
        ::ppoll(fds, 3, &timeout, nullptr);
        take(toServer, m_halfUs);
        take(toClient, m_halfUs);
        deliver(toServer, m_mutex);
        deliver(toClient, m_mutex);
    }
}

void DelayLine::close()
{
    if (m_thread.joinable()) {
        m_stop = true;
        const char byte = 0;
        [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &byte, 1);
        m_thread.join();
    }
    for (int *fd : {&m_client.tun,
                    &m_server.tun,
                    &m_client.ns,
                    &m_server.ns,
                    &m_home,
                    &m_wake[0],
                    &m_wake[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}
