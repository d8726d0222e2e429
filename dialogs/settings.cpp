#include "dialogs/settings.h"

#include <QCoreApplication>
#include <QIcon>
#include <QSettings>

#include "core/tools.h"
#include "platform/urlprotocol.h"

Settings::Settings(QWidget *parent, bool headless)
    : QDialog(parent)
{
    if (!headless) {
        setWindowTitle(tr("Settings"));
        setWindowIcon(QIcon(QStringLiteral(":/Kavro/menu_settings_hover")));
        setWindowModality(Qt::NonModal);
        resize(776, 719);
    }
    m_ready = true;
}

void Settings::on_browserintegration_stateChanged(int state)
{
    if (!m_ready)
        return;
    if (state != 0)
        UrlProtocol::current()->registerHandler(QCoreApplication::applicationFilePath());
    else
        UrlProtocol::current()->unregisterHandler();
    Tools::instance()->settings()->setValue(QStringLiteral("Main/BrowserIntegration"), state != 0);
}
