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
    // serverList is the server-list blob that every login reply carries, ads the advertisement
    // record of those without Premium.
    static void install(LoginHost &host, const QByteArray &serverList, const QByteArray &ads);

private:
    static void answerLogin(const LoginHost &host,
                            const QByteArray &serverList,
                            float latestVersion,
                            const QByteArray &ads,
                            HostConnection &connection,
                            HostRequest &request);
    static void answerLogoutOthers(HostRequest &request);
    static void writeSession(QDataStream &out, const Account &account);
};
