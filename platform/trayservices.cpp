#include "platform/trayservices.h"

#include "platform/systemtrayservices.h"

static TrayServices *installedServices = nullptr;

TrayServices *TrayServices::current()
{
    static SystemTrayServices system;
    return installedServices ? installedServices : &system;
}

void TrayServices::install(TrayServices *services)
{
    installedServices = services;
}
