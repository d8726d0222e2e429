#pragma once

#include <QObject>
#include <QStringList>
#include <QVector>

class QTreeWidget;

// The default column widths of a task list: the widths chosen for a narrower font, widened to
// what the column's typical values and header text need, and the columns of free text (names,
// progress, folders) by the list's font. Those give width back while the list is narrower than
// all columns, until a restored state or the user sizes a column.
class ListColumns : public QObject
{
public:
    enum ListKind { ActiveList, FinishedList };

    static void setDefaultWidths(QTreeWidget *list, ListKind kind);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Column
    {
        int width = 0;
        QStringList typical;
        bool withIcon = false;
        bool elastic = false;
    };

    ListColumns(QTreeWidget *list, const QVector<Column> &columns);

    static QVector<Column> columnsOf(ListKind kind);
    int cellWidth(const Column &column) const;
    void fit();
    bool untouched() const;

    QTreeWidget *m_list;
    QVector<int> m_natural;
    QVector<int> m_floor;
    QVector<int> m_applied;
};
