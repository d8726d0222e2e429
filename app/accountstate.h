#pragma once

#include <QObject>

#include "core/kavrohostclient.h"

class UserAuth;

// The account behind the window: what each login's result shows and stores, the relogin after
// the account has changed, and the forced logout when the account logs in elsewhere.
class AccountState : public QObject
{
    Q_OBJECT

public:
    explicit AccountState(QWidget *window);

    // Handles auth's result when it arrives and deletes auth then.
    void watch(UserAuth *auth);
    // With the remembered credentials of the session, or else as the anonymous account.
    void relogin();
    // Saves the tasks by force, says why and closes the program without its question.
    void forceLogout();

signals:
    // After every result; loggedIn follows for a successful one.
    void loginFinished();
    void loggedIn();

private slots:
    void handleLogin(KavroHostClient::LoginStatus status);

private:
    static void showLoginResult(KavroHostClient::LoginStatus status);

    QWidget *m_window;
};
