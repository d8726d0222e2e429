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
    Q_OBJECT

public:
    enum ListKind { ActiveList, FinishedList };

    static void setDefaultWidths(QTreeWidget *list, ListKind kind);
    // Sizes the value columns again for the texts of the language now in use; a column whose
    // width is not the one they gave before, as the user dragged it, keeps it.
    static void retranslate(QTreeWidget *list);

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

    ListColumns(QTreeWidget *list, ListKind kind);

    static QVector<Column> columnsOf(ListKind kind);
    int leastWidth(const Column &column, int index) const;
    int naturalWidth(const Column &column, int index) const;
    int cellWidth(const Column &column) const;
    void refit();
    void fit();
    bool untouched() const;

    QTreeWidget *m_list;
    ListKind m_kind;
    QVector<int> m_natural;
    QVector<int> m_floor;
    QVector<int> m_applied;
};
