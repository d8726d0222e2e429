/*
 * Implements a task list whose rows can be dragged within it or to another list, and which can
 * take dropped files. A press records where the mouse went down; a move then either stretches the
 * rubber band or packs the selected rows into a MyDragDropData and runs the drag. While the drag
 * is over a list, a placeholder row marks the landing place, and the drop moves own rows there or
 * reports the payload by signal. m_mutex guards the row operations and is locked again by nested
 * calls, so it must be recursive.
 */
#include "widgets/mylistwidget.h"

#include "widgets/mydragdropmimedata.h"
#include "widgets/myheaderview.h"
#include "widgets/mylistwidgetitem.h"
#include "widgets/progressdelegate.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPainter>
#include <QRubberBand>
#include <QScrollBar>
#include <QTimer>

MyListWidget::MyListWidget(QWidget *parent)
    : QTreeWidget(parent)
    , m_header(new MyHeaderView(Qt::Horizontal, this))
    , m_delegate(new ProgressDelegate(this))
    , m_rubberBand(new QRubberBand(QRubberBand::Rectangle, viewport()))
{
    qRegisterMetaType<MyDragDropData>("MyDragDropData");
    setDragDropEnabled(true);
    setDropIndicatorShown(false);
    setDragDropOverwriteMode(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHeader(m_header);
    setUniformRowHeights(true);
    setRootIsDecorated(false);
    m_header->setHighlightSections(false);
    m_header->setStretchLastSection(true);
    m_header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setItemDelegate(m_delegate);
    setSortingEnabled(true);
    setAutoScroll(true);
    setAutoScrollMargin(ScrollMargin);
    setStyleSheet(
            QStringLiteral("QTreeWidget { outline: none; } QTreeWidget::item { height: 21px; }"));
}

// dragEnabled() serves as the switch for the whole feature: the mouse, move and drop handlers test
// it.
void MyListWidget::setDragDropEnabled(bool enable)
{
    setDragEnabled(enable);
    viewport()->setAcceptDrops(enable);
    setAcceptDrops(enable);
    setDragDropMode(enable ? QAbstractItemView::DragDrop : QAbstractItemView::NoDragDrop);
}

// The base method is not virtual, so the lock is taken only for calls made through MyListWidget.
// The same goes for takeTopLevelItem and insertTopLevelItem.
void MyListWidget::setSortingEnabled(bool enable)
{
    QMutexLocker locker(&m_mutex);
    QTreeView::setSortingEnabled(enable);
}

QTreeWidgetItem *MyListWidget::takeTopLevelItem(int row)
{
    QMutexLocker locker(&m_mutex);
    return QTreeWidget::takeTopLevelItem(row);
}

void MyListWidget::insertTopLevelItem(int row, QTreeWidgetItem *item)
{
    QMutexLocker locker(&m_mutex);
    QTreeWidget::insertTopLevelItem(row, item);
}

void MyListWidget::removeRow(int row)
{
    QMutexLocker locker(&m_mutex);
    model()->removeRow(row, QModelIndex());
}

// With lock false the rows are read without taking m_mutex. The list is a snapshot, and its
// pointers stay valid only as long as the rows exist.
QList<QTreeWidgetItem *> MyListWidget::topLevelItems(bool lock)
{
    if (lock)
        m_mutex.lock();
    QList<QTreeWidgetItem *> items;
    for (int row = 0; row < topLevelItemCount(); ++row)
        items.append(topLevelItem(row));
    if (lock)
        m_mutex.unlock();
    return items;
}

// Rows for which taskOf gives null are left out, so a position in the result need not be the row
// number.
QList<Task *> MyListWidget::tasks()
{
    QMutexLocker locker(&m_mutex);
    QList<Task *> result;
    for (int row = 0; row < topLevelItemCount(); ++row) {
        if (Task *task = MyListWidgetItem::taskOf(topLevelItem(row)))
            result.append(task);
    }
    return result;
}

QList<Task *> MyListWidget::selectedTasks()
{
    QMutexLocker locker(&m_mutex);
    QList<Task *> result;
    for (QTreeWidgetItem *item : selectedItems()) {
        if (Task *task = MyListWidgetItem::taskOf(item))
            result.append(task);
    }
    return result;
}

// Adds the row to the current selection; callers wanting only this row must clear the selection
// first.
void MyListWidget::selectRow(int row)
{
    const QModelIndex first = model()->index(row, 0);
    const QModelIndex last = model()->index(row, columnCount() - 1);
    selectionModel()->select(QItemSelection(first, last), QItemSelectionModel::Select);
}

int MyListWidget::rowAt(int y) const
{
    // Gives -1 below the last row, where there is no item.
    QTreeWidgetItem *item = itemAt(0, y);
    return item ? indexOfTopLevelItem(item) : -1;
}

void MyListWidget::resetGrabbedItem()
{
    m_grabbedPixmap = QPixmap();
}

// Move events can arrive far faster than the list should scroll. The pending flag folds them into
// one step per 50 ms.
void MyListWidget::scheduleDragScroll()
{
    if (m_dragScrollPending)
        return;
    m_dragScrollPending = true;
    QTimer::singleShot(50, this, &MyListWidget::dragScroll);
}

void MyListWidget::dragScroll()
{
    // Cleared first so that the next move event can schedule another step; this method does not
    // repeat by itself. It uses the latest position, not the one that started the timer.
    m_dragScrollPending = false;
    QScrollBar *bar = verticalScrollBar();
    const int y = m_lastDragPos.y();
    if (y < ScrollMargin)
        bar->setValue(bar->value() - bar->singleStep());
    else if (y > viewport()->height() - ScrollMargin)
        bar->setValue(bar->value() + bar->singleStep());
}

void MyListWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_rubberBand->isHidden()) {
        if (!itemAt(event->pos()))
            clearSelection();
        m_pressPoint = event->pos();
        m_lastDragPos = event->pos();
        resetGrabbedItem();
        // The rubber band starts below the rows, or anywhere if dragging is off. With three rows
        // that means from 3 * RowHeight downwards.
        if (event->pos().y() >= RowHeight * topLevelItemCount() || !dragEnabled()) {
            m_rubberBand->setGeometry(QRect(m_pressPoint, QSize()));
            m_rubberBand->show();
        }
    }
    QTreeWidget::mousePressEvent(event);
}

