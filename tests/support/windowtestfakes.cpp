/*
 * Surrounds a window test with recording fakes and a clean state: install() comes before the
 * window is built, and remove() takes the window down and resets what it shared. The settings and
 * the task file are emptied at install, so nothing from an earlier test is loaded.
 */
#include "windowtestfakes.h"

#include <QFile>
#include <QLocale>

#include "app/kavro.h"
#include "core/tools.h"
#include "recordingdesktopservices.h"
#include "recordingmessages.h"
#include "recordingtrayservices.h"
#include "sharedstate.h"
#include "taskfixtures.h"
#include "windowfixtures.h"

WindowTestFakes::WindowTestFakes() = default;

WindowTestFakes::~WindowTestFakes() = default;

void WindowTestFakes::install()
{
    m_desktop = std::make_unique<RecordingDesktopServices>();
    m_messages = std::make_unique<RecordingMessages>();
    m_tray = std::make_unique<RecordingTrayServices>();
    resetSharedState();
    Tools::store()->clear();
    QFile::remove(TaskFixtures::taskFilePath());
}

void WindowTestFakes::remove(std::unique_ptr<Kavro> &window)
{
    // The window goes first, while the fakes are still in place to receive whatever its closing
    // calls.
    WindowFixtures::closeWindow(window);
    resetSharedState();
    useLanguage(false);
    m_tray.reset();
    m_messages.reset();
    m_desktop.reset();
}

void WindowTestFakes::showRealMessages()
{
    // Dropping the fake early is no problem for remove(), as resetting an empty pointer does
    // nothing.
    m_messages.reset();
}

void WindowTestFakes::useLanguage(bool polish)
{
    const QLocale locale(polish ? QLocale::Polish : QLocale::English,
                         polish ? QLocale::Poland : QLocale::UnitedStates);
    QLocale::setDefault(locale);
    Tools::instance()->loadTranslations(locale, QString());
}
