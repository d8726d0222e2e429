#pragma once

#include <QMetaType>
#include <QTreeWidgetItem>

class Task;

// Column 0 of a task row holds its Task *; a DateTime column holds its QDateTime here too.
constexpr int TaskRole = Qt::UserRole;
// The sort kind of a column (MyListWidgetItem::ItemType), on any column.
constexpr int ItemTypeRole = Qt::UserRole + 1;

// A row of a MyListWidget. Rows of queued tasks sort below every other task row in queue order,
// whatever the column and direction.
class MyListWidgetItem : public QTreeWidgetItem
{
public:
    enum ItemType { Text = 0, Size = 1, SizeWithTime = 2, Time = 3, Progress = 4, DateTime = 5 };

    explicit MyListWidgetItem(QTreeWidget *parent);
    explicit MyListWidgetItem(int type);
    // The copy holds the same cells and shares their storage until one of them changes.
    MyListWidgetItem(const MyListWidgetItem &other);
    ~MyListWidgetItem() override;

    void setItemType(int column, MyListWidgetItem::ItemType type);
    void setProgressColumn(int column);

    bool operator<(const QTreeWidgetItem &other) const override;

    static Task *taskOf(const QTreeWidgetItem *item);
    static void registerMetaTypes();

private:
    bool lessByColumn(const QTreeWidgetItem &other, int column) const;
};

Q_DECLARE_METATYPE(MyListWidgetItem::ItemType)
Q_DECLARE_METATYPE(MyListWidgetItem *)
