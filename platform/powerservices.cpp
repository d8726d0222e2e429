/*
 * Selects the installed services or the system's; the pointer is plain, as calls stay on the GUI
 * thread.
 */
#include "platform/powerservices.h"

#include "platform/systempowerservices.h"

static PowerServices *installedPowerServices = nullptr;

PowerServices *PowerServices::current()
{
    static SystemPowerServices system;
    return installedPowerServices ? installedPowerServices : &system;
}

void PowerServices::install(PowerServices *services)
{
    installedPowerServices = services;
}
