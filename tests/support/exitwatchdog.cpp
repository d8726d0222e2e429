// A test process that has not exited some seconds after its application object is gone hangs in
// its teardown (a thread the pool waits on, a destructor that blocks): QtTest's own time-out
// covers only the test functions. This prints every thread's stack, so that the log names the
// wait, and ends the process.
#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int GraceSeconds = 30;

// A program may create a second application after the first ended; its own end restarts the
// count, and the watch of the first stands down.
std::atomic<int> generation{0};

void printStacks()
{
    std::fprintf(stderr,
                 "exit watchdog: process %d still running %d s after its application "
                 "ended; thread stacks follow\n",
                 int(getpid()),
                 GraceSeconds);
    std::fflush(stderr);
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    const std::string pid = std::to_string(getpid());
    const pid_t child = fork();
    if (child == 0) {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        execlp("gdb",
               "gdb",
               "-p",
               pid.c_str(),
               "-batch",
               "-nx",
               "-ex",
               "thread apply all bt",
               static_cast<char *>(nullptr));
        _exit(127);
    }
    if (child > 0) {
        waitpid(child, nullptr, 0);
    }
}

void watchExit()
{
    const int watched = ++generation;
    std::thread([watched] {
        std::this_thread::sleep_for(std::chrono::seconds(GraceSeconds));
        if (generation.load() != watched) {
            return;
        }
        printStacks();
        std::abort();
    }).detach();
}

void armWatchdog()
{
    ++generation;
    qAddPostRoutine(watchExit);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(armWatchdog)