void MyListWidget::mouseReleaseEvent(QMouseEvent *event)
{
    m_rubberBand->hide();
    viewport()->update();
    QTreeWidget::mouseReleaseEvent(event);
}

void MyListWidget::mouseMoveEvent(QMouseEvent *event)
{
    const bool dragDistance
            = (event->pos() - m_pressPoint).manhattanLength() >= QApplication::startDragDistance();
    if ((event->buttons() & Qt::LeftButton) && m_rubberBand->isHidden() && dragEnabled()
        && dragDistance) {
        MyDragDropData data;
        data.items = selectedItems();
        data.tasks = selectedTasks();
        data.source = this;
        // A drag needs at least one selected task and a row under the pointer; otherwise the move
        // is handled as an ordinary one.
        if (!data.tasks.isEmpty() && itemAt(event->pos())) {
            startRowDrag(data, event->pos());
            return;
        }
    }
    QTreeWidget::mouseMoveEvent(event);
    // Dragging up or left gives a negative size, which normalized() turns into a proper rectangle.
    m_rubberBand->setGeometry(QRect(m_pressPoint, event->pos()).normalized());
    if (event->pos().y() >= RowHeight * topLevelItemCount() && dragEnabled())
        clearSelection();
}

void MyListWidget::startRowDrag(MyDragDropData data, const QPoint &pos)
{
    // The selection need not come in row order, so the rows are sorted to stack the picture as the
    // list shows them: rows 5 and 2 are drawn with row 2 at the top and row 5 directly beneath.
    QList<int> rows;
    for (QTreeWidgetItem *item : qAsConst(data.items)) {
        const int row = indexOfTopLevelItem(item);
        if (row >= 0 && !rows.contains(row))
            rows.append(row);
    }
    std::sort(rows.begin(), rows.end());
    QPixmap picture(width(), RowHeight * rows.size());
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    for (int i = 0; i < rows.size(); ++i) {
        QRect rect = visualItemRect(topLevelItem(rows.at(i)));
        rect.setWidth(width());
        painter.drawPixmap(0, RowHeight * i, viewport()->grab(rect));
    }
    // Painting has to end before the pixmap is copied into the member and the payload.
    painter.end();
    m_grabbedPixmap = picture;
    m_lastDragPos = pos;
    data.picture = picture;
    auto *drag = new QDrag(this);
    // The drag takes ownership of the MIME data.
    drag->setMimeData(new MyDragDropMimeData(data));
    drag->setHotSpot(pos);
    // Blocks until the drag ends while events go on being handled, so a drop on this list runs
    // inside this call and rows may change meanwhile.
    drag->exec(Qt::MoveAction);
}

