#pragma once

#include <QWidget>

// A two-line separator that stands across its tool bar's orientation.
class MyToolSeparator : public QWidget
{
public:
    explicit MyToolSeparator(bool statusBar);

    void updateOrientation();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::Orientation m_orientation = Qt::Vertical;
    bool m_statusBar;
};
