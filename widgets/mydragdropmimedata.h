#pragma once

#include "widgets/mydragdropdata.h"

#include <QMimeData>

// Rows dragged inside the program; it has no MIME formats, so nothing outside can take it.
class MyDragDropMimeData : public QMimeData
{
    Q_OBJECT

public:
    explicit MyDragDropMimeData(const MyDragDropData &data);

    MyDragDropData dragData() const { return m_data; }

private:
    MyDragDropData m_data;
};
