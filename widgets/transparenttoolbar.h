#pragma once

#include <QToolBar>

// A tool bar that draws neither panel nor handle, so a glass frame shows through.
class TransparentToolBar : public QToolBar
{
public:
    explicit TransparentToolBar(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};
