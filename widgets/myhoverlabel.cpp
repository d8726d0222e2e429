/*
 * Draws a link text in a colour chosen from the background's lightness and opens its URL when a
 * mouse button is released over it. Enter and leave events only flip m_hovered and request a
 * repaint; paintEvent turns the flag into half opacity.
 */
#include "widgets/myhoverlabel.h"

#include <QPainter>
#include <QUrl>

#include "core/settingskeys.h"
#include "core/tools.h"
#include "platform/desktopservices.h"
#include "widgets/glass.h"

MyHoverLabel::MyHoverLabel(const QString &url, const QString &text, QWidget *parent)
    : QLabel(text, parent)
    , m_url(url)
{
    setCursor(Qt::PointingHandCursor);
}

void MyHoverLabel::enterEvent(QEvent *)
{
    m_hovered = true;
    update();
}

void MyHoverLabel::leaveEvent(QEvent *)
{
    m_hovered = false;
    update();
}

void MyHoverLabel::mouseReleaseEvent(QMouseEvent *)
{
    DesktopServices::current()->openUrl(QUrl(m_url));
}

// Does not call QLabel's painting, so the text is drawn as plain text on one line area, one pixel
// in from the left.
void MyHoverLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_hovered)
        painter.setOpacity(0.5);
    QColor background = palette().color(QPalette::Window);
    if (Tools::instance()->settings()->value(Key::AppearanceTransparentMainWindow, true).toBool()) {
        const QColor glass = colorizationColor();
        background = Tools::blendColors(glass, Qt::white, glass.alphaF());
    }
    painter.setPen(background.lightnessF() > 0.7 ? Qt::black : Qt::white);
    painter.drawText(rect().adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
}
