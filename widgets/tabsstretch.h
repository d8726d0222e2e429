#pragma once

#include <QPoint>
#include <QWidget>

// The filler beside the tab bars; dragging it moves the whole window. It has no meta-object of
// its own so that its style sheet's border is drawn as for a plain widget.
class TabsStretch : public QWidget
{
public:
    TabsStretch();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
    QPoint m_dragOffset;
};
