#pragma once

#include <functional>

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QTcpSocket>
#include <QUuid>

#include "core/constants.h"
#include "core/kavrohostpacket.h"
#include "core/pendingrequest.h"

// The one connection to the login host: port fall-back, reconnection, the queue of requests
// that wait for a connection, replies paired with requests by id, keep-alives and the host's
// own messages.
class KavroHostClient : public QObject
{
    Q_OBJECT

public:
    enum State { Connecting = 1, Connected = 2, Error = 3, Disconnected = 4 };
    enum LoginStatus {
        UnknownError = 0,
        LoggedIn = 1,
        ConnectionError = 2,
        EmptyFields = 3,
        UserNotFound = 4,
        WrongPassword = 5,
        Maintenance = 6,
        TooManySessions = 7
    };
    Q_ENUM(LoginStatus)

    static KavroHostClient *instance();

    // Only instance() makes the program's client; a test may run its own.
    explicit KavroHostClient(QObject *parent = nullptr);
    ~KavroHostClient() override;

    void RemoveRequests(void *parent);
    // Also takes parent's requests out of the queue, so that they are never sent.
    void dropRequests(void *parent);
    QAbstractSocket::SocketError socketError() const;
    QString socketErrorString() const;
    State state() const { return m_state; }
    // Runs after a reconnection: the session's silent login. What it requests goes out behind
    // the queue.
    void setReloginHook(std::function<void()> hook);
    // How long the port-80 tunnel's answer may take in all; tests shorten it.
    void setTunnelDeadline(int ms) { m_tunnelDeadlineMs = ms; }
    // The ports tried, in order, for the current "Connection/LSPort".
    static QList<quint16> portList();

public slots:
    void Request(void *Parent, KavroHostPacket req, CallbackFunc f);
    void Request(void *Parent, KavroHostPacket req);

signals:
    void forceLogout();
    void error();

private slots:
    void Connect();
    void handleConnected();
    void handleDisconnected();
    void handleError(QAbstractSocket::SocketError socketError);
    void readyRead();

private:
    void connectToCurrentPort();
    void portFailed();
    bool runTunnelPreamble();
    void sendQueue();
    void requeueUnanswered();
    bool answerKeepAlive();
    bool handleSystemMessage(KavroHostPacket &packet);
    void deliverReply(KavroHostPacket &packet);

    State m_state = State(0);
    QList<quint16> m_ports;
    QTcpSocket m_socket;
    bool m_reloginNeeded = false;
    bool m_wasConnected = false;
    QMutex m_mutex;
    QList<PendingRequest> m_queued;
    QHash<QUuid, PendingRequest> m_pending;
    QList<QUuid> m_sendOrder;
    std::function<void()> m_reloginHook;
    bool m_inPreamble = false;
    int m_tunnelDeadlineMs = Wire::TunnelWaitMs;
};
