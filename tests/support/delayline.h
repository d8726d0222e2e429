#pragma once

#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>

#include "bytetrace.h"

// A link with a round trip of its own: two network namespaces of this process, each with a TUN
// device, joined by a relay thread that holds every packet for half the round trip. The client
// side has ClientAddress, the server side ServerAddress; nothing else is reachable from either.
// Needs root and /dev/net/tun; the namespaces go away with the object.
class DelayLine
{
public:
    static constexpr const char *ClientAddress = "10.77.0.1";
    static constexpr const char *ServerAddress = "10.77.0.2";

    DelayLine() = default;
    ~DelayLine();
    DelayLine(const DelayLine &) = delete;
    DelayLine &operator=(const DelayLine &) = delete;

    // Empty when the link stands, otherwise why it could not be built.
    QString open(int roundTripMs, int mtu);

    // Runs `make` with the calling thread in one side's namespace, so that the sockets it
    // creates live there; the thread returns to its own namespace afterwards.
    bool inClient(const std::function<void()> &make);
    bool inServer(const std::function<void()> &make);

    // The IP bytes the relay delivered to each side, by the monotonic clock's milliseconds
    // (those of QElapsedTimer::msecsSinceReference).
    ByteTrace carriedToClient() const;
    ByteTrace carriedToServer() const;

    // The largest TCP receive buffer the client's namespace allows.
    qint64 maxReceiveBuffer() const { return m_maxReceiveBuffer; }

private:
    struct Side
    {
        int ns = -1;
        int tun = -1;
    };
    static QString makeSide(Side &side, const char *address, int mtu);
    bool inSide(int ns, const std::function<void()> &make);
    void relay();
    void close();

    int m_home = -1;
    Side m_client;
    Side m_server;
    qint64 m_halfUs = 0;
    qint64 m_maxReceiveBuffer = 0;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable QMutex m_mutex;
    ByteTrace m_toClient;
    ByteTrace m_toServer;
};
