/*
 * Registers the login and logout handlers on the host, which later calls them with requests whose
 * headers are already read. A login is checked against the accounts, may have its status
 * overridden by the options, and is answered in a fixed sequence of fields. The client reads these
 * by position, so their order and types must stay as they are.
 */
#include "loginreplies.h"

#include "account.h"
#include "core/constants.h"
#include "eventlog.h"
#include "loginhost.h"
#include "replybuilder.h"

namespace {

enum Status : quint8 { LoggedIn = 1, UserNotFound = 4, WrongPassword = 5 };

} // namespace

void LoginReplies::install(LoginHost &host, const QByteArray &serverList, const QByteArray &ads)
{
    // The lambda's own copy is what changes, hence mutable. The host stores that one lambda for
    // all connections, so the first login of the run, not of each connection, gets
    // firstLatestVersion.
    bool first = true;
    host.addHandler(HostCommand::Login,
                    [&host, serverList, ads, first](HostConnection &c, HostRequest &r) mutable {
                        const PeerOptions &options = host.options();
                        const float latest = first && options.firstLatestVersion > 0
                                ? options.firstLatestVersion
                                : options.latestVersion;
                        first = false;
                        answerLogin(host, serverList, latest, ads, c, r);
                    });
    host.addHandler(HostCommand::LogoutOtherSessions,
                    [](HostConnection &, HostRequest &r) { answerLogoutOthers(r); });
}

// No reply: the request only says which account's other sessions end.
void LoginReplies::answerLogoutOthers(HostRequest &request)
{
    QByteArray machineKey;
    request.fields() >> machineKey;
    EventLog::print(QStringLiteral("logout-others %1 %2")
                            .arg(request.userId())
                            .arg(QString::fromLatin1(machineKey.toHex())));
}

void LoginReplies::answerLogin(const LoginHost &host,
                               const QByteArray &serverList,
                               float latestVersion,
                               const QByteArray &ads,
                               HostConnection &connection,
                               HostRequest &request)
{
    QString login;
    QString password;
    QByteArray machineKey;
    request.fields() >> login >> password >> machineKey;
    // A stream that ran out of bytes means missing fields; such a request is logged and left
    // unanswered.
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
            // The account is copied only when the password matches, so a failed login answers with
            // a default Account. A status set on the account then replaces LoggedIn.
            if (status == LoggedIn) {
                account = known;
                if (known.status >= 0)
                    status = quint8(known.status);
            }
        }
    }
    // This overrides the outcome for everyone but leaves the account as found: a correct password
    // with a forced failure still sends that account's session.
    if (options.loginStatus >= 0)
        status = quint8(options.loginStatus);
    EventLog::print(
            QStringLiteral("login %1 %2 %3")
                    .arg(login, QString::number(status), QString::fromLatin1(machineKey.toHex())));

    ReplyBuilder reply(request.id());
    QDataStream &out = reply.stream();
    out << quint8(0) << latestVersion << status;
    writeSession(out, account);
    // Other statuses send an empty array, which still writes its length field, so the limits after
    // it are found in their place.
    out << options.loginMessage << (status == LoggedIn ? serverList : QByteArray())
        << account.limits.download << account.limits.upload;
    // The advertisement is appended raw, without a length in front, after all other fields. Flag
    // bit 2 or a failed login leaves it out.
    if (status == LoggedIn && !(account.flags & 2))
        out.writeRawData(ads.constData(), ads.size());
    connection.sendReply(reply.bytes());
}

// Records up to version 2 carry the date as a 32-bit Julian day, 0 for none.
void LoginReplies::writeSession(QDataStream &out, const Account &account)
{
    out << account.recordVersion << account.userId;
    if (account.recordVersion <= 2) {
        const QDate date = account.premiumExpiry;
        // For example, 1 January 2000 is written as 2451545.
        out << quint32(date.isValid() ? date.toJulianDay() : 0);
    } else {
        out << account.premiumExpiry;
    }
    out << account.transferLeft << account.points << account.flags << account.rights
        << account.moderatorDeleteKey << account.maxUploadSize << account.email;
}
