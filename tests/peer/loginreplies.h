#pragma once

#include <QByteArray>

#include "hostconnection.h"
#include "hostrequest.h"

class LoginHost;
struct Account;

// Answers logins from the accounts of the options.
class LoginReplies
{
public:
    static void install(LoginHost &host);

private:
    static void answerLogin(const LoginHost &host,
                            HostConnection &connection,
                            HostRequest &request);
    static void writeSession(QDataStream &out, const Account &account);
    static void writeAds(QDataStream &out);
};
