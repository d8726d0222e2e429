/*
 * Serves HTTP requests from a table of routes. readRequest() gathers a socket's bytes until head
 * and body are complete, logs the request, runs its route and hands the Reply to deliver() through
 * a timer, even with no delay. Sockets delete themselves on disconnect, so code that waits holds
 * them through QPointer. The login page is a route like the others, set in the constructor;
 * addRoute() may add more or replace it.
 */
#include "webhost.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include "core/constants.h"
#include "eventlog.h"

// The accounts are held by reference, so the caller's list must outlive the host.
WebHost::WebHost(const QList<Account> &accounts, bool silent, QObject *parent)
    : QObject(parent)
    , m_accounts(accounts)
    , m_silent(silent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is drained.
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        }
    });
    addRoute(
            "POST", "/login.html", [this](const Request &request) { return answerLogin(request); });
}

bool WebHost::listen(const QHostAddress &address, quint16 port)
{
    if (m_server->listen(address, port))
        return true;
    EventLog::print(QStringLiteral("error cannot listen for the web host"));
    return false;
}

quint16 WebHost::port() const
{
    return m_server->serverPort();
}

void WebHost::addRoute(const QByteArray &method,
                       const QByteArray &path,
                       Route route,
                       int maxRequestSize)
{
    m_routes.insert(method + ' ' + path, Entry{std::move(route), maxRequestSize});
}

const WebHost::Entry *WebHost::routeFor(const QByteArray &method, const QByteArray &path) const
{
    // The pointer leads into m_routes and holds only until the next addRoute().
    const auto found = m_routes.constFind(method + ' ' + path);
    return found == m_routes.constEnd() ? nullptr : &found.value();
}

QByteArray WebHost::sessionId(const Account &account)
{
    // Sixteen hex digits cover the first eight bytes of the login: user 7 named ann gets
    // "guid-7-616e6e". The same account gets the same id at each login.
    return "guid-" + QByteArray::number(account.userId) + "-"
            + account.login.toUtf8().toHex().left(16);
}

void WebHost::readRequest(QTcpSocket *socket)
{
    // A request can arrive in pieces; what came so far is kept as a property of its socket.
    const QByteArray data = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", data);
    const int headEnd = data.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        if (data.size() > DefaultMaxRequestSize)
            socket->abort();
        return;
    }
    Request request;
    if (!parseHead(data.left(headEnd), &request)) {
        socket->abort();
        return;
    }
    const Entry *entry = routeFor(request.method, request.path);
    // A missing or unreadable length counts as 0, so the request ends with its head.
    const qint64 length = request.headers.value("content-length").toLongLong();
    // The cap covers head, blank line and body together: 96 + 4 + 900 fits a cap of 1000, one byte
    // more aborts.
    const int cap = entry ? entry->maxRequestSize : DefaultMaxRequestSize;
    if (length < 0 || headEnd + 4 + length > cap) {
        socket->abort();
        return;
    }
    if (data.size() < headEnd + 4 + length)
        return;
    request.body = data.mid(headEnd + 4, int(length));
    // Cleared so that later bytes do not bring this request up again; any that came after its body
    // are dropped.
    socket->setProperty("request", QByteArray());
    const QByteArray cookie = request.headers.value("cookie");
    EventLog::print(
            QStringLiteral("web %1 %2")
                    .arg(QString::fromLatin1(request.method), QString::fromLatin1(request.target))
            + (cookie.isEmpty() ? QString()
                                : QStringLiteral(" cookie ") + QString::fromLatin1(cookie)));
    // A silent host logs the request but runs no route, so a login is not even checked.
    if (m_silent)
        return;
    Reply reply;
    if (entry)
        reply = entry->route(request);
    else {
        reply.code = 404;
        reply.body = "<html><body>Not found</body></html>";
    }
    // The client may go away during the delay, and the socket with it. The route has already run,
    // so its log lines come before the wait.
    const QPointer<QTcpSocket> guard(socket);
    QTimer::singleShot(reply.delayMs, this, [guard, reply] {
        if (guard)
            deliver(guard, reply);
    });
}

bool WebHost::parseHead(const QByteArray &head, Request *request)
{
    const QList<QByteArray> lines = head.split('\n');
    // For "GET /a?x=1 HTTP/1.1" the path is "/a" and the query "x=1"; the version is not looked
    // at. trimmed() also takes off the "\r" that the split leaves.
    const QList<QByteArray> start = lines.first().trimmed().split(' ');
    if (start.size() < 2)
        return false;
    request->method = start.at(0);
    request->target = start.at(1);
    const int mark = request->target.indexOf('?');
    request->path = mark < 0 ? request->target : request->target.left(mark);
    request->query = mark < 0 ? QByteArray() : request->target.mid(mark + 1);
    for (int i = 1; i < lines.size(); ++i) {
        // Lines without a name before the colon are skipped; a repeated header keeps its last
        // value.
        const int colon = lines.at(i).indexOf(':');
        if (colon > 0)
            request->headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                                    lines.at(i).mid(colon + 1).trimmed());
    }
    return true;
}

