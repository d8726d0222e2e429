/*
 * Turns a label into a clickable icon: pointer events drive the hover picture, and a left release
 * triggers the action.
 */
#include "widgets/mytoolbutton.h"

#include <QAction>
#include <QMouseEvent>
#include <QTimer>

MyToolButton::MyToolButton(QWidget *parent, const QString &icon, QAction *action)
    : QLabel(parent)
    , m_action(action)
    , m_hoverPixmap(icon, this)
{
    // Copied once, so a later change of the action's tool tip does not show here.
    setToolTip(action->toolTip());
    const QPixmap picture(QLatin1String(":/Kavro/") + icon);
    setPixmap(picture);
    setAlignment(Qt::AlignCenter);
    setFixedSize(picture.width() + 6, picture.height());
}

void MyToolButton::enterEvent(QEvent *)
{
    m_hoverPixmap.hover();
}

void MyToolButton::leaveEvent(QEvent *)
{
    m_hoverPixmap.leave();
}

void MyToolButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_hoverPixmap.press();
}

// The action runs after the release has been handled: it may open a dialog or delete the button.
void MyToolButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_hoverPixmap.release();
    // With the action as context, the call is dropped if the action is destroyed before the timer
    // fires.
    QTimer::singleShot(0, m_action, &QAction::trigger);
}
