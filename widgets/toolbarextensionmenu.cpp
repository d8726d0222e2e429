#include "widgets/toolbarextensionmenu.h"

#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include "widgets/mytoolbutton.h"
#include "widgets/mytoolseparator.h"

namespace {

// Qt's name for the extension button every tool bar makes.
const char ExtensionButtonName[] = "qt_toolbar_ext_button";

bool isSeparator(QToolBar *bar, QAction *action)
{
    return action->isSeparator() || dynamic_cast<MyToolSeparator *>(bar->widgetForAction(action));
}

// What a menu can offer for a hidden item: the action itself, or the one its icon button
// triggers; none for other widgets, which would show as blank entries, nor for an action hidden
// on its own, as by the account's rights.
QAction *menuAction(QToolBar *bar, QAction *action)
{
    QAction *offered = action;
    if (auto *button = dynamic_cast<MyToolButton *>(bar->widgetForAction(action)))
        offered = button->action();
    else if (qobject_cast<QWidgetAction *>(action))
        return nullptr;
    return offered->isVisible() ? offered : nullptr;
}

bool isHidden(QToolBar *bar, QAction *action)
{
    const QWidget *widget = bar->widgetForAction(action);
    return action->isVisible() && widget && !widget->isVisible();
}

} // namespace

ToolBarExtensionMenu::ToolBarExtensionMenu(QToolBar *bar)
    : QObject(bar)
    , m_bar(bar)
    , m_button(bar->findChild<QToolButton *>(QLatin1String(ExtensionButtonName),
                                             Qt::FindDirectChildrenOnly))
    , m_menu(new QMenu(bar))
{
    if (m_button)
        m_button->installEventFilter(this);
}

bool ToolBarExtensionMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_button)
        return false;
    switch (event->type()) {
    case QEvent::EnabledChange:
        if (!m_button->isEnabled())
            m_button->setEnabled(true);
        return false;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            popUp();
        return true;
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return true;
    default:
        return false;
    }
}

// Separators come along so that the menu keeps the bar's groups; the menu folds those that
// end up first, last or doubled.
void ToolBarExtensionMenu::popUp()
{
    m_menu->clear();
    for (QAction *action : m_bar->actions()) {
        if (!isHidden(m_bar, action))
            continue;
        if (isSeparator(m_bar, action))
            m_menu->addSeparator();
        else if (QAction *offered = menuAction(m_bar, action))
            m_menu->addAction(offered);
    }
    if (!m_menu->isEmpty())
        m_menu->popup(m_button->mapToGlobal(QPoint(0, m_button->height())));
}
