/*
 * Gives menu actions a hover effect by keeping a HoverPixmap pointer in each action's data. The
 * hovered signal ends the effect on the previous action and starts it on the new one, and leaving
 * the menu ends it too.
 */
#include "widgets/myhovermenu.h"

#include <QAction>

#include "widgets/hoverpixmap.h"

namespace {

// Yields null for a null action and for data that holds something else, so callers test only the
// result.
HoverPixmap *hoverPixmapOf(const QAction *action)
{
    return action ? action->data().value<HoverPixmap *>() : nullptr;
}

} // namespace

MyHoverMenu::MyHoverMenu(QWidget *parent)
    : QMenu(parent)
{
    connect(this, &QMenu::hovered, this, &MyHoverMenu::handleActionHovered);
}

// The form's actions go into every menu opened: each keeps the one cross-fade it has.
void MyHoverMenu::addHoverAction(QAction *action)
{
    if (!hoverPixmapOf(action))
        action->setData(QVariant::fromValue(new HoverPixmap(action)));
    addAction(action);
}

MyHoverMenu *MyHoverMenu::addHoverMenu(const QIcon &icon,
                                       const QString &title,
                                       const QString &hoverName)
{
    auto *menu = new MyHoverMenu(this);
    menu->setTitle(title);
    menu->setIcon(icon);
    // Set before addHoverAction builds the HoverPixmap from this action.
    menu->menuAction()->setProperty("hover", hoverName);
    addHoverAction(menu->menuAction());
    return menu;
}

QAction *MyHoverMenu::cloneAction(QAction *action)
{
    // The copy shares the source's parent and so is not owned by the menu it is added to.
    auto *copy = new QAction(action->icon(), action->text(), action->parent());
    copy->setProperty("hover", action->property("hover"));
    connect(copy, &QAction::triggered, action, &QAction::triggered);
    return copy;
}

void MyHoverMenu::leaveEvent(QEvent *event)
{
    if (HoverPixmap *pixmap = hoverPixmapOf(m_lastHovered))
        pixmap->leave();
    QMenu::leaveEvent(event);
}

void MyHoverMenu::handleActionHovered(QAction *action)
{
    // Leave comes before hover: if the same action is reported twice, the reverse order would end
    // the effect just started.
    if (HoverPixmap *previous = hoverPixmapOf(m_lastHovered))
        previous->leave();
    if (!action->data().isValid())
        action->setData(QVariant::fromValue(new HoverPixmap(action)));
    if (HoverPixmap *pixmap = hoverPixmapOf(action))
        pixmap->hover();
    m_lastHovered = action;
}
