#pragma once

#include <QObject>

class QAbstractScrollArea;
class QWidget;

// Leaves the mouse wheel over a scrolling view to the view: an input in it (a combo box, spin
// box, time edit or slider) takes the wheel only once it has the keyboard focus, so scrolling
// past it changes nothing. Inputs that come later, editors and rebuilt widgets, are guarded too.
class WheelGuard : public QObject
{
    Q_OBJECT

public:
    // Guards everything inside view for as long as the view lives.
    static void install(QAbstractScrollArea *view);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WheelGuard(QObject *parent);
    void watch(QWidget *widget);
    void watchChild(QObject *child);
};
