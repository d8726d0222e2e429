#pragma once

#include <QHeaderView>
#include <QPoint>

// The header of every task list: an optional tri-state check box in section 0, the queue-only
// sort of a Ctrl+click, sorting limited to a click, and a menu that shows or hides columns.
class MyHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    MyHeaderView(Qt::Orientation orientation, QAbstractItemView *parent);

    void setSortOnClick(bool enable) { sortOnClick = enable; }
    void setCheckable(bool enable) { checkable = enable; }
    void setCheckBoxOffset(QPoint offset) { checkBoxOffset = offset; }
    void setCheckState(int state);
    int checkState() const { return checkStatus; }
    bool isQueueOnlySort() const { return queueOnlySort; }

signals:
    void checkBoxStateChanged(int checked);
    void sectionAboutToBeShown(int index, Qt::Orientation orientation);
    void sectionShown(int index, Qt::Orientation orientation);
    void sectionAboutToBeHidden(int index, Qt::Orientation orientation);
    void sectionHidden(int index, Qt::Orientation orientation);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    void toggleSection(int section);

    bool sortOnClick = false;
    int checkStatus = 0;
    QPoint checkBoxOffset;
    bool checkable = false;
    bool queueOnlySort = false;
    bool m_sortingForClick = false;
};
