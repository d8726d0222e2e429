#pragma once

#include <QStyledItemDelegate>

// Draws the page list of the settings dialog: icon and title on a flat band.
class SettingsItemDelegate : public QStyledItemDelegate
{
public:
    explicit SettingsItemDelegate(QObject *parent);

    void paint(QPainter *painter,
               const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
