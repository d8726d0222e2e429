#include "loginreplies.h"

#include "account.h"
#include "core/constants.h"
#include "eventlog.h"
#include "loginhost.h"
#include "replybuilder.h"

namespace {

enum Status : quint8 { LoggedIn = 1, UserNotFound = 4, WrongPassword = 5 };
constexpr qint8 SessionRecordVersion = 3;

} // namespace

void LoginReplies::install(LoginHost &host)
{
    host.addHandler(HostCommand::Login,
                    [&host](HostConnection &c, HostRequest &r) { answerLogin(host, c, r); });
}

void LoginReplies::answerLogin(const LoginHost &host,
                               HostConnection &connection,
                               HostRequest &request)
{
    QString login;
    QString password;
    QByteArray machineKey;
    request.fields() >> login >> password >> machineKey;
    if (request.fields().status() != QDataStream::Ok) {
        EventLog::print(QStringLiteral("bad-login-request"));
        return;
    }
    const PeerOptions &options = host.options();
    Account account;
    quint8 status = UserNotFound;
    for (const Account &known : options.accounts) {
        if (known.login == login) {
            status = known.password == password ? LoggedIn : WrongPassword;
            if (status == LoggedIn)
                account = known;
        }
    }
    if (options.loginStatus >= 0)
        status = quint8(options.loginStatus);
    EventLog::print(
            QStringLiteral("login %1 %2 %3")
                    .arg(login, QString::number(status), QString::fromLatin1(machineKey.toHex())));

    ReplyBuilder reply(request.id());
    QDataStream &out = reply.stream();
    out << quint8(0) << options.latestVersion << status;
    writeSession(out, account);
    out << options.loginMessage << QByteArray() << options.downloadLimit << options.uploadLimit;
    if (status == LoggedIn && !(account.flags & 2))
        writeAds(out);
    connection.sendReply(reply.bytes());
}

void LoginReplies::writeSession(QDataStream &out, const Account &account)
{
    out << SessionRecordVersion << account.userId << account.premiumExpiry << account.transferLeft
        << account.points << account.flags << account.rights << account.moderatorDeleteKey
        << account.maxUploadSize << account.email;
}

// No advertisements: both empty, no pop-up timer.
void LoginReplies::writeAds(QDataStream &out)
{
    const auto emptyAd = [&out] {
        out << qint8(0) << QString() << quint16(0) << qint16(0) << qint16(0) << qint8(0);
    };
    out << qint8(0);
    emptyAd();
    emptyAd();
    out << qint32(0) << false;
}
