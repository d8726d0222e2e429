/*
 * Loads two pictures and paints the second over the first at an opacity of mstate, then hands the
 * result to the action or the label. The slots are the way in: hover and leave animate mstate,
 * press and release set it at once. Each constructor sets one target pointer at most, and
 * setMstate draws only when both pictures loaded.
 */
#include "widgets/hoverpixmap.h"

#include <QAction>
#include <QEasingCurve>
#include <QIcon>
#include <QLabel>
#include <QPainter>

#include "widgets/animator.h"

HoverPixmap::HoverPixmap(QObject *action)
    : QObject(action)
    , m_action(qobject_cast<QAction *>(action))
{
    load(action->property("hover").toString());
    if (m_action && !m_normalPixmap.isNull())
        m_action->setIcon(QIcon(m_normalPixmap));
}

HoverPixmap::HoverPixmap(const QString &name, QObject *parent)
    : QObject(parent)
    , m_label(qobject_cast<QLabel *>(parent))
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
    if (m_normalPixmap.isNull() || m_hoverPixmap.isNull())
        return;
    // A shared copy: painting on it detaches it and leaves the normal picture as loaded.
    QPixmap blended = m_normalPixmap;
    QPainter painter(&blended);
    painter.setOpacity(value);
    painter.drawPixmap(0, 0, m_hoverPixmap);
    painter.end();
    if (m_action)
        m_action->setIcon(QIcon(blended));
    else if (m_label)
        m_label->setPixmap(blended);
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
    m_normalPixmap = QPixmap(QLatin1String(":/Kavro/") + name);
    m_hoverPixmap = QPixmap(QLatin1String(":/Kavro/") + name + QLatin1String("_hover"));
}

void HoverPixmap::animateTo(double end, int msecs)
{
    // Left at 0.4, the fade runs from 0.4 down to 0, still over 400 ms.
    auto *animator = new Animator(this, "mstate", m_mstate, end, msecs, QEasingCurve::OutQuart);
    animator->start(QAbstractAnimation::DeleteWhenStopped);
}
