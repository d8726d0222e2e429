#include "app/kavrostartup.h"

#include <cmath>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QPalette>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>

#include "app/selfupdate.h"
#include "core/constants.h"
#include "core/settingskeys.h"
#include "core/tools.h"
#include "core/userauth.h"
#include "dialogs/settings.h"

namespace {

// Stored themes name the Windows styles by their versions.
QString styleName(const QString &theme)
{
    if (theme == QLatin1String("Windows 7"))
        return QStringLiteral("WindowsVista");
    if (theme == QLatin1String("Windows XP"))
        return QStringLiteral("WindowsXP");
    return theme;
}

} // namespace

KavroStartup::KavroStartup(QWidget *window)
    : m_splash(window)
    , m_splashShown(Tools::store()->value(Key::MainShowSplashScreen, true).toBool())
{
    if (m_splashShown)
        m_splash.show();
}

bool KavroStartup::prepare()
{
    if (!logIn())
        return false;
    if (!checkForUpdate())
        return false;
    setMessage(SplashScreen::tr("Loading interface..."));
    removeStaleState();
    applyStyle();
    integrateBrowser();
    return true;
}

void KavroStartup::setMessage(const QString &text)
{
    m_splash.setMessage(text);
}

void KavroStartup::finish()
{
    if (m_splashShown)
        m_splash.hide();
}

// Remembered credentials first; when the login host is unreachable the anonymous account would
// meet the same error, and the user has seen it once already.
bool KavroStartup::logIn()
{
    setMessage(SplashScreen::tr("Logging in..."));
    const QString stored = Tools::store()->value(Key::MainUserData).toString();
    if (!stored.isEmpty()) {
        UserAuth remembered(stored);
        if (remembered.isValid()) {
            const KavroHostClient::LoginStatus status = logInWith(remembered);
            if (status == KavroHostClient::LoggedIn)
                return true;
            if (status == KavroHostClient::ConnectionError)
                return false;
        }
    }
    // The refused account must not come back with the silent login after a reconnection; the
    // setting stays as it was, for the user to correct in the login form.
    storedUserData.clear();
    const QString name = QLatin1String(Session::AnonymousAccount);
    UserAuth anonymous(name, name);
    return logInWith(anonymous) == KavroHostClient::LoggedIn;
}

// Every attempt ends with one loginStatus, a connection error included, so no time-out of ours.
KavroHostClient::LoginStatus KavroStartup::logInWith(UserAuth &auth)
{
    QEventLoop loop;
    bool answered = false;
    KavroHostClient::LoginStatus status = KavroHostClient::UnknownError;
    QObject::connect(
            &auth, &UserAuth::loginStatus, &loop, [&](KavroHostClient::LoginStatus reported) {
                answered = true;
                status = reported;
                loop.quit();
            });
    auth.Login();
    if (!answered)
        loop.exec();
    return status;
}

// A newer version takes the program's place: whether or not that works, this one ends.
bool KavroStartup::checkForUpdate()
{
    setMessage(SplashScreen::tr("Checking updates..."));
    // A NaN compares false either way: only a real, greater number names a newer version.
    if (!std::isfinite(latestClientVersion) || !(latestClientVersion > Wire::ClientVersion))
        return true;
    SelfUpdate update(m_splash, QCoreApplication::applicationFilePath());
    if (!update.isPossible(latestClientVersion))
        return true;
    update.run(latestClientVersion);
    return false;
}

// A first run, or one after an old version: their theme and tool-bar layout do not fit.
void KavroStartup::removeStaleState()
{
    if (Tools::store()->contains(Key::MainKavroVersion))
        return;
    Tools::store()->remove(Key::MainApplicationTheme);
    Tools::store()->remove(Key::StatesMainToolBars);
}

void KavroStartup::applyStyle()
{
    const QPalette platform = QApplication::palette();
    const QString theme
            = Tools::store()->value(Key::MainApplicationTheme, QStringLiteral("Fusion")).toString();
    if (!theme.isEmpty()) {
        if (QStyle *style = QStyleFactory::create(styleName(theme))) {
            QApplication::setStyle(style);
            QApplication::setPalette(
                    theme.contains(QLatin1String("Windows")) ? platform : style->standardPalette());
        }
    }
    if (Tools::store()->value(Key::MainModifyPalette, false).toBool())
        Tools::applyPalette(QApplication::palette(),
                            Tools::store()->value(Key::MainPaletteModifier, 0).toInt(),
                            theme.contains(QLatin1String("Cleanlooks")));
}

// The settings window owns the registration and records it; headless it builds no form.
void KavroStartup::integrateBrowser()
{
    if (Tools::store()->contains(Key::MainBrowserIntegration))
        return;
    Settings headless(nullptr, true);
    QMetaObject::invokeMethod(&headless, "on_browserintegration_stateChanged", Q_ARG(int, 1));
}
