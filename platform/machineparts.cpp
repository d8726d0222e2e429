/*
 * Answers with the installed parts or, without any, one system instance that lives until exit.
 */
#include "platform/machineparts.h"

#include "platform/systemmachineparts.h"

static MachineParts *installedParts = nullptr;

MachineParts *MachineParts::current()
{
    static SystemMachineParts system;
    return installedParts ? installedParts : &system;
}

void MachineParts::install(MachineParts *parts)
{
    installedParts = parts;
}
