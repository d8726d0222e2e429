#pragma once

#include <QToolBar>

// The tool bar that carries a speed chart and takes its background and frame from the chart's
// style.
class ChartToolBar : public QToolBar
{
    Q_OBJECT

public:
    explicit ChartToolBar(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};
