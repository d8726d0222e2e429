#pragma once

#include <functional>

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>

#include "account.h"

class QTcpServer;
class QTcpSocket;

// The fake service web host: a small HTTP/1.1 responder. Requests go to the route registered for
// their method and path; POST "/login.html" with the fields "login" and "encpass" answers a
// session id for a known account and an HTML page otherwise; a request with no route gets a 404
// page.
class WebHost : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultMaxRequestSize = 64 * 1024;

    struct Request
    {
        QByteArray method;
        QByteArray target; // as sent, with its query
        QByteArray path;
        QByteArray query;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    // How an answer reaches the client, for the faults tests ask for.
    enum Delivery {
        Whole,
        CutShort, // half the body, then the connection closes
        Stalled, // half the body, then nothing, the connection left open
        Slow, // SlowChunk bytes every SlowIntervalMs
        Dropped, // nothing: the connection closes without an answer
        Unanswered, // nothing, the connection left open
    };
    static constexpr int SlowChunk = 1024;
    static constexpr int SlowIntervalMs = 50;

    struct Reply
    {
        int code = 200;
        QByteArray body;
        QByteArray contentType = "text/html";
        QList<QPair<QByteArray, QByteArray>> headers;
        int delayMs = 0;
        Delivery delivery = Whole;
    };

    using Route = std::function<Reply(const Request &)>;

    WebHost(const QList<Account> &accounts, bool silent, QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const;
    // Holds each web-session login's answer back this long.
    void setLoginDelay(int ms) { m_loginDelayMs = ms; }
    // Answers METHOD PATH (the target without its query) through the route; a later route for
    // the same pair replaces the earlier one. Larger requests are cut off.
    void addRoute(const QByteArray &method,
                  const QByteArray &path,
                  Route route,
                  int maxRequestSize = DefaultMaxRequestSize);

    // The session id handed out for an account.
    static QByteArray sessionId(const Account &account);
    // The scramble's inverse, as the service undoes it.
    static QByteArray unscramble(const QByteArray &data);
    // Form decoding as browsers' servers do it.
    static QHash<QByteArray, QString> formFields(const QByteArray &body);

private:
    struct Entry
    {
        Route route;
        int maxRequestSize;
    };

    void readRequest(QTcpSocket *socket);
    const Entry *routeFor(const QByteArray &method, const QByteArray &path) const;
    Reply answerLogin(const Request &request) const;
    static bool parseHead(const QByteArray &head, Request *request);
    static void deliver(QTcpSocket *socket, const Reply &reply);
    static void sendSlowly(QTcpSocket *socket, const QByteArray &rest);
    static QByteArray statusLine(int code);

    const QList<Account> &m_accounts;
    bool m_silent;
    int m_loginDelayMs = 0;
    QHash<QByteArray, Entry> m_routes; // "METHOD PATH"
    QTcpServer *m_server;
};
