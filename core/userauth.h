#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include "core/kavrohostclient.h"
#include "core/kavrohostpacket.h"

class MachineParts;

// The remembered-credentials text of the current session, in the form of "Main/UserData".
extern QString storedUserData;
// The newest client version that the last login reply named.
extern float latestClientVersion;

// One login attempt: sends the login request, reads the reply into the session record, the
// advertisement record and the file-server list, and reports the outcome with loginStatus().
class UserAuth : public QObject
{
    Q_OBJECT

public:
    UserAuth(const QString &login, const QString &password);
    // From a remembered-credentials text, which becomes the session's one.
    explicit UserAuth(const QString &stored);
    // From the session's remembered credentials.
    UserAuth();

    void Login();
    bool isValid() const { return !m_login.isEmpty() && !m_password.isEmpty(); }
    void setCredentials(const QString &login, const QString &password);
    void setSilent(bool silent) { m_silent = silent; }
    int status() const { return m_status; }
    QString login() const { return m_login; }
    QString password() const { return m_password; }
    QByteArray machineKey() const { return m_machineKey; }

    void decodeStoredCredentials(const QString &text);
    QString encodeStoredCredentials() const;

    // After TooManySessions: asks the login host to end the account's other sessions. The
    // request carries the id of the account that was refused, not the live session's.
    void logoutOtherSessions(void *parent);

    // What a login tells the user when the login host cannot be reached.
    static QString connectionErrorText(QAbstractSocket::SocketError error,
                                       const QString &errorString);

    static QString machineIdentifier();
    static QString machineIdentifier(const MachineParts &parts);
    // The MD5 of this machine's identifier: the machine key, and the root of the key that
    // seals remembered credentials and stored secrets.
    static QByteArray computeMachineKey();

signals:
    void loginStatus(KavroHostClient::LoginStatus status);

public slots:
    void handleLoginResponse(KavroHostPacket &resp);
    void handleLoginError();

private:
    void initMachineKey();
    void failConnection(const QString &text);
    void finish(KavroHostClient::LoginStatus status);
    static void reloginSilently();

    QString m_login;
    QString m_password;
    QByteArray m_machineKey;
    int m_status = KavroHostClient::UnknownError;
    bool m_silent = false;
    qint32 m_refusedUserId = 0;
    quint32 m_attempt = 0;
    bool m_awaitingReply = false;
};
