#include "platform/desktopservices.h"

#include "platform/systemdesktopservices.h"

static DesktopServices *installedServices = nullptr;

DesktopServices *DesktopServices::current()
{
    static SystemDesktopServices system;
    return installedServices ? installedServices : &system;
}

void DesktopServices::install(DesktopServices *services)
{
    installedServices = services;
}
