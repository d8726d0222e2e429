#pragma once

#include "core/kavrohostclient.h"
#include "dialogs/splashscreen.h"

class QWidget;
class UserAuth;

// What the program's start does before the main window builds its form: the splash screen, the
// start-up login, the version check with the self-update, and the look. Lives for the window's
// constructor only.
class KavroStartup
{
public:
    explicit KavroStartup(QWidget *window);

    // False when the program cannot go on: no session could be opened, or a newer version
    // takes over.
    bool prepare();
    void setMessage(const QString &text);
    void finish();

private:
    bool logIn();
    bool checkForUpdate();
    static KavroHostClient::LoginStatus logInWith(UserAuth &auth);
    static void removeStaleState();
    static void applyStyle();
    static void integrateBrowser();

    SplashScreen m_splash;
    bool m_splashShown;
};
