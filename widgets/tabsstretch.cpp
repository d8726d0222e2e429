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
    m_pressed = true;
    m_dragOffset = event->globalPos() - window()->frameGeometry().topLeft();
}

void TabsStretch::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressed && !m_dragOffset.isNull())
        window()->move(event->globalPos() - m_dragOffset);
}

void TabsStretch::mouseReleaseEvent(QMouseEvent *)
{
    m_pressed = false;
}
