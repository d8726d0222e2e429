#include "widgets/mylistwidgetitem.h"

#include "core/task.h"
#include "widgets/itemprogressbar.h"

namespace {

void greyDetailColumns(QTreeWidgetItem *item)
{
    for (int column = 1; column <= 5; ++column)
        item->setData(column, Qt::ForegroundRole, QColor(0, 0, 0, 150));
}

} // namespace

MyListWidgetItem::MyListWidgetItem(QTreeWidget *parent)
    : QTreeWidgetItem(parent, 0)
{
    registerMetaTypes();
    greyDetailColumns(this);
}

MyListWidgetItem::MyListWidgetItem(int type)
    : QTreeWidgetItem(type)
{
    registerMetaTypes();
    greyDetailColumns(this);
}

MyListWidgetItem::~MyListWidgetItem() = default;

void MyListWidgetItem::setItemType(int column, MyListWidgetItem::ItemType type)
{
    setData(column, ItemTypeRole, QVariant::fromValue(type));
}

void MyListWidgetItem::setProgressColumn(int column)
{
    setItemType(column, Progress);
    setData(column, Qt::DisplayRole, QVariant::fromValue(ItemProgressBar(0, false)));
}

Task *MyListWidgetItem::taskOf(const QTreeWidgetItem *item)
{
    if (!item)
        return nullptr;
    // Read the stored address without following it: callers compare it with others.
    const QVariant value = item->data(0, TaskRole);
    if (value.userType() != qMetaTypeId<Task *>())
        return nullptr;
    return *static_cast<Task *const *>(value.constData());
}

void MyListWidgetItem::registerMetaTypes()
{
    static const bool registered = [] {
        qRegisterMetaType<Task *>("Task *");
        qRegisterMetaType<ItemProgressBar>("ItemProgressBar");
        qRegisterMetaType<MyListWidgetItem::ItemType>("MyListWidgetItem::ItemType");
        return true;
    }();
    Q_UNUSED(registered)
}
