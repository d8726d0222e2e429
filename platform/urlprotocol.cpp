/*
 * Hands out the override pointer when one is set, otherwise a system object built on first use.
 */
#include "platform/urlprotocol.h"

#include "platform/systemurlprotocol.h"

static UrlProtocol *installedProtocol = nullptr;

UrlProtocol *UrlProtocol::current()
{
    static SystemUrlProtocol system;
    return installedProtocol ? installedProtocol : &system;
}

void UrlProtocol::install(UrlProtocol *protocol)
{
    installedProtocol = protocol;
}
