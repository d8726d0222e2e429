/*
 * Hands out the installed runner or a built-in system one; the pointer is atomic because pool and
 * GUI threads read it.
 */
#include "platform/commandrunner.h"

#include <atomic>

#include "platform/systemcommandrunner.h"

static std::atomic<CommandRunner *> installedRunner{nullptr};

CommandRunner *CommandRunner::current()
{
    static SystemCommandRunner system;
    CommandRunner *runner = installedRunner.load();
    return runner ? runner : &system;
}

void CommandRunner::install(CommandRunner *runner)
{
    installedRunner.store(runner);
}
