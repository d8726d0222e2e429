#include "widgets/statustoolbar.h"

#include <QAction>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>

#include "core/settingskeys.h"
#include "core/tools.h"

StatusToolBar::StatusToolBar(QWidget *parent)
    : QToolBar(parent)
{
}

void StatusToolBar::setYieldingGroups(const QList<QList<QAction *>> &groups)
{
    m_groups = groups;
    fitGroups();
}

// A label's new text asks for a new layout; fitting first keeps the extension button away.
bool StatusToolBar::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)
        fitGroups();
    return QToolBar::event(event);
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

void StatusToolBar::fitGroups()
{
    int dropped = 0;
    while (dropped < m_groups.size() && neededWidth(m_groups.size() - dropped) > width())
        ++dropped;
    for (int index = 0; index < m_groups.size(); ++index) {
        for (QAction *action : m_groups.at(index)) {
            if (action->isVisible() != (index >= dropped))
                action->setVisible(index >= dropped);
        }
    }
}

// What the tool bar's layout needs for every item outside the dropped groups (the first ones).
int StatusToolBar::neededWidth(int keptGroups) const
{
    QList<QAction *> left = actions();
    for (int index = 0; index < m_groups.size() - keptGroups; ++index) {
        for (QAction *action : m_groups.at(index))
            left.removeAll(action);
    }
    const int spacing = style()->pixelMetric(QStyle::PM_ToolBarItemSpacing, nullptr, this);
    const int margin = style()->pixelMetric(QStyle::PM_ToolBarItemMargin, nullptr, this)
            + style()->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, this);
    const int handle
            = isMovable() ? style()->pixelMetric(QStyle::PM_ToolBarHandleExtent, nullptr, this) : 0;
    int needed = 2 * margin + handle + spacing * qMax(0, left.size() - 1);
    for (QAction *action : left)
        needed += itemWidth(action);
    return needed;
}

int StatusToolBar::itemWidth(QAction *action) const
{
    const QWidget *widget = widgetForAction(action);
    if (!widget)
        return 0;
    return qBound(
            widget->minimumWidth(), qMax(0, widget->sizeHint().width()), widget->maximumWidth());
}
