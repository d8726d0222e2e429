/*
 * Extends QTreeWidget with a lock, its own drag state and replacements for some item methods, and
 * fixes the page numbers that MyTabBar works with. Mouse and drag events come in through the
 * protected overrides, while the press point, last drag position, last target and placeholder row
 * live in members between events. Dropped content leaves through two signals, one carrying a
 * MyDragDropData and one a list of URLs. Internal moves and file drops stay off until their
 * setters enable them.
 */
#pragma once

#include "widgets/mydragdropdata.h"

#include <QList>
#include <QMutex>
#include <QPixmap>
#include <QPoint>
#include <QTreeWidget>
#include <QUrl>

class MyHeaderView;
class ProgressDelegate;
class QRubberBand;
class Task;

// Index of a page of the main window's list stack.
enum ListPage {
    // MyTabBar compares these as raw numbers: 0 and 1 belong to its active bar, 2 and 3 to its
    // finished bar, and -1 is its answer for no page.
    ActiveDownloadsPage = 0,
    ActiveUploadsPage = 1,
    FinishedDownloadsPage = 2,
    FinishedUploadsPage = 3,
    NoListPage = -1
};

// A flat list of rows with its own header and painter, row drags that reorder the queue, file
// drops and a rubber band. Callers that walk the rows hold lock() meanwhile.
class MyListWidget : public QTreeWidget
{
    Q_OBJECT

public:
    explicit MyListWidget(QWidget *parent = nullptr);

    void setDragDropEnabled(bool enable);
    void setInternalMoveEnabled(bool enable) { m_internalMoveEnabled = enable; }
    void setFileDropEnabled(bool enable) { m_fileDropEnabled = enable; }

    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }
    // QTreeWidget's methods of this and the item methods' names are not virtual, so a call through
    // a QTreeWidget pointer bypasses these versions.
    void setSortingEnabled(bool enable);
    QTreeWidgetItem *takeTopLevelItem(int row);
    QList<QTreeWidgetItem *> topLevelItems(bool lock);
    QList<Task *> tasks();
    QList<Task *> selectedTasks();

    void selectRow(int row);
    int rowAt(int y) const;

    MyHeaderView *headerView() const { return m_header; }

public slots:
    void insertTopLevelItem(int row, QTreeWidgetItem *item);
    void removeRow(int row);
    void resetGrabbedItem();
    void scheduleDragScroll();
    void dragScroll();

signals:
    void taskDropped(MyDragDropData data);
    void filesDropped(QList<QUrl> urls);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    static constexpr int RowHeight = 21;
    static constexpr int ScrollMargin = 42;

    void startRowDrag(MyDragDropData data, const QPoint &pos);
    QTreeWidgetItem *dropTarget(int y) const;
    void placePlaceholder(QTreeWidgetItem *target);
    void removePlaceholder();
    void moveDroppedRows(const MyDragDropData &data);

    // Recursive, so a thread that holds lock() may take it again; each lock() needs its own
    // unlock().
    QRecursiveMutex m_mutex;
    QPoint m_pressPoint;
    QPoint m_lastDragPos;
    QTreeWidgetItem *m_lastTarget = nullptr;
    QTreeWidgetItem *m_placeholder = nullptr;
    QPixmap m_grabbedPixmap;
    MyHeaderView *m_header;
    ProgressDelegate *m_delegate;
    bool m_internalMoveEnabled = false;
    bool m_fileDropEnabled = false;
    bool m_dragScrollPending = false;
    QRubberBand *m_rubberBand;
};
