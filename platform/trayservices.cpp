/*
 * A function-local system object, built on the first current() call, answers whenever the override
 * pointer is null.
 */
#include "platform/trayservices.h"

#include "platform/systemtrayservices.h"

static TrayServices *installedTrayServices = nullptr;

TrayServices *TrayServices::current()
{
    static SystemTrayServices system;
    return installedTrayServices ? installedTrayServices : &system;
}

void TrayServices::install(TrayServices *services)
{
    installedTrayServices = services;
}
