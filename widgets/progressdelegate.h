#pragma once

#include <QStyledItemDelegate>

// Draws the progress cells of a list as bars and, unless the system's look is chosen, the
// program's own frame around a selected row.
class ProgressDelegate : public QStyledItemDelegate
{
public:
    explicit ProgressDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter,
               const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};
