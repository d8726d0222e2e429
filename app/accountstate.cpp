/*
 * Takes a login from its start to its effects. A UserAuth reports through loginStatus to
 * handleLogin, which shows the result, keeps or forgets the credentials, passes the news on
 * through two signals and disposes of the UserAuth. The message is chosen from the global
 * sessionRecord, so that record must already describe the new login when the signal arrives. A
 * forced logout takes a separate path: it saves the tasks, tells the user and closes the windows,
 * raising two global flags on the way.
 */
#include "app/accountstate.h"

#include <QApplication>
#include <QDate>
#include <QWidget>

#include "app/kavrotexts.h"
#include "core/appflags.h"
#include "core/constants.h"
#include "core/sessioninfo.h"
#include "core/settingskeys.h"
#include "core/tasks.h"
#include "core/tools.h"
#include "core/userauth.h"
#include "platform/messages.h"

AccountState::AccountState(QWidget *window)
    : QObject(window)
    , m_window(window)
{
}

void AccountState::watch(UserAuth *auth)
{
    connect(auth, &UserAuth::loginStatus, this, &AccountState::handleLogin);
}

void AccountState::relogin()
{
    auto *auth = new UserAuth();
    if (!auth->isValid())
        auth->setCredentials(QLatin1String(Session::AnonymousAccount),
                             QLatin1String(Session::AnonymousAccount));
    // Connected before Login starts, so that even a result reported from within that call reaches
    // handleLogin.
    watch(auth);
    auth->Login();
}

void AccountState::handleLogin(KavroHostClient::LoginStatus status)
{
    // The sender is known only while a signal is being delivered to this slot; called directly,
    // the method finds null and does nothing.
    auto *auth = qobject_cast<UserAuth *>(sender());
    if (!auth)
        return;
    showLoginResult(status);
    if (status == KavroHostClient::LoggedIn) {
        // Updated on each successful login, whatever "remember" says; that property decides only
        // what goes into the settings.
        storedUserData = auth->encodeStoredCredentials();
        // The relogin after a logout carries no "remember" and forgets the stored one.
        if (auth->property("remember").toBool())
            Tools::store()->setValue(Key::MainUserData, storedUserData);
        else
            Tools::store()->remove(Key::MainUserData);
    } else if (status == KavroHostClient::TooManySessions
               && Tools::askQuestion(
                       KavroTexts::tr("Too many users on this account."),
                       KavroTexts::tr("Maximum number of users logged in simultaneously to "
                                      "this account has been exceed. In order to login from "
                                      "this computer, all other users has to be logged out. "
                                      "Do you want to do that?"),
                       false,
                       true,
                       0)) {
        // Reached only when the question returns true, and the && asks it for no status but
        // TooManySessions. The refused auth does this work itself, so it must still exist here.
        auth->logoutOtherSessions(m_window);
    }
    // By now the stored credentials are up to date for listeners of both signals.
    emit loginFinished();
    if (status == KavroHostClient::LoggedIn)
        emit loggedIn();
    // The auth is still emitting the signal that led here, so deleting it at once would destroy
    // the sender under its own call; the event loop does it later.
    auth->deleteLater();
}

void AccountState::showLoginResult(KavroHostClient::LoginStatus status)
{
    QString title;
    QString text;
    switch (status) {
    case KavroHostClient::UnknownError:
        title = KavroTexts::tr("Unknown error");
        text = KavroTexts::tr("Unknown error occurred. Try again in few minutes.");
        break;
    // A named account gets one of three texts: without Premium, the free limits; with it, the
    // expiry date or else the transfer left. An expiry of today still shows the date, while
    // yesterday's shows the transfer.
    case KavroHostClient::LoggedIn:
        // An anonymous login succeeds silently.
        if (sessionRecord.hasFlag(AccountFlag::Anonymous))
            return;
        title = KavroTexts::tr("Logged in successfully");
        if (!sessionRecord.hasFlag(AccountFlag::Premium))
            text = KavroTexts::tr(
                           "Logged in successfully as free account. Free account has bandwidth "
                           "limit "
                           "and you can download only one file at once. <br />If you want to "
                           "download files with no limits, buy premium account at ")
                    + QStringLiteral("<a href=\"http://%1/\">%1</a>. <br /> ")
                              .arg(Tools::webHost());
        else if (sessionRecord.premiumExpiry >= QDate::currentDate())
            text = KavroTexts::tr("Logged in successfully. Premium account expires after <b "
                                  "style=\"color: "
                                  "green;\">%1</b>.<br />Happy file-sharing!")
                           .arg(sessionRecord.premiumExpiry.toString(KavroTexts::tr("yyyy-MM-dd")));
        else
            text = KavroTexts::tr(
                           "Logged in successfully. You have <b style=\"color: green;\">%1</b> "
                           "transfer left.<br />Happy file-sharing!")
                           .arg(Tools::formatSize(sessionRecord.transferLeft));
        break;
    case KavroHostClient::EmptyFields:
        title = KavroTexts::tr("Enter login and password");
        text = KavroTexts::tr("Both fields must be filled!");
        break;
    case KavroHostClient::UserNotFound:
        title = KavroTexts::tr("Incorrect login");
        text = KavroTexts::tr("Username not found in our database.");
        break;
    case KavroHostClient::WrongPassword:
        title = KavroTexts::tr("Incorrect login or password");
        text = KavroTexts::tr("Login and password doesn't match.");
        break;
    case KavroHostClient::Maintenance:
        title = KavroTexts::tr("Server unavailable");
        text = KavroTexts::tr(
                "Kavro's servers are being maintenanced. They will be online as soon as "
                "possible. Please be patient.");
        break;
    // TooManySessions ends here without a message, because handleLogin asks its question instead.
    default:
        return;
    }
    Messages::current()->show(Messages::Information, title, text);
}

// Another computer has logged in to this account.
void AccountState::forceLogout()
{
    closingApplication = true;
    // Saved first, so the tasks are stored before the message appears and before a window closes.
    Tasks::instance()->Save(true);
    Messages::current()->show(
            Messages::Critical,
            KavroTexts::tr("Error!"),
            KavroTexts::tr("Somebody just logged in to this account from another computer and this "
                           "instance "
                           "can't stay running and application will be closed.\nMake sure nobody "
                           "knows your "
                           "password. If this problem will keep occuring contact us at ")
                    + Tools::store()
                              ->value(Key::ConnectionSupportMail,
                                      QLatin1String(Session::DefaultSupportMail))
                              .toString());
    // Must be set before close(), which delivers its close event at once.
    exitRequested = true;
    // closeAllWindows skips hidden windows, and the window may be in the tray.
    m_window->close();
    QApplication::closeAllWindows();
}
