/*
 * Paints the bar from the brushes of a chart among its descendants, in place of QToolBar's own
 * painting.
 */
#include "widgets/charttoolbar.h"

#include <QPaintEvent>
#include <QPainter>

#include "widgets/performancechart.h"

ChartToolBar::ChartToolBar(QWidget *parent)
    : QToolBar(parent)
{
    setStyleSheet(QStringLiteral("QToolBar { border: 0; padding: 0; }"));
    setMinimumWidth(100);
    setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
}

void ChartToolBar::paintEvent(QPaintEvent *event)
{
    // Looked up at each paint, so the chart may be added later; until then nothing is drawn.
    const PerformanceChart *chart = findChild<PerformanceChart *>();
    if (!chart)
        return;
    QPainter painter(this);
    painter.fillRect(event->rect(), chart->infoBackgroundBrush());
    painter.setPen(QPen(chart->borderBrush(), 1));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
