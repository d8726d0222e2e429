#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>

#include "account.h"

class QTcpServer;
class QTcpSocket;

// The fake service web host: a small HTTP/1.1 responder. POST "/login.html" with the fields
// "login" and "encpass" answers a session id for a known account and an HTML page otherwise;
// every other request gets a 404 page.
class WebHost : public QObject
{
    Q_OBJECT

public:
    WebHost(const QList<Account> &accounts, bool silent, QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const;
    // Holds each web-session login's answer back this long.
    void setLoginDelay(int ms) { m_loginDelayMs = ms; }

    // The session id handed out for an account.
    static QByteArray sessionId(const Account &account);
    // The scramble's inverse, as the service undoes it.
    static QByteArray unscramble(const QByteArray &data);

private:
    void readRequest(QTcpSocket *socket);
    QByteArray answerLogin(const QByteArray &body) const;
    static QHash<QByteArray, QString> formFields(const QByteArray &body);
    static void respond(QTcpSocket *socket, int code, const QByteArray &body);

    const QList<Account> &m_accounts;
    bool m_silent;
    int m_loginDelayMs = 0;
    QTcpServer *m_server;
};
