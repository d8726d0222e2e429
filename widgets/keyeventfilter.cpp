/*
 * Works as an event filter on other objects and turns their key presses and drops into signals.
 * eventFilter sorts events by type and passes keys to handleKeyPress, whose true answer keeps the
 * event from the object. Other events go on to the object afterwards, drags and drops included.
 */
#include "widgets/keyeventfilter.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>

KeyEventFilter::KeyEventFilter(QObject *parent)
    : QObject(parent)
{
}

bool KeyEventFilter::eventFilter(QObject *obj, QEvent *ev)
{
    switch (ev->type()) {
    case QEvent::KeyPress:
        if (handleKeyPress(obj, static_cast<QKeyEvent *>(ev)))
            return true;
        break;
    case QEvent::DragEnter: {
        auto *drag = static_cast<QDragEnterEvent *>(ev);
        // Qt delivers the drop only if the drag was accepted.
        if (drag->mimeData()->hasUrls())
            drag->acceptProposedAction();
        break;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(ev);
        emit FilesDropped(drop->mimeData()->urls());
        drop->acceptProposedAction();
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(obj, ev);
}

// Return and Enter still reach the object, so buttons and edits keep their own handling.
bool KeyEventFilter::handleKeyPress(QObject *obj, QKeyEvent *ev)
{
    const int key = ev->key();
    const bool copy = key == Qt::Key_C && (ev->modifiers() & Qt::ControlModifier);
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        emit AcceptCommand();
    else if (key == Qt::Key_Escape)
        emit RejectCommand();
    else if (key == Qt::Key_Delete)
        emit DeleteCommand();
    else if (copy)
        emit CopyCommand();
    if (key != Qt::Key_Escape && key != Qt::Key_Delete && !copy)
        return false;
    // Sent only for the keys kept from the object; ev lives only as long as its delivery, so
    // receivers must not store it.
    emit KeyPressed(obj, ev);
    return true;
}
