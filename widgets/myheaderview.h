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

    void setSortOnClick(bool enable) { m_sortOnClick = enable; }
    void setCheckable(bool enable) { m_checkable = enable; }
    void setCheckBoxOffset(QPoint offset) { m_checkBoxOffset = offset; }
    void setCheckState(int state);
    int checkState() const { return m_checkStatus; }
    bool isQueueOnlySort() const { return m_queueOnlySort; }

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

    bool m_sortOnClick = false;
    int m_checkStatus = 0;
    QPoint m_checkBoxOffset;
    bool m_checkable = false;
    bool m_queueOnlySort = false;
    bool m_sortingForClick = false;
};
