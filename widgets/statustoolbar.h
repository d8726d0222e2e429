#pragma once

#include <QToolBar>

// The status bar's tool bar: a plain framed panel unless the status bar is set to be transparent.
class StatusToolBar : public QToolBar
{
public:
    explicit StatusToolBar(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};
