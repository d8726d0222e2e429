/*
 * Sets up a property animation from its constructor arguments without starting it. It gets no
 * parent object.
 */
#include "widgets/animator.h"

#include <QEasingCurve>

Animator::Animator(QObject *target,
                   const QByteArray &property,
                   const QVariant &start,
                   const QVariant &end,
                   int msecs,
                   int easingType)
    : QPropertyAnimation(target, property)
{
    setStartValue(start);
    setEndValue(end);
    setDuration(msecs);
    // easingType must hold a QEasingCurve::Type value.
    setEasingCurve(QEasingCurve::Type(easingType));
}
