/*
 * Launching has two stages: prepare() copies the strings and builds the vectors and the child's
 * stack while the heap can still be used, and launch() then works on those buffers alone, so
 * prepare() must have run first. The child sends the errno of a failed execve through a
 * close-on-exec pipe; an end of file there instead tells the parent that the reporter runs.
 */
#include "crash/reporterlauncher.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

const size_t childStackSize = 64 * 1024;

void closeFrom(int first, unsigned int last)
{
    // The range includes both ends: an error descriptor of 3 asks for 3 to 2, which is empty.
    if (unsigned(first) > last)
        return;
    if (syscall(SYS_close_range, unsigned(first), last, 0) == 0)
        return;
    struct rlimit limit = {};
    getrlimit(RLIMIT_NOFILE, &limit);
    const unsigned int end = limit.rlim_cur < last ? unsigned(limit.rlim_cur) : last;
    for (unsigned int fd = unsigned(first); fd <= end; ++fd)
        close(int(fd));
}

} // namespace

void ReporterLauncher::prepare(const QByteArray &program, const QByteArray &dumpPath)
{
    m_strings = {program, QByteArray("crash"), dumpPath};
    for (char **variable = environ; variable && *variable; ++variable)
        m_strings.emplace_back(*variable);
    m_arguments.clear();
    m_environment.clear();
    // The pointers are taken once m_strings is full and hold only as long as it is left unchanged.
    for (size_t i = 0; i < m_strings.size(); ++i)
        (i < 3 ? m_arguments : m_environment).push_back(m_strings[i].data());
    m_arguments.push_back(nullptr);
    m_environment.push_back(nullptr);
    m_childStack.reset(new char[childStackSize]);
}

pid_t ReporterLauncher::launch()
{
    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0)
        return -1;
    m_errorFd = errorPipe[1];
    // No handler of ours may run in the child, which shares our memory until execve.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    char *stackTop = m_childStack.get() + childStackSize;
    stackTop -= reinterpret_cast<uintptr_t>(stackTop) % 16;
    // CLONE_VFORK holds this thread until the child execs or exits, so the two never run on the
    // shared data at once.
    const pid_t pid = clone(
            &ReporterLauncher::startChild, stackTop, CLONE_VM | CLONE_VFORK | SIGCHLD, this);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // Our own write end must be closed first, or the read below would never see the end of file.
    close(errorPipe[1]);

    int error = 0;
    ssize_t got;
    do {
        got = read(errorPipe[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(errorPipe[0]);
    if (pid < 0)
        return -1;
    // The child has failed and exits by itself; waiting for it leaves no zombie.
    if (got == ssize_t(sizeof error)) {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) { }
        return -1;
    }
    return pid;
}

int ReporterLauncher::startChild(void *launcher)
{
    static_cast<ReporterLauncher *>(launcher)->execChild();
}

// Runs in the child: nothing of the crashed process may pass on but the standard descriptors.
void ReporterLauncher::execChild()
{
    // Handlers are reset before the signals are unblocked below; the child has its own handler
    // table, so the parent's stays as it is.
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction current = {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_DFL
            && current.sa_handler != SIG_IGN)
            sigaction(signal, &standard, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    closeFrom(3, unsigned(m_errorFd) - 1);
    closeFrom(m_errorFd + 1, ~0u);
    execve(m_arguments[0], m_arguments.data(), m_environment.data());
    const int error = errno;
    ssize_t ignored = write(m_errorFd, &error, sizeof error);
    (void)ignored;
    // exit() would run the parent's exit handlers in the shared memory.
    _exit(127);
}
