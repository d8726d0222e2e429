/*
 * Adds a check box, click-limited sorting and a column menu to a header view. A left press either
 * toggles the check box in section 0 or, if sorting on click is set, switches the tree's sorting
 * on; the matching release lets the base class sort and then switches it off again. During that
 * release isQueueOnlySort() tells slots called directly whether Ctrl was held.
 */
#include "widgets/myheaderview.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QTreeWidget>

MyHeaderView::MyHeaderView(Qt::Orientation orientation, QAbstractItemView *parent)
    : QHeaderView(orientation, parent)
{
}

// Emits no signal, unlike a click on the check box. Values other than 0 and 1 are painted as
// partially checked.
void MyHeaderView::setCheckState(int state)
{
    m_checkStatus = state;
    updateSection(0);
}

void MyHeaderView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_checkable && logicalIndexAt(event->pos()) == 0) {
        // A partially checked box goes to 0, just like a checked one.
        m_checkStatus = m_checkStatus == 0 ? 1 : 0;
        emit checkBoxStateChanged(m_checkStatus);
        updateSection(0);
        return;
    }
    auto *tree = qobject_cast<QTreeWidget *>(parent());
    if (m_sortOnClick && tree) {
        // Sorting stays on until the release has moved the indicator and sorted by it.
        tree->setSortingEnabled(true);
        m_sortingForClick = true;
    }
    QHeaderView::mousePressEvent(event);
}

void MyHeaderView::mouseReleaseEvent(QMouseEvent *event)
{
    // The flag is valid only while the base handler below runs, so a slot has to read it during
    // the sort itself.
    if (event->modifiers() & Qt::ControlModifier)
        m_queueOnlySort = true;
    QHeaderView::mouseReleaseEvent(event);
    m_queueOnlySort = false;
    if (m_sortingForClick) {
        m_sortingForClick = false;
        if (auto *tree = qobject_cast<QTreeWidget *>(parent()))
            tree->setSortingEnabled(false);
    }
}

void MyHeaderView::contextMenuEvent(QContextMenuEvent *event)
{
    if (!model())
        return;
    QMenu menu(this);
    const int count = orientation() == Qt::Horizontal ? model()->columnCount(rootIndex())
                                                      : model()->rowCount(rootIndex());
    for (int section = 0; section < count; ++section) {
        const QString text
                = model()->headerData(section, orientation(), Qt::DisplayRole).toString();
        QAction *action = menu.addAction(text);
        action->setCheckable(true);
        action->setChecked(!isSectionHidden(section));
        action->setData(section);
    }
    QAction *chosen = menu.exec(event->globalPos());
    bool isInt = false;
    // A dismissed menu yields no action; isInt then stays false and nothing is toggled.
    const int section = chosen ? chosen->data().toInt(&isInt) : -1;
    if (isInt)
        toggleSection(section);
}

// Flips one section's visibility, with one signal before the change and one after it, so listeners
// can act on either state.
void MyHeaderView::toggleSection(int section)
{
    if (isSectionHidden(section)) {
        emit sectionAboutToBeShown(section, orientation());
        showSection(section);
        emit sectionShown(section, orientation());
    } else {
        emit sectionAboutToBeHidden(section, orientation());
        hideSection(section);
        emit sectionHidden(section, orientation());
    }
}

void MyHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // Undoes whatever the base class changes on the painter, so that the check box is drawn with
    // the original settings.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (!m_checkable || logicalIndex != 0)
        return;
    QStyleOptionButton option;
    option.rect = rect.translated(m_checkBoxOffset);
    option.state = QStyle::State_Enabled;
    if (m_checkStatus == 0)
        option.state |= QStyle::State_Off;
    else if (m_checkStatus == 1)
        option.state |= QStyle::State_On;
    else
        option.state |= QStyle::State_NoChange;
    style()->drawControl(QStyle::CE_CheckBox, &option, painter, this);
}