void MyListWidget::paintEvent(QPaintEvent *event)
{
    QTreeWidget::paintEvent(event);
    // Drawn after the base class so that the frame, the hint and the half transparent picture lie
    // on top of the empty placeholder row.
    if (m_placeholder) {
        QPainter painter(viewport());
        QRect rect = visualItemRect(m_placeholder);
        const int top = rect.y() + 1;
        const int bottom = top + rect.height() - 2;
        painter.setPen(QPen(QBrush(Qt::black, Qt::Dense4Pattern),
                            1,
                            Qt::SolidLine,
                            Qt::SquareCap,
                            Qt::BevelJoin));
        painter.drawLine(0, top, width(), top);
        painter.drawLine(0, bottom, width(), bottom);
        painter.setPen(QPen(Qt::gray, 1));
        rect.setWidth(width());
        painter.drawText(rect, Qt::AlignCenter, tr("--Drop elements here--"));
        if (!m_grabbedPixmap.isNull()) {
            painter.setOpacity(0.5);
            painter.drawPixmap(0, m_lastDragPos.y() - 10, m_grabbedPixmap);
        }
    }
    event->accept();
}

void MyListWidget::dragEnterEvent(QDragEnterEvent *event)
{
    resetGrabbedItem();
    const QMimeData *mime = event->mimeData();
    if (qobject_cast<const MyDragDropMimeData *>(mime) || (m_fileDropEnabled && mime->hasUrls()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void MyListWidget::dragMoveEvent(QDragMoveEvent *event)
{
    if (!dragEnabled()) {
        viewport()->update();
        return;
    }
    const auto *mime = qobject_cast<const MyDragDropMimeData *>(event->mimeData());
    bool foreign = false;
    if (mime && event->source() != this) {
        const MyDragDropData data = mime->dragData();
        // Rows from another list bring their picture along; it is fetched once and kept until the
        // drag leaves or drops.
        if (m_grabbedPixmap.isNull()) {
            m_grabbedPixmap = data.picture;
            foreign = true;
        }
        if (data.source != this)
            foreign = true;
    }
    // Own rows get a placeholder only if internal moves are allowed, and file drags get none.
    if ((!foreign && !m_internalMoveEnabled) || event->mimeData()->hasUrls())
        return;
    m_lastDragPos = event->pos();
    if (m_lastDragPos.y() < ScrollMargin || m_lastDragPos.y() > viewport()->height() - ScrollMargin)
        scheduleDragScroll();
    QTreeWidgetItem *target = dropTarget(m_lastDragPos.y());
    // Each new placeholder means removing and inserting a row, so own rows cause one only when the
    // target changes.
    if (target != m_lastTarget || foreign)
        placePlaceholder(target);
    m_lastTarget = target;
    viewport()->update();
}

// Finds the row before which the placeholder belongs. Null means there is no row at that height,
// and placePlaceholder then appends at the end.
QTreeWidgetItem *MyListWidget::dropTarget(int y) const
{
    QTreeWidgetItem *target = itemAt(5, y);
    if (!target)
        return nullptr;
    const int top = visualItemRect(target).top();
    // In the lower half of a row the rows land below it.
    return y > top + 10 ? itemAt(5, top + 20) : target;
}

void MyListWidget::placePlaceholder(QTreeWidgetItem *target)
{
    // The pointer is over the placeholder itself, which already marks the right place. Going on
    // would also delete the target.
    if (target && target == m_placeholder)
        return;
    // The old placeholder must go before the row is looked up, as its removal shifts the rows
    // below. With it at 1 and the target at 3, the target moves to 2, and inserting at 2 lands
    // directly above it.
    removePlaceholder();
    const int row = target ? indexOfTopLevelItem(target) : topLevelItemCount();
    m_placeholder = new MyListWidgetItem(0);
    insertTopLevelItem(row, m_placeholder);
}

void MyListWidget::removePlaceholder()
{
    if (!m_placeholder)
        return;
    const int row = indexOfTopLevelItem(m_placeholder);
    // Cleared before the row is deleted, so that a repaint caused by the removal cannot use the
    // dying item.
    m_placeholder = nullptr;
    if (row >= 0)
        removeRow(row);
}

void MyListWidget::dragLeaveEvent(QDragLeaveEvent *event)
{
    resetGrabbedItem();
    removePlaceholder();
    event->accept();
}

void MyListWidget::dropEvent(QDropEvent *event)
{
    if (!dragEnabled())
        return;
    setAutoScroll(false);
    resetGrabbedItem();
    const QMimeData *mime = event->mimeData();
    if (const auto *rows = qobject_cast<const MyDragDropMimeData *>(mime)) {
        MyDragDropData data = rows->dragData();
        data.position = event->pos();
        const bool ownRows = data.source == this && m_internalMoveEnabled;
        // Own rows dropped without a placeholder have no landing place, so nothing is moved or
        // reported.
        if (!ownRows || m_placeholder) {
            // Own rows are already in their new order when taskDropped is emitted. For rows from
            // another list the placeholder is still present then, and goes only after the signal.
            if (ownRows)
                moveDroppedRows(data);
            event->acceptProposedAction();
            emit taskDropped(data);
        }
    } else if (m_fileDropEnabled && mime->hasUrls()) {
        event->acceptProposedAction();
        emit filesDropped(mime->urls());
    } else {
        event->ignore();
    }
    removePlaceholder();
    setAutoScroll(true);
    QTimer::singleShot(0, this, &MyListWidget::resetGrabbedItem);
}

// Moves the dragged rows to the placeholder's position, keeps their order and leaves them
// selected. Needs a placeholder in the list.
void MyListWidget::moveDroppedRows(const MyDragDropData &data)
{
    QMutexLocker locker(&m_mutex);
    // Read before the placeholder is removed, since that position is lost afterwards.
    int dropRow = indexOfTopLevelItem(m_placeholder);
    removePlaceholder();
    // Only live rows count, found by comparing addresses: a row or task of the payload may have
    // been deleted while the drag ran, and its address reused since.
    QList<QTreeWidgetItem *> moving;
    int above = 0;
    for (int row = 0; row < topLevelItemCount(); ++row) {
        QTreeWidgetItem *item = topLevelItem(row);
        // Both the row and its current task must be in the payload.
        if (!data.items.contains(item) || !data.tasks.contains(MyListWidgetItem::taskOf(item)))
            continue;
        moving.append(item);
        // Each moved row above the drop position shifts that position up by one when it is taken
        // out.
        if (row < dropRow)
            ++above;
    }
    if (moving.isEmpty())
        return;
    clearSelection();
    for (QTreeWidgetItem *item : qAsConst(moving))
        takeTopLevelItem(indexOfTopLevelItem(item));
    // Example: A and D are moved in A B C D with the placeholder before D. dropRow is 3 and above
    // is 1, so they go in at 2 and 3, giving B C A D.
    const int start = qMin(dropRow - above, topLevelItemCount());
    for (int i = 0; i < moving.size(); ++i) {
        insertTopLevelItem(start + i, moving.at(i));
        selectRow(start + i);
    }
}
