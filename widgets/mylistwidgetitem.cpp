/*
 * Sorts the rows of a task list by two criteria in turn. operator< first places rows by the state
 * of the Task whose address sits in column 0, and hands the pairs this leaves open to
 * lessByColumn. That method picks a comparison by the kind setItemType stored on the column,
 * mostly by parsing the displayed text back into numbers. A sort follows the stored task
 * addresses, so the tasks must outlive it.
 */
#include "widgets/mylistwidgetitem.h"

#include "core/task.h"
#include "core/tools.h"
#include "widgets/itemprogressbar.h"
#include "widgets/myheaderview.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

// The role values every row holds alike are made once; each row shares them.
void greyDetailColumns(QTreeWidgetItem *item)
{
    static const QVariant grey = QColor(0, 0, 0, 150);
    for (int column = 1; column <= 5; ++column)
        item->setData(column, Qt::ForegroundRole, grey);
}

bool isQueued(const Task *task)
{
    return task->status() == Task::Queued;
}

struct SizeAndTime
{
    qint64 size;
    int time;
};

SizeAndTime parseSizeWithTime(const QString &text)
{
    // The option makes the groups take as little as they can, so "12 MB (3 min)" splits into "12
    // MB" and "3 min" and the space before the bracket stays out of the first group.
    static const QRegularExpression pattern(QStringLiteral("(.*)\\s*\\((.*)\\)"),
                                            QRegularExpression::InvertedGreedinessOption);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return {Tools::parseSize(text), 0};
    return {Tools::parseSize(match.captured(1)), Tools::parseDuration(match.captured(2))};
}

// Times decide when both sides have one, sizes when neither has. In a mixed pair the side without
// a time is the smaller: size 900 with time 0 comes before size 100 with time 30. A time that
// parses to 0 counts as none.
bool lessSizeWithTime(const QString &mine, const QString &theirs)
{
    const SizeAndTime a = parseSizeWithTime(mine);
    const SizeAndTime b = parseSizeWithTime(theirs);
    if (a.time != 0 && b.time != 0)
        return a.time < b.time;
    if (a.time == 0 && b.time == 0)
        return a.size < b.size;
    return a.time == 0;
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

MyListWidgetItem::MyListWidgetItem(const MyListWidgetItem &other) = default;

MyListWidgetItem::~MyListWidgetItem() = default;

void MyListWidgetItem::setItemType(int column, MyListWidgetItem::ItemType type)
{
    // Indexed by the enum value, so the entries must stay in the order of ItemType, 0 to 5.
    static const QVariant types[] = {QVariant::fromValue(Text),
                                     QVariant::fromValue(Size),
                                     QVariant::fromValue(SizeWithTime),
                                     QVariant::fromValue(Time),
                                     QVariant::fromValue(Progress),
                                     QVariant::fromValue(DateTime)};
    setData(column,
            ItemTypeRole,
            type >= Text && type <= DateTime ? types[type] : QVariant::fromValue(type));
}

void MyListWidgetItem::setProgressColumn(int column)
{
    setItemType(column, Progress);
    setData(column, Qt::DisplayRole, QVariant::fromValue(ItemProgressBar(0, false)));
}

// Rows of queued tasks compare equal to each other and to rows without a task, so the stable
// sort keeps them in queue order below the other task rows, in either direction.
bool MyListWidgetItem::operator<(const QTreeWidgetItem &other) const
{
    QTreeWidget *tree = treeWidget();
    const auto *header = tree ? qobject_cast<MyHeaderView *>(tree->header()) : nullptr;
    const bool queueOnly = header && header->isQueueOnlySort();
    const bool ascending = !tree || tree->header()->sortIndicatorOrder() == Qt::AscendingOrder;
    const Task *mine = taskOf(this);
    const Task *theirs = taskOf(&other);
    if (mine && theirs) {
        const bool mineQueued = isQueued(mine);
        const bool theirsQueued = isQueued(theirs);
        // Returning false for both orders of a pair makes it equal, so a queue-only sort leaves
        // such rows where they are and compares just pairs of queued tasks by column.
        if (queueOnly && !(mineQueued && theirsQueued))
            return false;
        // Descending order puts the larger row first, so a queued row must be the smaller one
        // there and the larger one in ascending order to end up below. Queued against running thus
        // gives true when descending and false when ascending.
        if (!queueOnly && mineQueued)
            return theirsQueued ? false : !ascending;
        if (!queueOnly && theirsQueued)
            return ascending;
    } else if (mine) {
        return ascending && !isQueued(mine);
    } else if (theirs) {
        return !ascending && !isQueued(theirs);
    }
    return lessByColumn(other, tree ? tree->sortColumn() : 0);
}

bool MyListWidgetItem::lessByColumn(const QTreeWidgetItem &other, int column) const
{
    // The kind comes from this row alone, so both rows need the same kind in the column. A column
    // without one reads as Text and falls to the base comparison, which looks up the tree's sort
    // column itself.
    switch (data(column, ItemTypeRole).value<ItemType>()) {
    case Size:
        return Tools::parseSize(text(column)) < Tools::parseSize(other.text(column));
    case SizeWithTime:
        return lessSizeWithTime(text(column), other.text(column));
    case Time:
        return Tools::parseDuration(text(column)) < Tools::parseDuration(other.text(column));
    case Progress: {
        const auto mine = data(column, Qt::DisplayRole).value<ItemProgressBar>();
        const auto theirs = other.data(column, Qt::DisplayRole).value<ItemProgressBar>();
        // Finished bars rank above unfinished ones whatever their percentage, and two finished
        // ones are equal.
        if (mine.done)
            return false;
        return theirs.done || mine.percent < theirs.percent;
    }
    case DateTime:
        return data(column, TaskRole).toDateTime() < other.data(column, TaskRole).toDateTime();
    default:
        return QTreeWidgetItem::operator<(other);
    }
}

Task *MyListWidgetItem::taskOf(const QTreeWidgetItem *item)
{
    if (!item)
        return nullptr;
    // Read the stored address without following it: callers compare it with others.
    const QVariant value = item->data(0, TaskRole);
    // The role also carries a QDateTime in date columns, so the type is checked before the bytes
    // are read as a pointer.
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
