#pragma once

#include <QString>
#include <QStringList>

// Runs a system command to its end, behind one small interface so that tests record the calls
// instead of reaching the system's service manager.
//
// Callers always go through CommandRunner::current(): the system implementation unless a test
// has installed its own (tests/support has a recording one). Calls come from the scheduler's
// pool thread as well as the GUI thread, so implementations are thread-safe.
class CommandRunner
{
public:
    virtual ~CommandRunner() = default;

    static CommandRunner *current();
    // Makes runner the current implementation without taking ownership; nullptr restores the
    // system one. Install before any job that may use it starts.
    static void install(CommandRunner *runner);

    // Runs program with the arguments as given (no shell) and waits for it; true when it
    // started and ended of itself with exit code 0.
    virtual bool run(const QString &program, const QStringList &arguments) = 0;
};
