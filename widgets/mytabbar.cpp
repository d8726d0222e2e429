/*
 * Draws a row of tabs and translates between tab indices and the four list pages, depending on the
 * session's download and upload rights. The flag m_noCurrentTab stands for "no page of this bar is
 * shown", a state the base class's current index does not express while tabs exist. setCurrentPage
 * sets the flag or selects a tab, currentChanged clears it through handleTabChanged, and both
 * currentPage and the painting consult it. Painting goes either to the system style or to
 * paintTab, which builds its colours from the window or glass colour.
 */
#include "widgets/mytabbar.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionTab>
#include <QStylePainter>

#include "core/sessioninfo.h"
#include "core/settingskeys.h"
#include "core/tools.h"
#include "widgets/glass.h"

namespace {

QPainterPath tabPath(const QRectF &rect)
{
    // arcTo takes the box around a whole ellipse, so the setting is the corner's diameter: 10
    // gives a 10 x 10 box and a curve of radius 5. The path stays open at the bottom, so stroking
    // it draws no line there.
    const qreal radius
            = Tools::instance()->settings()->value(Key::AppearanceTabRoundness, 10).toInt();
    const qreal x = rect.x();
    const qreal y = rect.y();
    QPainterPath path(QPointF(x, y + rect.height()));
    path.lineTo(x, y + radius);
    path.arcTo(QRectF(x, y, radius, radius), 180, -90);
    path.arcTo(QRectF(x + rect.width() - radius, y, radius, radius), 90, -90);
    path.lineTo(x + rect.width() - 0.5, y + rect.height() + 1);
    return path;
}

// Callers add to the saturation freely, as 0.95 + 0.15 is cut to 1 here. Lightness is not bounded,
// so they must bring it into 0 to 1 themselves.
QColor fromHsl(qreal hue, qreal saturation, qreal lightness)
{
    return QColor::fromHslF(hue, qBound(0.0, saturation, 1.0), lightness);
}

QColor tabBaseColor(const QPalette &palette)
{
    if (!Tools::instance()->settings()->value(Key::AppearanceTransparentMainWindow, true).toBool())
        return palette.color(QPalette::Window);
    const QColor glass = colorizationColor();
    return Tools::blendColors(glass, Qt::white, glass.alphaF());
}

QLinearGradient tabGradient(const QRectF &rect, const QColor &base, QStyle::State state)
{
    const qreal h = base.hslHueF();
    const qreal s = base.hslSaturationF();
    const qreal l = base.lightnessF();
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    // Tested before the hover state, so a selected tab looks the same under the pointer. Its top
    // is lightened by 0.5 but never beyond 0.9: a base of 0.3 gives 0.8, one of 0.6 gives 0.9.
    if (state & QStyle::State_Selected) {
        gradient.setColorAt(1, Qt::white);
        gradient.setColorAt(0, fromHsl(h, s + 0.15, qBound(0.0, l + 0.5, 0.9)));
    } else if (state & QStyle::State_MouseOver) {
        gradient.setColorAt(0, fromHsl(h, s, qBound(0.0, l + 0.07, 1.0)));
        gradient.setColorAt(1, fromHsl(h, s, qBound(0.0, l + 0.04, 1.0)));
    } else {
        QColor top = base;
        top.setAlphaF(0.5);
        gradient.setColorAt(0, top);
        gradient.setColorAt(1, fromHsl(h, s + 0.1, qBound(0.0, l - 0.1, 1.0)));
    }
    return gradient;
}

QColor outlineColor(const QColor &base)
{
    QColor color = Tools::overlayColors(Qt::black, base);
    // Keeps a vivid outline dark enough to show: at lightness 0.5 it drops to 0.4 with hue and
    // saturation unchanged.
    if (color.lightnessF() > 0.4 && color.hsvSaturationF() > 0.9)
        color = QColor::fromHslF(color.hslHueF(), color.hslSaturationF(), 0.4);
    return color;
}

// An icon without any available size (an SVG, a missing resource) still has a 16 x 16 pixmap.
QPixmap tabIconPixmap(const QIcon &icon)
{
    const QList<QSize> sizes = icon.availableSizes();
    return icon.pixmap(sizes.isEmpty() ? QSize(16, 16) : sizes.first(), QIcon::Normal, QIcon::On);
}

} // namespace

MyTabBar::MyTabBar(QWidget *parent, bool activePages)
    : QTabBar(parent)
    , m_activePages(activePages)
{
    setExpanding(false);
    setUsesScrollButtons(false);
    // Connected before an owner can connect anything, so the flag is already cleared when the
    // owner's slot asks for currentPage().
    connect(this, &QTabBar::currentChanged, this, &MyTabBar::handleTabChanged);
}

