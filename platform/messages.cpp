#include "platform/messages.h"

#include "platform/systemmessages.h"

static Messages *installedMessages = nullptr;
static QWidget *currentOwner = nullptr;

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
