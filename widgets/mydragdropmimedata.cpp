/*
 * Stores its own copy of the drag data when constructed.
 */
#include "widgets/mydragdropmimedata.h"

MyDragDropMimeData::MyDragDropMimeData(const MyDragDropData &data)
    : m_data(data)
{
}
