/*
 * Reads text commands from stdin and turns them into actions on the login host. The notifier calls
 * readLine() from the event loop, which gathers bytes until a line is complete and passes its
 * words to run(). There a built-in command acts on the host or its connections, and other names
 * are looked up among those given to addCommand(). The host is held by reference and must outlive
 * the channel.
 */
#include "controlchannel.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDataStream>

#include "core/constants.h"
#include "eventlog.h"
#include "hostconnection.h"
#include "loginhost.h"

ControlChannel::ControlChannel(LoginHost &host, QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_notifier(STDIN_FILENO, QSocketNotifier::Read)
{
    connect(&m_notifier, &QSocketNotifier::activated, this, &ControlChannel::readLine);
}

// A second command of the same name replaces the first. One named like a built-in command is never
// reached, since run() tries those before this table.
void ControlChannel::addCommand(const QString &name, Command command)
{
    m_commands.insert(name, std::move(command));
}

void ControlChannel::readLine()
{
    // One read may bring part of a line or several lines, so the rest waits in m_buffer for the
    // next call.
    char chunk[4096];
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n <= 0) {
        // The driver went away: nobody is left to stop us.
        m_notifier.setEnabled(false);
        // The notifier is off by now: a closed stdin stays readable and would fire again and again
        // until the loop ends.
        QCoreApplication::quit();
        return;
    }
    m_buffer.append(chunk, int(n));
    int end;
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_buffer.left(end)).trimmed();
        m_buffer.remove(0, end + 1);
        // The line is trimmed and not empty, so run() gets at least one word and may call first().
        if (!line.isEmpty())
            run(line.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    }
}

void ControlChannel::run(const QStringList &words)
{
    const QString &command = words.first();
    // Four big-endian bytes that announce a length, with no payload behind them.
    const auto lengthOnly = [](quint32 length) {
        QByteArray bytes;
        QDataStream(&bytes, QIODevice::WriteOnly) << length;
        return bytes;
    };
    if (command == QLatin1String("sysmsg")) {
        m_host.broadcastSystemMessage(quint8(words.value(1).toUInt()), words.value(2).toLongLong());
    } else if (command == QLatin1String("keepalive")) {
        m_host.broadcastKeepAlive();
    } else if (command == QLatin1String("garbage")) {
        m_host.broadcastRaw(HostConnection::frame(QByteArray(45, '\xff')));
    } else if (command == QLatin1String("oversized")) {
        m_host.broadcastRaw(lengthOnly(Wire::MaxFrameLength + 1) + QByteArray(64, 'x'));
    } else if (command == QLatin1String("nullframe")) {
        m_host.broadcastRaw(lengthOnly(Wire::NullFrameLength));
    } else if (command == QLatin1String("hold")) {
        for (HostConnection *c : m_host.connections())
            c->hold();
    } else if (command.startsWith(QLatin1String("release"))) {
        // Any word that starts with "release" gets here, but only the exact "release-reversed"
        // turns the order round.
        for (HostConnection *c : m_host.connections())
            c->release(command == QLatin1String("release-reversed"));
    } else if (command == QLatin1String("drop")) {
        for (HostConnection *c : m_host.connections())
            c->close();
    } else if (command == QLatin1String("quit")) {
        QCoreApplication::quit();
        return;
    } else if (m_commands.contains(command)) {
        m_commands.value(command)(words.mid(1));
    } else {
        EventLog::print(QStringLiteral("unknown-command ") + command);
        return;
    }
    // Printed once the action has returned, so a test can wait for it before its next step. "quit"
    // and unknown commands return earlier and print no such line.
    EventLog::print(QStringLiteral("done ") + command);
}
