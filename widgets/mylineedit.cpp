/*
 * Extends a line edit's standard context menu with entries for restoring the reset value and
 * opening the folder named by the text, and turns focus events into signals.
 */
#include "widgets/mylineedit.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>

#include "core/tools.h"

MyLineEdit::MyLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

void MyLineEdit::setResetValue(const QString &value)
{
    m_resetValue = value;
}

void MyLineEdit::on_actionReset_triggered()
{
    setText(m_resetValue);
}

void MyLineEdit::on_actionOpenDir_triggered()
{
    Tools::openDirectory(text());
}

void MyLineEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // Emitted after the base handler, so slots find the focus change already processed.
    emit focusIn();
}

void MyLineEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    emit focusOut();
}

void MyLineEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *standard = createStandardContextMenu();
    // An empty text names the current folder, which always exists.
    const bool folderExists = QDir(text()).exists();
    if (m_resetValue.isEmpty() && !folderExists) {
        standard->exec(event->globalPos());
    } else {
        QMenu menu;
        if (!m_resetValue.isEmpty())
            menu.addAction(tr("Reset"), this, &MyLineEdit::on_actionReset_triggered);
        // The extra test drops the entry for an empty text. With no reset value either, the menu
        // then holds just the standard actions, as QMenu hides a leading separator.
        if (!text().isEmpty() && folderExists)
            menu.addAction(tr("Open directory"), this, &MyLineEdit::on_actionOpenDir_triggered);
        menu.addSeparator();
        // These actions still belong to standard, which must outlive exec().
        menu.addActions(standard->actions());
        menu.exec(event->globalPos());
    }
    delete standard;
}
