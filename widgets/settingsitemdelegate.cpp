/*
 * Paints a settings row itself from the model's icon and title, without handing anything to the
 * style or the base class. Background, icon and text go down in that order, at fixed offsets from
 * the row's left edge.
 */
#include "widgets/settingsitemdelegate.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>

#include "core/settingskeys.h"
#include "core/tools.h"

SettingsItemDelegate::SettingsItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void SettingsItemDelegate::paint(QPainter *painter,
                                 const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    // The view paints further rows with this painter, so the pen and font set here must not leak.
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    if (selected)
        painter->fillRect(option.rect, QColor(3, 130, 136));
    else if (option.state & QStyle::State_MouseOver)
        painter->fillRect(option.rect, QApplication::palette().base());
    const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
    if (!icon.isNull())
        painter->drawPixmap(option.rect.topLeft() + QPoint(25, 4),
                            icon.pixmap(16, 16, QIcon::Normal, QIcon::On));
    QColor text = selected ? QColor(246, 246, 246) : QColor(73, 73, 73);
    // With this setting on, the palette's colour wins even on a selected row.
    if (Tools::instance()->settings()->value(Key::MainModifyPalette, false).toBool())
        text = option.palette.windowText().color();
    painter->setPen(text);
    painter->setFont(option.font);
    // The icon ends at 25 + 16 = 41, which leaves 5 pixels before the text.
    painter->drawText(option.rect.adjusted(46, 0, 0, 0),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}

QSize SettingsItemDelegate::sizeHint(const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    return QSize(QFontMetrics(option.font).horizontalAdvance(index.data(Qt::DisplayRole).toString())
                         + 20,
                 24);
}
