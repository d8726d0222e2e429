#include "webhost.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include "core/constants.h"
#include "eventlog.h"

namespace {
constexpr int MaxRequestSize = 64 * 1024;
} // namespace

WebHost::WebHost(const QList<Account> &accounts, bool silent, QObject *parent)
    : QObject(parent)
    , m_accounts(accounts)
    , m_silent(silent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        }
    });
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

QByteArray WebHost::sessionId(const Account &account)
{
    return "guid-" + QByteArray::number(account.userId) + "-"
            + account.login.toUtf8().toHex().left(16);
}

void WebHost::readRequest(QTcpSocket *socket)
{
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    const int headerEnd = request.indexOf("\r\n\r\n");
    if (headerEnd < 0 || request.size() > MaxRequestSize) {
        if (request.size() > MaxRequestSize)
            socket->abort();
        return;
    }
    const QList<QByteArray> lines = request.left(headerEnd).split('\n');
    int length = 0;
    for (const QByteArray &line : lines) {
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toInt();
    }
    const QByteArray body = request.mid(headerEnd + 4);
    if (body.size() < length)
        return;
    const QList<QByteArray> start = lines.first().trimmed().split(' ');
    const QByteArray target = start.value(1);
    EventLog::print(QStringLiteral("web %1 %2")
                            .arg(QString::fromLatin1(start.value(0)), QString::fromLatin1(target)));
    if (m_silent)
        return;
    if (start.value(0) == "POST" && target == "/login.html") {
        const QByteArray answer = answerLogin(body.left(length));
        const QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(m_loginDelayMs, this, [guard, answer] {
            if (guard)
                respond(guard, 200, answer);
        });
    } else
        respond(socket, 404, "<html><body>Not found</body></html>");
}

QByteArray WebHost::answerLogin(const QByteArray &body) const
{
    const QHash<QByteArray, QString> fields = formFields(body);
    const QString login = fields.value("login");
    const QByteArray password
            = unscramble(QByteArray::fromBase64(fields.value("encpass").toLatin1()));
    for (const Account &account : m_accounts) {
        if (account.login == login && account.password.toUtf8() == password) {
            EventLog::print(QStringLiteral("web-login %1 ok").arg(login));
            return sessionId(account);
        }
    }
    EventLog::print(QStringLiteral("web-login %1 refused").arg(login));
    return "<html><body>Wrong login or password</body></html>";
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
    for (int k = 0; k + 8 <= data.size(); k += 8) {
        const quint8 key = quint8(Session::ScrambleBase + k / 8);
        for (int row = 0; row < 8; ++row) {
            quint8 value = 0;
            for (int column = 0; column < 8; ++column) {
                const quint8 byte = quint8(data.at(k + column)) ^ key;
                value |= quint8(((byte >> (7 - row)) & 1) << (7 - column));
            }
            plain.append(char(value));
        }
    }
    const int end = plain.indexOf('\0');
    return end < 0 ? plain : plain.left(end);
}

void WebHost::respond(QTcpSocket *socket, int code, const QByteArray &body)
{
    const QByteArray status = code == 200 ? "200 OK" : "404 Not Found";
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/html\r\nContent-Length: "
                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
}
