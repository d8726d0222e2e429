/*
 * Looks through the application's top-level windows every ten milliseconds until a message box is
 * visible, then keeps its title and text and closes it with OK; the poll then stays stopped.
 */
#include "messageboxcatcher.h"

#include <QApplication>
#include <QMessageBox>

MessageBoxCatcher::MessageBoxCatcher()
{
    m_poll.setInterval(10);
    connect(&m_poll, &QTimer::timeout, this, &MessageBoxCatcher::look);
    m_poll.start();
}

void MessageBoxCatcher::look()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (!box || !box->isVisible())
            continue;
        m_poll.stop();
        m_caught = true;
        m_title = box->windowTitle();
        m_text = box->text();
        box->done(QMessageBox::Ok);
        return;
    }
}
