#pragma once

#include <QList>
#include <QMetaType>
#include <QPixmap>
#include <QPoint>
#include <QPointer>

class MyListWidget;
class QTreeWidgetItem;
class Task;

// What a row drag carries. The pointers are only compared at the drop, never followed: a row or
// task may be gone by then.
struct MyDragDropData
{
    QList<Task *> tasks;
    QPointer<MyListWidget> source;
    QList<QTreeWidgetItem *> items;
    QPoint position;
    QPixmap picture;
};

Q_DECLARE_METATYPE(MyDragDropData)
