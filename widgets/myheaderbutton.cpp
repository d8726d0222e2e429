/*
 * Paints a button as a tab whose colours derive from one base colour, either the window colour or
 * the glass colour blended with white. paintEvent picks that base, fills the tab through
 * gradient(), then calls paintOutline and paintLabel, and blanks the panel rectangle last. The
 * helpers share one painter and leave its opacity changed, so each step sets the opacity it needs
 * as a fraction of m_opacity.
 */
#include "widgets/myheaderbutton.h"

#include "core/settingskeys.h"
#include "core/tools.h"
#include "widgets/glass.h"

#include <QPainter>

namespace {

// Keeps a shifted saturation or lightness in range, because QColor::fromHslF returns an invalid
// colour for components outside 0 to 1.
qreal clamped(qreal value, qreal high = 1.0)
{
    return qBound<qreal>(0.0, value, high);
}

} // namespace

MyHeaderButton::MyHeaderButton(QWidget *parent)
    : QPushButton(parent)
{
}

QPainterPath MyHeaderButton::tabPath(const QRect &rect, int radius)
{
    // The lower bound of 5 keeps the r - 4 and r - 5 arc sizes below from turning negative; a
    // radius of 14 becomes 9.
    const qreal r = qBound(5, radius, 9);
    const qreal x = rect.x();
    const qreal y = rect.y();
    const qreal w = rect.width();
    const qreal h = rect.height();
    QPainterPath path;
    path.moveTo(x, y + h - r);
    path.lineTo(x, y + r);
    // Arc angles are degrees counted anticlockwise from three o'clock, so a negative sweep runs
    // clockwise. Each arcTo also draws a line from the current point to the start of its arc.
    path.arcTo(QRectF(x, y, r, r), 180, -90);
    path.arcTo(QRectF(x + w - r, y, r, r), 90, -90);
    path.lineTo(x + w - 1, y + h - r - 1);
    path.arcTo(QRectF(x + w - r + 3, y + h - r + 5, r - 4, r - 4), 0, -90);
    path.lineTo(x + r - 1, y + h);
    path.arcTo(QRectF(x, y + h - r, r - 5, r), 270, -90);
    path.closeSubpath();
    return path;
}

// Chooses the fill for the pressed, hovered or normal state; panel mode always takes the normal
// one. textColor is written only when pressed, so the caller must have set it beforehand. The hue
// is passed on unclamped, since it is -1 for a grey and fromHslF accepts that.
QGradient MyHeaderButton::gradient(const QColor &base, QColor *textColor) const
{
    QLinearGradient gradient(rect().topLeft(), rect().bottomLeft());
    qreal h, s, l;
    base.getHslF(&h, &s, &l);
    if (isDown() && !m_panelMode) {
        gradient.setColorAt(1, Qt::white);
        // The cap of 0.9 keeps the top darker than the white bottom: a lightness of 0.6 gives 1.1,
        // which becomes 0.9.
        gradient.setColorAt(0, QColor::fromHslF(h, clamped(s + 0.15), clamped(l + 0.5, 0.9)));
        *textColor = Qt::black;
    } else if (underMouse() && !m_panelMode) {
        gradient.setColorAt(0, QColor::fromHslF(h, s, clamped(l + 0.05)));
        gradient.setColorAt(1, QColor::fromHslF(h, s, clamped(l + 0.02)));
    } else {
        QColor top = base;
        if (!m_panelMode)
            top.setAlphaF(0.5);
        gradient.setColorAt(0, top);
        gradient.setColorAt(1, QColor::fromHslF(h, clamped(s + 0.1), clamped(l - 0.1)));
    }
    return gradient;
}

void MyHeaderButton::paintOutline(QPainter *painter,
                                  const QColor &base,
                                  const QRect &rect,
                                  int radius) const
{
    QColor outline = Tools::overlayColors(Qt::black, base);
    // Light and strongly saturated outlines are brought down to a lightness of 0.4.
    if (outline.lightnessF() > 0.4 && outline.hsvSaturationF() > 0.9)
        outline.setHslF(outline.hslHueF(), outline.hslSaturationF(), 0.4);
    const QPainterPath outer = tabPath(rect.adjusted(0, 0, -1, -1), radius);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(outline, 1));
    painter->drawPath(outer);
    // The same path is drawn again at half strength to deepen the edge, then a highlight is drawn
    // one pixel further in.
    painter->setOpacity(m_opacity * 0.5);
    painter->setPen(QPen(Tools::overlayColors(Qt::black, outline), 1));
    painter->drawPath(outer);
    painter->setOpacity(m_opacity * 0.7);
    painter->setPen(QPen(Tools::softLightColors(base, Qt::white), 1));
    painter->drawPath(tabPath(rect.adjusted(1, 1, -2, -2), radius));
}

void MyHeaderButton::paintLabel(QPainter *painter, const QColor &textColor) const
{
    QRect rect = this->rect().adjusted(0, -1, 0, 0);
    if (isDown())
        rect.adjust(1, 1, 1, 1);
    painter->setOpacity(m_opacity);
    painter->setPen(textColor);
    if (icon().isNull()) {
        painter->drawText(rect, Qt::AlignCenter, text());
        return;
    }
    const QList<QSize> sizes = icon().availableSizes(QIcon::Normal, QIcon::On);
    // An icon without fixed sizes (SVG, missing file) still has a small pixmap to offer.
    const QSize size = sizes.isEmpty() ? QSize(16, 16) : sizes.first();
    const QPixmap pixmap = icon().pixmap(size, QIcon::Normal, QIcon::On);
    painter->drawPixmap(rect.x() + 1, rect.y() + (rect.height() - pixmap.height()) / 2, pixmap);
    painter->drawText(rect.adjusted(21, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
}

void MyHeaderButton::paintEvent(QPaintEvent *)
{
    QSettings *settings = Tools::instance()->settings();
    const bool glass = settings->value(Key::AppearanceTransparentMainWindow, true).toBool()
            && isCompositionEnabled();
    QColor base = palette().color(QPalette::Window);
    QColor background = base;
    if (glass) {
        const QColor glassColor = colorizationColor();
        base = Tools::blendColors(glassColor, Qt::white, glassColor.alphaF());
        background = Qt::transparent;
    }
    const QRect r = rect();
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    if (m_panelMode && m_opacity == 1.0) {
        // Source mode replaces the pixels, alpha included; with normal blending a transparent
        // background would change nothing.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(r.adjusted(1, 0, -2, -1), background);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    const int radius = qMax(0, settings->value(Key::AppearanceTabRoundness, 10).toInt() - 1);
    // Must come before gradient(), which may override it for a pressed button.
    QColor textColor = base.lightnessF() > 0.7 ? Qt::black : Qt::white;
    const QGradient fill = gradient(base, &textColor);
    if (!window()->isActiveWindow())
        painter.setOpacity(m_opacity * 0.5);
    painter.setClipPath(tabPath(r.adjusted(1, 1, -2, -2), radius));
    painter.fillRect(r.adjusted(1, 1, -1, 0), fill);
    painter.setOpacity(m_opacity);
    // The outline runs just outside the clip path and would be cut off if clipping stayed on.
    painter.setClipping(false);
    paintOutline(&painter, base, r, radius);
    paintLabel(&painter, textColor);
    // Comes last because it has to wipe out the parts of the fill and outline that lie inside the
    // panel rectangle.
    if (!m_panelRect.isNull() && m_opacity >= 0.5) {
        painter.setOpacity(m_opacity);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(m_panelRect, background);
    }
}
