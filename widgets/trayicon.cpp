#include "widgets/trayicon.h"

#include <QWidget>

TrayIcon::TrayIcon(QWidget *window)
    : QSystemTrayIcon(window)
{
    if (!window)
        return;
    setIcon(window->windowIcon());
    setToolTip(window->windowTitle());
}
