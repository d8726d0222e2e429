#pragma once

#include <functional>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>

#include "hostrequest.h"
#include "peeroptions.h"

class QTcpSocket;

// One client connection of the fake login host: its own framing in both directions, the
// optional tunnel preamble, and the faults of the options on the way out.
class HostConnection : public QObject
{
    Q_OBJECT

public:
    using RequestHandler = std::function<void(HostConnection &, HostRequest &)>;

    HostConnection(QTcpSocket *socket,
                   const PeerOptions &options,
                   bool tunnel,
                   bool dropEnabled,
                   QObject *parent = nullptr);

    void setRequestHandler(RequestHandler handler) { m_handler = std::move(handler); }
    quint16 localPort() const;
    // A reply: wrapped and framed, with the configured delay and garbage.
    void sendReply(const QByteArray &plain);
    // Any bytes as one write (a frame built by the caller, or something broken on purpose).
    void sendRaw(const QByteArray &bytes);
    // While held, writes are kept back; a release sends them in one write.
    void hold();
    void release(bool reversed);
    void close();

    static QByteArray frame(const QByteArray &payload);

signals:
    void closed(HostConnection *connection);

private:
    void readIncoming();
    bool readPreamble();
    void readFrames();
    void handlePayload(const QByteArray &payload);
    void ready(const QByteArray &prefix = QByteArray());
    void trickle();
    void write(const QByteArray &bytes);
    void pump();

    QTcpSocket *m_socket;
    const PeerOptions &m_options;
    RequestHandler m_handler;
    QByteArray m_in;
    QByteArray m_out;
    QList<QByteArray> m_held;
    bool m_holding = false;
    bool m_awaitingPreamble;
    qint64 m_dropAfter;
    qint64 m_written = 0;
    QTimer m_pump;
};
