/*
 * Keeps an unowned pointer to the installed services and falls back to a system instance that is
 * built on first use.
 */
#include "platform/desktopservices.h"

#include "platform/systemdesktopservices.h"

static DesktopServices *installedDesktopServices = nullptr;

DesktopServices *DesktopServices::current()
{
    static SystemDesktopServices system;
    return installedDesktopServices ? installedDesktopServices : &system;
}

void DesktopServices::install(DesktopServices *services)
{
    installedDesktopServices = services;
}
