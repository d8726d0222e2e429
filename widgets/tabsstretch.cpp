#include "widgets/tabsstretch.h"

#include <QMouseEvent>

TabsStretch::TabsStretch()
{
    setObjectName(QStringLiteral("ts"));
    // What sits on it asks for its full width but gets by with less; asking for it as a minimum
    // made the window wider than the screen and its width follow the charts shown.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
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
