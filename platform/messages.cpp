#include "platform/messages.h"

#include "platform/systemmessages.h"

static Messages *installedMessages = nullptr;

Messages *Messages::current()
{
    static SystemMessages system;
    return installedMessages ? installedMessages : &system;
}

void Messages::install(Messages *messages)
{
    installedMessages = messages;
}
