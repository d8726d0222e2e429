/*
 * Keeps which implementation shows the boxes and which window they belong to. showFor makes its
 * window the owner just for one show call, during which the implementation can read it from
 * owner().
 */
#include "platform/messages.h"

#include <QPointer>
#include <QWidget>

#include "platform/systemmessages.h"

static Messages *installedMessages = nullptr;
// Guarded: a dialog may go while one of its boxes is up.
static QPointer<QWidget> currentOwner;

Messages *Messages::current()
{
    static SystemMessages system;
    return installedMessages ? installedMessages : &system;
}

void Messages::install(Messages *messages)
{
    installedMessages = messages;
}

QWidget *Messages::owner()
{
    // Null again once the owning window is destroyed.
    return currentOwner;
}

void Messages::showFor(QWidget *window, Icon icon, const QString &title, const QString &text)
{
    QWidget *before = setOwner(window);
    current()->show(icon, title, text);
    setOwner(before);
}

QWidget *Messages::setOwner(QWidget *window)
{
    QWidget *before = currentOwner;
    currentOwner = window;
    return before;
}