void MyTabBar::setCurrentPage(int page)
{
    // With both rights downloads are tab 0 and uploads tab 1; with the upload right alone uploads
    // move to tab 0. If just one right is held and the page needs the other, the selection stays
    // as it was.
    const bool owned = m_activePages ? page == 0 || page == 1 : page == 2 || page == 3;
    const bool downloadPage = page == 0 || page == 2;
    if (!owned) {
        m_noCurrentTab = true;
    } else if (sessionRecord.hasRight(RightsFlag::CanDownload)) {
        if (downloadPage)
            selectTab(0);
        else if (sessionRecord.hasRight(RightsFlag::CanUpload))
            selectTab(1);
    } else if (!sessionRecord.hasRight(RightsFlag::CanUpload)) {
        m_noCurrentTab = true;
    } else if (!downloadPage) {
        selectTab(0);
    }
    // Setting the flag does not touch the base class, so the repaint has to be requested here.
    update();
}

int MyTabBar::currentPage() const
{
    if (m_noCurrentTab)
        return -1;
    // The reverse of setCurrentPage: index 0 of the finished bar means page 2 with the download
    // right and page 3 with the upload right alone.
    const int uploadPage = m_activePages ? 1 : 3;
    if (sessionRecord.hasRight(RightsFlag::CanDownload)) {
        if (currentIndex() == 0)
            return m_activePages ? 0 : 2;
        return sessionRecord.hasRight(RightsFlag::CanUpload) ? uploadPage : -1;
    }
    return sessionRecord.hasRight(RightsFlag::CanUpload) && currentIndex() == 0 ? uploadPage : -1;
}

void MyTabBar::handleTabChanged(int)
{
    m_noCurrentTab = false;
}

// Emitted even when the index stays, so the main window always switches its page; when the index
// changes the base class emits it too, and receivers take the repeat.
void MyTabBar::selectTab(int index)
{
    setCurrentIndex(index);
    // When the index did not change, this is also what clears m_noCurrentTab.
    emit currentChanged(index);
}

// A click on the tab that is still the internal current index would otherwise change nothing.
void MyTabBar::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that changed the index has already cleared the flag, so the signal is not repeated
    // for it.
    if (m_noCurrentTab)
        emit currentChanged(currentIndex());
    QTabBar::mouseReleaseEvent(event);
    update();
}

void MyTabBar::paintEvent(QPaintEvent *)
{
    const bool systemTabs
            = Tools::instance()->settings()->value(Key::AppearanceSystemTabs, false).toBool();
    const QString styleName = QApplication::style()->objectName();
    const bool growRect
            = styleName == QLatin1String("fusion") || styleName == QLatin1String("windows");
    QStylePainter painter(this);
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab option;
        initStyleOption(&option, i);
        if (growRect)
            option.rect.adjust(0, 0, 0, 1);
        if (m_noCurrentTab)
            option.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        if (systemTabs) {
            painter.drawControl(QStyle::CE_TabBarTab, option);
            continue;
        }
        paintTab(&painter, option);
        if (!(option.state & QStyle::State_Selected)) {
            painter.save();
            painter.setPen(QColor(130, 135, 144));
            painter.drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
            painter.restore();
        }
    }
}

void MyTabBar::paintTab(QPainter *painter, const QStyleOptionTab &option) const
{
    // Widening by a pixel on each side cancels the inset of the outline path below, so the outline
    // runs along the option's own left and right edges, and the fill is clipped one pixel further
    // in.
    QRect r = option.rect.adjusted(-1, 0, 1, 0);
    const QColor base = tabBaseColor(palette());
    QColor text = base.lightnessF() > 0.7 ? Qt::black : Qt::white;
    if (option.state & QStyle::State_Selected)
        text = Qt::black;

    if (!isActiveWindow())
        painter->setOpacity(0.5);
    painter->setClipPath(tabPath(r.adjusted(2, 2, -2, 0)));
    painter->fillRect(r.adjusted(1, 1, -1, 0), tabGradient(r, base, option.state));
    painter->setOpacity(1.0);
    // The clip must go before the outline is stroked, since the outline lies outside it.
    painter->setClipping(false);

    painter->setBrush(Qt::NoBrush);
    QColor outline = outlineColor(base);
    painter->setPen(QPen(outline, 1));
    painter->drawPath(tabPath(r.adjusted(1, 1, -1, 0)));
    // The second stroke darkens the same outline at half strength; the third puts a light edge one
    // pixel inside it.
    painter->setOpacity(0.5);
    painter->setPen(QPen(Tools::overlayColors(Qt::black, outline), 1));
    painter->drawPath(tabPath(r.adjusted(1, 1, -1, 0)));
    painter->setOpacity(0.7);
    painter->setPen(QPen(Tools::softLightColors(base, Qt::white), 1));
    painter->drawPath(tabPath(r.adjusted(2, 2, -2, 0)));

    r.setTop(r.top() + 2);
    painter->setOpacity(1.0);
    painter->setPen(text);
    painter->drawText(r.adjusted(29, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, option.text);
    const QPixmap icon = tabIconPixmap(option.icon);
    // A 16 pixel icon in a height of 26 starts 5 pixels down and ends at x + 23, which leaves 6
    // pixels before the text at 29.
    painter->drawPixmap(r.x() + 7, r.y() + (r.height() - icon.height()) / 2, icon);
}
