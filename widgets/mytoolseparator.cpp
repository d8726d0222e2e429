/*
 * Paints a dark and a white line side by side as a groove, across the direction of the tool bar it
 * sits in. The orientation is worked out at construction and again on each paint, and the line
 * colour follows the transparency setting of the bar it belongs to.
 */
#include "widgets/mytoolseparator.h"

#include <QPaintEvent>
#include <QPainter>
#include <QToolBar>

#include "core/settingskeys.h"
#include "core/tools.h"
#include "widgets/glass.h"

MyToolSeparator::MyToolSeparator(bool statusBar)
    : QWidget(nullptr)
    , m_statusBar(statusBar)
{
    updateOrientation();
}

// The maximum is restored each time, since a fixed size in one direction caps it.
void MyToolSeparator::updateOrientation()
{
    // Outside a QToolBar the last orientation stays, which is vertical at first; the constructor
    // passes no parent, so it begins that way.
    if (const auto *bar = qobject_cast<QToolBar *>(parentWidget()))
        m_orientation = bar->orientation() == Qt::Horizontal ? Qt::Vertical : Qt::Horizontal;
    if (m_orientation == Qt::Vertical) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::MinimumExpanding);
        setFixedWidth(6);
        setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
        setFixedHeight(6);
        setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

void MyToolSeparator::paintEvent(QPaintEvent *event)
{
    // Picks up a changed parent or a turned tool bar without needing a signal from either.
    updateOrientation();
    QSettings *settings = Tools::instance()->settings();
    const bool opaque = m_statusBar
            ? !settings->value(Key::AppearanceTransparentStatusBar, false).toBool()
            : !settings->value(Key::AppearanceTransparentMainWindow, true).toBool();
    QColor line = palette().color(QPalette::Window).darker(200);
    if (!opaque) {
        line = colorizationColor();
        // The glass colour's own alpha is dropped so that the painter's opacity alone decides how
        // strong the line is.
        line.setAlpha(255);
    }
    const int h = event->rect().height();
    const int w = event->rect().width();
    QPainter painter(this);
    painter.setOpacity(0.55);
    if (m_orientation == Qt::Vertical) {
        painter.setPen(line);
        painter.drawLine(2, 4, 2, h - 4);
        painter.setPen(Qt::white);
        painter.drawLine(3, 4, 3, h - 4);
    } else {
        painter.setPen(line);
        painter.drawLine(4, 2, w - 4, 2);
        painter.setPen(Qt::white);
        painter.drawLine(4, 3, w - 4, 3);
    }
}
