#pragma once

#include <QString>
#include <QTcpSocket>

// A port on a loopback address that takes no connection: it listens with a backlog of one,
// already filled, so the system drops every further connection request unanswered and a
// connect to it hangs until the caller gives up.
class SilentPort
{
public:
    explicit SilentPort(const QString &host);
    ~SilentPort();
    SilentPort(const SilentPort &) = delete;
    SilentPort &operator=(const SilentPort &) = delete;

    // 0 when the port could not be set up.
    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    quint16 m_port = 0;
    QTcpSocket m_filler;
};
