#pragma once

#include <functional>

#include <QHash>
#include <QObject>
#include <QSocketNotifier>
#include <QStringList>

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
// and those added by the parts of the service that own what they change.
class ControlChannel : public QObject
{
    Q_OBJECT

public:
    // Gets the words of its line after the command's name.
    using Command = std::function<void(const QStringList &)>;

    explicit ControlChannel(LoginHost &host, QObject *parent = nullptr);
    void addCommand(const QString &name, Command command);

private:
    void readLine();
    void run(const QStringList &words);

    LoginHost &m_host;
    QSocketNotifier m_notifier;
    QByteArray m_buffer;
    QHash<QString, Command> m_commands;
};
