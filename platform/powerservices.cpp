#include "platform/powerservices.h"

#include "platform/systempowerservices.h"

static PowerServices *installedServices = nullptr;

PowerServices *PowerServices::current()
{
    static SystemPowerServices system;
    return installedServices ? installedServices : &system;
}

void PowerServices::install(PowerServices *services)
{
    installedServices = services;
}
