#include "widgets/statustoolbar.h"

#include <QPaintEvent>
#include <QPainter>

#include "core/settingskeys.h"
#include "core/tools.h"

StatusToolBar::StatusToolBar(QWidget *parent)
    : QToolBar(parent)
{
}

void StatusToolBar::paintEvent(QPaintEvent *event)
{
    if (Tools::instance()->settings()->value(Key::AppearanceTransparentStatusBar, false).toBool())
        return;
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().window());
    painter.setPen(QPen(QColor(130, 135, 144), 1));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
