/*
 * Returns the installed object while one is set, otherwise a single system instance shared by
 * callers.
 */
#include "platform/keepawake.h"

#include "platform/systemkeepawake.h"

static KeepAwake *installedKeepAwake = nullptr;

KeepAwake *KeepAwake::current()
{
    static SystemKeepAwake system;
    return installedKeepAwake ? installedKeepAwake : &system;
}

void KeepAwake::install(KeepAwake *keepAwake)
{
    installedKeepAwake = keepAwake;
}
