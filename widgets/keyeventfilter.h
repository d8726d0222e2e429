#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

class QKeyEvent;

// Turns the keys that lists and dialogs share (accept, reject, delete, copy) and file drops on
// any object into signals.
class KeyEventFilter : public QObject
{
    Q_OBJECT

public:
    explicit KeyEventFilter(QObject *parent);

    bool eventFilter(QObject *obj, QEvent *ev) override;

signals:
    void KeyPressed(QObject *obj, QKeyEvent *ev);
    void FilesDropped(QList<QUrl> urls);
    void CopyCommand();
    void DeleteCommand();
    void AcceptCommand();
    void RejectCommand();

private:
    bool handleKeyPress(QObject *obj, QKeyEvent *ev);
};
