#include "widgets/tabsstretch.h"

#include <QMouseEvent>

TabsStretch::TabsStretch()
{
    setObjectName(QStringLiteral("ts"));
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Preferred);
    setStyleSheet(QStringLiteral("QWidget#ts { border-bottom: 1px solid #828790; }"));
}

void TabsStretch::mousePressEvent(QMouseEvent *event)
{
    pressed = true;
    dragOffset = event->globalPos() - window()->frameGeometry().topLeft();
}

void TabsStretch::mouseMoveEvent(QMouseEvent *event)
{
    if (pressed && !dragOffset.isNull())
        window()->move(event->globalPos() - dragOffset);
}

void TabsStretch::mouseReleaseEvent(QMouseEvent *)
{
    pressed = false;
}
