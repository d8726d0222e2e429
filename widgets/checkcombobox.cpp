/*
 * Turns a combo box into a list of ticks, kept in the model under Qt::CheckStateRole. Mouse and
 * Space events caught in the pop-up go through toggle() to the model, whose dataChanged signal
 * then refreshes the displayed text and reports the new selection. m_settingItems silences that
 * report while the class itself sets several items.
 */
#include "widgets/checkcombobox.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>

CheckComboBox::CheckComboBox(QWidget *parent)
    : QComboBox(parent)
{
    // These connections belong to the model present now; one set later would not be followed.
    connect(model(), &QAbstractItemModel::rowsInserted, this, &CheckComboBox::makeCheckable);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, &CheckComboBox::updateDisplayText);
    connect(model(),
            &QAbstractItemModel::dataChanged,
            this,
            [this](const QModelIndex &, const QModelIndex &, const QVector<int> &roles) {
                itemsChanged(roles);
            });
    // Some styles draw the pop-up as a menu, which marks the current item instead of the ticks.
    setItemDelegate(new QStyledItemDelegate(this));
    // Filters installed later run first: the pop-up's own filter would close it on a release.
    view()->viewport()->installEventFilter(this);
    // Keys arrive at the view and mouse events at its viewport, so both need the filter.
    view()->installEventFilter(this);
}

QStringList CheckComboBox::checkedItems() const
{
    QStringList items;
    for (int i = 0; i < count(); ++i) {
        if (itemCheckState(i) == Qt::Checked)
            items << itemText(i);
    }
    return items;
}

// Emits at most one signal, and none if the ticked texts stay the same. Texts that match no item
// are ignored.
void CheckComboBox::setCheckedItems(const QStringList &items)
{
    const QStringList before = checkedItems();
    m_settingItems = true;
    for (int i = 0; i < count(); ++i)
        setItemCheckState(i, items.contains(itemText(i)) ? Qt::Checked : Qt::Unchecked);
    m_settingItems = false;
    updateDisplayText();
    if (checkedItems() != before)
        emit checkedItemsChanged(checkedItems());
}

// An item with no stored state reads as 0, which is Qt::Unchecked.
Qt::CheckState CheckComboBox::itemCheckState(int index) const
{
    return Qt::CheckState(itemData(index, Qt::CheckStateRole).toInt());
}

void CheckComboBox::setItemCheckState(int index, Qt::CheckState state)
{
    setItemData(index, state, Qt::CheckStateRole);
}

void CheckComboBox::showPopup()
{
    // The click that opens the pop-up may be released over the list; with no press seen there, it
    // toggles nothing.
    m_pressedInList = false;
    QComboBox::showPopup();
}

bool CheckComboBox::eventFilter(QObject *watched, QEvent *event)
{
    QAbstractItemView *list = view();
    if (watched == list->viewport()) {
        if (event->type() == QEvent::MouseButtonPress)
            m_pressedInList = true;
        if (event->type() != QEvent::MouseButtonRelease)
            return QComboBox::eventFilter(watched, event);
        const QModelIndex index = list->indexAt(static_cast<QMouseEvent *>(event)->pos());
        if (index.isValid() && m_pressedInList)
            toggle(index);
        m_pressedInList = false;
        // Swallowing a release on an item keeps the pop-up open.
        return index.isValid();
    }
    if (watched == list && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
        toggle(list->currentIndex());
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}

void CheckComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The base class would show the current item; this shows the ticked ones, such as "A, C".
    option.currentText = m_displayText;
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void CheckComboBox::makeCheckable(const QModelIndex &parent, int first, int last)
{
    // Combo box indexes count top-level rows, so nested ones are skipped.
    if (parent.isValid())
        return;
    m_settingItems = true;
    for (int i = first; i <= last; ++i) {
        // A state the row already carries is kept.
        if (itemData(i, Qt::CheckStateRole).isNull())
            setItemCheckState(i, Qt::Unchecked);
    }
    m_settingItems = false;
}

void CheckComboBox::itemsChanged(const QVector<int> &roles)
{
    updateDisplayText();
    // An empty role list means that any role may have changed.
    const bool checks = roles.isEmpty() || roles.contains(Qt::CheckStateRole);
    if (checks && !m_settingItems)
        emit checkedItemsChanged(checkedItems());
}

void CheckComboBox::toggle(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const bool checked = itemCheckState(index.row()) == Qt::Checked;
    setItemCheckState(index.row(), checked ? Qt::Unchecked : Qt::Checked);
}

void CheckComboBox::updateDisplayText()
{
    const QString text = checkedItems().join(QStringLiteral(", "));
    if (text == m_displayText)
        return;
    m_displayText = text;
    update();
}
