/*
 * Logs what clients report about their transfers. install() hooks three handlers into the login
 * host; a handler pulls its fields from the request stream, looks up the sender's account and
 * prints one line. fieldsState() judges the stream by what is left in it, so it has to run after
 * the last field has been read. The helpers keep no state between reports.
 */
#include "transferreports.h"

#include <QCryptographicHash>
#include <QUrl>

#include "account.h"
#include "core/constants.h"
#include "eventlog.h"
#include "hostrequest.h"
#include "loginhost.h"

namespace {
constexpr qint8 AnonymousFlag = 4;
} // namespace

void TransferReports::install(LoginHost &host)
{
    host.addHandler(HostCommand::DownloadNotice,
                    [&host](HostConnection &, HostRequest &r) { downloadNotice(host, r); });
    host.addHandler(HostCommand::DownloadFinished,
                    [&host](HostConnection &, HostRequest &r) { downloadFinished(host, r); });
    host.addHandler(HostCommand::UploadFinished,
                    [&host](HostConnection &, HostRequest &r) { uploadFinished(host, r); });
}

void TransferReports::downloadNotice(const LoginHost &host, HostRequest &request)
{
    // No field is read before fieldsState(), so any payload still in the stream shows as long.
    const Account *account = sender(host, request);
    EventLog::print(QStringLiteral("download-notice login=%1 fields=%2")
                            .arg(text(account ? account->login : QString()), fieldsState(request)));
}

void TransferReports::downloadFinished(const LoginHost &host, HostRequest &request)
{
    QString uploader;
    qint64 size = 0;
    QByteArray digest;
    qint32 serverId = 0;
    QString path;
    request.fields() >> uploader >> size >> digest >> serverId >> path;
    const Account *account = sender(host, request);
    const QString login = account ? account->login : QString();
    // The digest is rebuilt in an order of its own, path before server id: login ann, uploader
    // bob, size 10, path /f and server 3 hash as "annbob10/f3". With no account there is no login
    // to put in, hence none.
    const QString check = account ? digestState(digest,
                                                login + uploader + QString::number(size) + path
                                                        + QString::number(serverId))
                                  : QStringLiteral("none");
    EventLog::print(QStringLiteral("download-finished login=%1 uploader=%2 size=%3 server=%4"
                                   " path=%5 md5=%6 check=%7 fields=%8")
                            .arg(text(login), text(uploader))
                            .arg(size)
                            .arg(serverId)
                            .arg(text(path),
                                 QString::fromLatin1(digest.toHex()),
                                 check,
                                 fieldsState(request)));
}

// Only the anonymous account sends the server and path; for the others the digest stays
// unchecked here and the test that knows the file checks it.
void TransferReports::uploadFinished(const LoginHost &host, HostRequest &request)
{
    qint64 size = 0;
    QByteArray digest;
    request.fields() >> size >> digest;
    const Account *account = sender(host, request);
    const QString login = account ? account->login : QString();
    QString server;
    QString check = QStringLiteral("none");
    if (account && (account->flags & AnonymousFlag)) {
        qint32 serverId = 0;
        QString path;
        // These two are read for the anonymous account alone; if another account sends them, they
        // stay in the stream and fields says long.
        request.fields() >> serverId >> path;
        // Unlike a download's digest, this one leaves the size out.
        check = digestState(digest, login + path + QString::number(serverId));
        server = QStringLiteral(" server=%1 path=%2").arg(serverId).arg(text(path));
    }
    EventLog::print(
            QStringLiteral("upload-finished login=%1 size=%2%3 md5=%4 check=%5 fields=%6")
                    .arg(text(login))
                    .arg(size)
                    .arg(server, QString::fromLatin1(digest.toHex()), check, fieldsState(request)));
}

// The header carries the sender's user id: that names the account it logged in with.
const Account *TransferReports::sender(const LoginHost &host, const HostRequest &request)
{
    // The pointer leads into the account list, so it holds only while that list stays unchanged.
    // An id that matches no account gives nullptr, which the callers log as an empty login.
    for (const Account &account : host.options().accounts) {
        if (account.userId == request.userId())
            return &account;
    }
    return nullptr;
}

// short: the fields ran past the end; long: bytes were left over.
QString TransferReports::fieldsState(HostRequest &request)
{
    QDataStream &fields = request.fields();
    // A read past the end leaves its status set through later reads, so one check after the last
    // field covers them all.
    if (fields.status() != QDataStream::Ok)
        return QStringLiteral("short");
    return fields.atEnd() ? QStringLiteral("ok") : QStringLiteral("long");
}

QString TransferReports::digestState(const QByteArray &digest, const QString &input)
{
    // Compared as 16 raw bytes, so a digest sent as hex text would come out bad.
    const QByteArray expected = QCryptographicHash::hash(input.toLatin1(), QCryptographicHash::Md5);
    return digest == expected ? QStringLiteral("ok") : QStringLiteral("bad");
}

QString TransferReports::text(const QString &value)
{
    // Spaces and "=" are escaped too, which keeps the line splittable: "a b=c" becomes
    // "a%20b%3Dc".
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}
