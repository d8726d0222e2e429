/*
 * Logs a client's announcement of an upload: install() hooks one handler into the login host,
 * which reads five fields, finds the sender's account and prints a line through the helpers of
 * TransferReports.
 */
#include "uploadregistrations.h"

#include "account.h"
#include "core/constants.h"
#include "eventlog.h"
#include "hostrequest.h"
#include "loginhost.h"
#include "transferreports.h"

void UploadRegistrations::install(LoginHost &host)
{
    host.addHandler(HostCommand::RegisterUpload,
                    [&host](HostConnection &, HostRequest &r) { registerUpload(host, r); });
}

void UploadRegistrations::registerUpload(const LoginHost &host, HostRequest &request)
{
    qint32 serverId = 0;
    QString path;
    QByteArray key;
    QString password;
    QString deleteKey;
    // The order of the reads is the order on the wire, and all five come before fieldsState()
    // looks for leftovers.
    request.fields() >> serverId >> path >> key >> password >> deleteKey;
    const Account *account = TransferReports::sender(host, request);
    // An unknown sender is still logged, with an empty login.
    EventLog::print(QStringLiteral("upload-registered login=%1 server=%2 path=%3 key=%4"
                                   " password=%5 delete-key=%6 fields=%7")
                            .arg(TransferReports::text(account ? account->login : QString()))
                            .arg(serverId)
                            .arg(TransferReports::text(path),
                                 QString::fromLatin1(key.toHex()),
                                 TransferReports::text(password),
                                 TransferReports::text(deleteKey),
                                 TransferReports::fieldsState(request)));
}
