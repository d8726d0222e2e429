#pragma once

#include <QEvent>
#include <QObject>

// Counts the paints of the widget it filters, so that a test can wait for the next one.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};
