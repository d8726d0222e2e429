#pragma once

#include <QLabel>
#include <QString>

#include "widgets/hoverpixmap.h"

class QAction;

// A small icon button for an action that lights up under the pointer.
class MyToolButton : public QLabel
{
public:
    MyToolButton(QWidget *parent, const QString &icon, QAction *action);

    QAction *action() const { return m_action; }

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QAction *m_action;
    HoverPixmap m_hoverPixmap;
};
