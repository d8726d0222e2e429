#pragma once

#include <QByteArray>
#include <QPropertyAnimation>
#include <QVariant>

// A one-off property animation, built with all its parameters at once.
class Animator : public QPropertyAnimation
{
    Q_OBJECT

public:
    Animator(QObject *target,
             const QByteArray &property,
             const QVariant &start,
             const QVariant &end,
             int msecs,
             int easingType);
};
