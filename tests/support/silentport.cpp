/*
 * Opens a listening socket directly and fills its queue with a connection of its own that is never
 * accepted. The port is published only once that connection stands, so a failure at any step
 * leaves it 0.
 */
#include "silentport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

SilentPort::SilentPort(const QString &host)
{
    // The port stays zero, so bind picks a free one and getsockname reads it back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (inet_pton(AF_INET, host.toLatin1().constData(), &address.sin_addr) != 1)
        return;
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    socklen_t length = sizeof address;
    // QTcpServer offers no backlog of its own choosing in Qt 5.
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0
        || ::listen(m_listener, 0) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return;
    // Linux queues one connection more than the backlog, so with 0 this one takes the only place.
    m_filler.connectToHost(host, ntohs(address.sin_port));
    if (m_filler.waitForConnected(5000))
        m_port = ntohs(address.sin_port);
}

SilentPort::~SilentPort()
{
    m_filler.abort();
    if (m_listener >= 0)
        ::close(m_listener);
}
