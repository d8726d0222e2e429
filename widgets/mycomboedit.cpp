/*
 * Extends an editable combo box's standard context menu with entries that depend on its state: one
 * puts the stored reset value back, the other opens the folder named by the text. Both conditions
 * are tested anew each time the menu opens.
 */
#include "widgets/mycomboedit.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QLineEdit>
#include <QMenu>

#include "core/tools.h"

MyComboEdit::MyComboEdit(QWidget *parent)
    : QComboBox(parent)
{
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setEditable(true);
}

void MyComboEdit::setResetValue(const QString &value)
{
    m_resetValue = value;
}

void MyComboEdit::on_actionReset_triggered()
{
    setEditText(m_resetValue);
}

void MyComboEdit::on_actionOpenDir_triggered()
{
    Tools::openDirectory(currentText());
}

void MyComboEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *standard = lineEdit()->createStandardContextMenu();
    const bool folderExists = QDir(currentText()).exists();
    if (m_resetValue.isEmpty() && !folderExists) {
        standard->exec(event->globalPos());
    } else {
        QMenu menu;
        if (!m_resetValue.isEmpty())
            menu.addAction(tr("Reset"), this, &MyComboEdit::on_actionReset_triggered);
        if (folderExists)
            menu.addAction(tr("Open directory"), this, &MyComboEdit::on_actionOpenDir_triggered);
        menu.addSeparator();
        // The actions are borrowed, not handed over: standard still owns them, so it may be
        // deleted only after exec() has returned.
        menu.addActions(standard->actions());
        menu.exec(event->globalPos());
    }
    delete standard;
}
