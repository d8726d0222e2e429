#pragma once

#include <QByteArray>
#include <QString>

class HostRequest;
class LoginHost;
struct Account;

// Takes the reports a client sends about its transfers (no reply to any of them) and writes
// each as one event line of key=value fields, texts percent-encoded. Digests the host can
// recompute from the fields and the account of the sender are checked: check=ok or check=bad;
// check=none where the digest covers what the report does not carry.
class TransferReports
{
public:
    static void install(LoginHost &host);

    static const Account *sender(const LoginHost &host, const HostRequest &request);
    static QString fieldsState(HostRequest &request);
    static QString text(const QString &value);

private:
    static void downloadNotice(const LoginHost &host, HostRequest &request);
    static void downloadFinished(const LoginHost &host, HostRequest &request);
    static void uploadFinished(const LoginHost &host, HostRequest &request);

    static QString digestState(const QByteArray &digest, const QString &input);
};
