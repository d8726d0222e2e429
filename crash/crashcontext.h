#pragma once

#include <csignal>
#include <sys/types.h>
#include <sys/ucontext.h>

// What the crashing thread leaves for the watcher: its signal, its registers and its id.
struct CrashContext
{
    int signal;
    siginfo_t info;
    ucontext_t context;
    // The floating-point state lives in the signal frame; a copy survives it.
    struct _libc_fpstate floatState;
    bool hasFloatState;
    pid_t threadId;
};
