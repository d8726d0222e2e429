#include "dialogs/settings.h"

#include <QIcon>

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
