#include "widgets/hoverpixmap.h"

#include <QAction>
#include <QEasingCurve>
#include <QIcon>
#include <QLabel>
#include <QPainter>

#include "widgets/animator.h"

HoverPixmap::HoverPixmap(QObject *action)
    : QObject(action)
    , action(qobject_cast<QAction *>(action))
{
    load(action->property("hover").toString());
    if (this->action && !normalPixmap.isNull())
        this->action->setIcon(QIcon(normalPixmap));
}

HoverPixmap::HoverPixmap(const QString &name, QObject *parent)
    : QObject(parent)
    , label(qobject_cast<QLabel *>(parent))
{
    load(name);
}

double HoverPixmap::mstate() const
{
    return m_mstate;
}

void HoverPixmap::setMstate(double value)
{
    m_mstate = value;
    if (normalPixmap.isNull() || hoverPixmap.isNull())
        return;
    QPixmap blended = normalPixmap;
    QPainter painter(&blended);
    painter.setOpacity(value);
    painter.drawPixmap(0, 0, hoverPixmap);
    painter.end();
    if (action)
        action->setIcon(QIcon(blended));
    else if (label)
        label->setPixmap(blended);
}

// Running animations are not stopped: a newer one starts from wherever mstate stands and the
// last to write wins.
void HoverPixmap::hover()
{
    animateTo(1.0, 600);
}

void HoverPixmap::leave()
{
    animateTo(0.0, 400);
}

void HoverPixmap::press()
{
    setMstate(0.5);
}

void HoverPixmap::release()
{
    setMstate(1.0);
}

void HoverPixmap::load(const QString &name)
{
    if (name.isEmpty())
        return;
    normalPixmap = QPixmap(QLatin1String(":/Kavro/") + name);
    hoverPixmap = QPixmap(QLatin1String(":/Kavro/") + name + QLatin1String("_hover"));
}

void HoverPixmap::animateTo(double end, int msecs)
{
    auto *animator = new Animator(this, "mstate", m_mstate, end, msecs, QEasingCurve::OutQuart);
    animator->start(QAbstractAnimation::DeleteWhenStopped);
}
