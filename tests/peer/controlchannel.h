#pragma once

#include <QObject>
#include <QSocketNotifier>

class LoginHost;

// Commands on stdin, one per line, that make the host act on its own:
//   sysmsg TYPE [VALUE]   a system message to every client
//   keepalive             a keep-alive to every client
//   garbage               a frame that does not unwrap
//   oversized             the length of a frame above the size cap
//   nullframe             a length of all ones (an empty frame)
//   hold / release / release-reversed   keep writes back, then send them in one write
//   drop                  close every connection
//   quit
class ControlChannel : public QObject
{
    Q_OBJECT

public:
    explicit ControlChannel(LoginHost &host, QObject *parent = nullptr);

private:
    void readLine();
    void run(const QStringList &words);

    LoginHost &m_host;
    QSocketNotifier m_notifier;
    QByteArray m_buffer;
};
