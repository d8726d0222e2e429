#include "widgets/wheelguard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QChildEvent>
#include <QComboBox>
#include <QScrollBar>

namespace {

// The widgets that change their value on a wheel turn; scroll bars only scroll.
bool takesWheel(const QWidget *widget)
{
    return qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
            || (qobject_cast<const QAbstractSlider *>(widget)
                && !qobject_cast<const QScrollBar *>(widget));
}

} // namespace

WheelGuard::WheelGuard(QObject *parent)
    : QObject(parent)
{
}

void WheelGuard::install(QAbstractScrollArea *view)
{
    auto *guard = new WheelGuard(view);
    guard->watch(view);
}

// A widget that has wheel focus takes the focus from a wheel turn before any filter sees the
// turn, and with it the turn.
void WheelGuard::watch(QWidget *widget)
{
    widget->installEventFilter(this);
    if ((widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
        widget->setFocusPolicy(Qt::StrongFocus);
    for (QObject *child : widget->children())
        watchChild(child);
}

// Menus and pop-ups are windows of their own and keep their wheel.
void WheelGuard::watchChild(QObject *child)
{
    if (child->isWidgetType() && !static_cast<QWidget *>(child)->isWindow())
        watch(static_cast<QWidget *>(child));
}

// An ignored turn goes on to the widgets around the input, up to the view that scrolls.
bool WheelGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ChildPolished) {
        watchChild(static_cast<QChildEvent *>(event)->child());
    } else if (event->type() == QEvent::Wheel) {
        auto *widget = static_cast<QWidget *>(watched);
        if (takesWheel(widget) && !widget->hasFocus()) {
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