WebHost::Reply WebHost::answerLogin(const Request &request) const
{
    const QHash<QByteArray, QString> fields = formFields(request.body);
    const QString login = fields.value("login");
    const QByteArray password
            = unscramble(QByteArray::fromBase64(fields.value("encpass").toLatin1()));
    Reply reply;
    reply.delayMs = m_loginDelayMs;
    for (const Account &account : m_accounts) {
        if (account.login == login && account.password.toUtf8() == password) {
            EventLog::print(QStringLiteral("web-login %1 ok").arg(login));
            reply.body = sessionId(account);
            return reply;
        }
    }
    // A refusal also has status 200; the body alone tells it from a success.
    EventLog::print(QStringLiteral("web-login %1 refused").arg(login));
    reply.body = "<html><body>Wrong login or password</body></html>";
    return reply;
}

// Form decoding as browsers' servers do it: "+" is a space, then the percent escapes.
QHash<QByteArray, QString> WebHost::formFields(const QByteArray &body)
{
    QHash<QByteArray, QString> fields;
    for (const QByteArray &pair : body.split('&')) {
        const int equals = pair.indexOf('=');
        if (equals < 0)
            continue;
        QByteArray value = pair.mid(equals + 1);
        // Done before the percent escapes, so that an escaped plus survives: "a+b%2Bc" becomes "a
        // b+c".
        value.replace('+', ' ');
        fields.insert(pair.left(equals), QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
    return fields;
}

// Block k of the scrambled text: every byte XOR (base + k), then the 8 x 8 bit transpose. The
// last block is the extra one; the padding ends at the first zero byte.
QByteArray WebHost::unscramble(const QByteArray &data)
{
    QByteArray plain;
    // Trailing bytes short of a full block of 8 are left out.
    for (int k = 0; k + 8 <= data.size(); k += 8) {
        const quint8 key = quint8(Session::ScrambleBase + k / 8);
        for (int row = 0; row < 8; ++row) {
            quint8 value = 0;
            for (int column = 0; column < 8; ++column) {
                const quint8 byte = quint8(data.at(k + column)) ^ key;
                // Bit 7 - row of the byte in this column lands in bit 7 - column: 0x80 in column 2
                // puts 0x20 into row 0.
                value |= quint8(((byte >> (7 - row)) & 1) << (7 - column));
            }
            plain.append(char(value));
        }
    }
    const int end = plain.indexOf('\0');
    return end < 0 ? plain : plain.left(end);
}

void WebHost::deliver(QTcpSocket *socket, const Reply &reply)
{
    if (reply.delivery == Dropped)
        socket->disconnectFromHost();
    if (reply.delivery == Dropped || reply.delivery == Unanswered)
        return;
    // The full size is declared even when less is sent, so the client can tell: a body of 11 bytes
    // cut short announces 11 and sends 5.
    QByteArray head = "HTTP/1.1 " + statusLine(reply.code)
            + "\r\nContent-Type: " + reply.contentType
            + "\r\nContent-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    for (const auto &header : reply.headers)
        head += header.first + ": " + header.second + "\r\n";
    socket->write(head + "Connection: close\r\n\r\n");
    const QByteArray half = reply.body.left(reply.body.size() / 2);
    switch (reply.delivery) {
    case Whole:
        socket->write(reply.body);
        // disconnectFromHost() sends what is still buffered before it closes.
        socket->disconnectFromHost();
        break;
    case CutShort:
        socket->write(half);
        socket->disconnectFromHost();
        break;
    case Stalled:
        socket->write(half);
        break;
    case Slow:
        sendSlowly(socket, reply.body);
        break;
    case Dropped:
    case Unanswered:
        break;
    }
}

// Tells how the delivery ended, so that a test can wait for its end rather than guess its length.
void WebHost::sendSlowly(QTcpSocket *socket, const QByteArray &rest)
{
    // 2500 bytes go out as 1024, 1024 and 452, with two waits between them.
    socket->write(rest.left(SlowChunk));
    if (rest.size() <= SlowChunk) {
        EventLog::print(QStringLiteral("web slow delivery sent"));
        socket->disconnectFromHost();
        return;
    }
    const QPointer<QTcpSocket> guard(socket);
    const QByteArray next = rest.mid(SlowChunk);
    // The server outlives a socket the client closed, which goes at once.
    QTimer::singleShot(SlowIntervalMs, socket->parent(), [guard, next] {
        // A closing socket may still exist until its deletion runs, so the state is checked as
        // well.
        if (guard && guard->state() == QAbstractSocket::ConnectedState)
            sendSlowly(guard, next);
        else
            EventLog::print(QStringLiteral("web slow delivery cut"));
    });
}

QByteArray WebHost::statusLine(int code)
{
    static const QHash<int, QByteArray> reasons = {{200, "OK"},
                                                   {301, "Moved Permanently"},
                                                   {302, "Found"},
                                                   {400, "Bad Request"},
                                                   {403, "Forbidden"},
                                                   {404, "Not Found"},
                                                   {413, "Payload Too Large"},
                                                   {500, "Internal Server Error"}};
    // A code outside the table still gets a line, such as "418 Unknown".
    return QByteArray::number(code) + ' ' + reasons.value(code, "Unknown");
}
