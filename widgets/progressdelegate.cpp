/*
 * Paints a list cell in layers: the program's own selection frame where that is chosen, then the
 * standard item painting, then a bar on top when the display value is an ItemProgressBar. Two
 * settings, read anew at each paint, choose independently between the style's look and the
 * program's for the selection and for the bar. Nothing is kept between cells, so a selected row's
 * frame comes together from the pieces its cells draw.
 */
#include "widgets/progressdelegate.h"

#include "core/settingskeys.h"
#include "core/tools.h"
#include "widgets/itemprogressbar.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionProgressBar>
#include <QTreeWidget>

namespace {

// Draws one cell's share of the row's frame: the fill with the top and bottom lines, the left side
// in column 0 and the right side in the last column.
void paintSelectionFrame(QPainter *painter,
                         const QStyleOptionViewItem &option,
                         const QModelIndex &index)
{
    const auto *tree
            = qobject_cast<const QTreeWidget *>(index.model() ? index.model()->parent() : nullptr);
    const int columns = tree ? tree->columnCount() : 1;
    const int w = option.rect.width();
    const int h = option.rect.height();
    const bool first = index.column() == 0;
    const bool last = index.column() == columns - 1;
    painter->save();
    painter->translate(option.rect.topLeft());
    painter->fillRect(QRect(0, 0, w, h), QColor(194, 200, 218, 200));
    painter->setPen(QPen(QColor(10, 36, 106), 1));
    painter->drawLine(first ? 1 : 0, 0, w - (last ? 1 : 0), 0);
    painter->drawLine(first ? 1 : 0, h - 1, w - (last ? 1 : 0), h - 1);
    if (first)
        painter->drawLine(1, 0, 1, h - 1);
    if (last)
        painter->drawLine(w - 1, 0, w - 1, h - 1);
    painter->restore();
}

void paintSystemBar(QPainter *painter, const QRect &rect, const ItemProgressBar &bar)
{
    QStyleOptionProgressBar option;
    option.state = QStyle::State_Enabled;
    option.direction = QApplication::layoutDirection();
    option.rect = rect;
    option.fontMetrics = QApplication::fontMetrics();
    option.minimum = 0;
    option.maximum = 100;
    option.progress = bar.percent;
    option.text = QString::number(bar.percent) + QLatin1Char('%');
    option.textVisible = true;
    option.textAlignment = Qt::AlignCenter;
    QApplication::style()->drawControl(QStyle::CE_ProgressBar, &option, painter);
}

void paintOwnBar(QPainter *painter, const QRect &rect, const ItemProgressBar &bar)
{
    // Capped so that neither the fill nor the text passes 100: a value of 130 is drawn as a full
    // bar reading 100%.
    const int percent = qMin<int>(bar.percent, 100);
    const int w = rect.width();
    const int h = rect.height();
    const QString text = QString::number(percent) + QLatin1Char('%');
    painter->save();
    painter->translate(rect.topLeft());
    painter->setPen(QPen(QColor(109, 109, 109), 1));
    painter->drawRect(1, 1, w - 2, h - 3);
    painter->drawTiledPixmap(QRect(2, 2, w - 3, h - 4), QPixmap(QStringLiteral(":/Kavro/pbg")));
    // In a rect 103 wide, 45 percent fills int(100 * 45 / 100.0) = 45 pixels; at 0 percent the
    // rect is empty and nothing is tiled.
    const QRect filled(2, 2, int((w - 3) * percent / 100.0), h - 4);
    const QString fill = bar.done ? QStringLiteral(":/Kavro/pfgg") : QStringLiteral(":/Kavro/pfgb");
    if (!filled.isEmpty())
        painter->drawTiledPixmap(filled, QPixmap(fill));
    painter->setPen(QColor(89, 89, 89));
    painter->drawText(QRect(0, 0, w, h), Qt::AlignCenter, text);
    // The text is drawn again in white, clipped to the fill, so it changes colour where the fill's
    // edge crosses it.
    if (!bar.done) {
        painter->setClipRect(filled);
        painter->setPen(Qt::white);
        painter->drawText(QRect(0, 0, w, h), Qt::AlignCenter, text);
    }
    painter->restore();
}

} // namespace

ProgressDelegate::ProgressDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void ProgressDelegate::paint(QPainter *painter,
                             const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    QSettings *settings = Tools::instance()->settings();
    QStyleOptionViewItem copy(option);
    copy.state &= ~QStyle::State_HasFocus;
    if (!settings->value(Key::AppearanceSystemListItems, true).toBool()) {
        // Cleared in the copy alone, so the base class paints no highlight over the frame while
        // option still tells that the row is selected. The frame comes before the base paint, or
        // its fill would cover the cell's text.
        copy.state &= ~QStyle::State_Selected;
        if (option.state & QStyle::State_Selected)
            paintSelectionFrame(painter, option, index);
    }
    QStyledItemDelegate::paint(painter, copy, index);
    const QVariant value = index.data(Qt::DisplayRole);
    if (value.userType() != qMetaTypeId<ItemProgressBar>())
        return;
    const ItemProgressBar bar = value.value<ItemProgressBar>();
    const QRect rect = option.rect.adjusted(0, 2, 0, -2);
    if (settings->value(Key::AppearanceSystemProgressBar, false).toBool())
        paintSystemBar(painter, rect, bar);
    else
        paintOwnBar(painter, rect, bar);
}
