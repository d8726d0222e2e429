#pragma once

#include <QByteArray>

#include <memory>
#include <sys/types.h>
#include <vector>

// Starts "<program> crash <dump path>" from a crashing process. The argument vector and the
// environment are prepared beforehand; starting uses clone and execve only, since glibc's fork
// takes malloc's locks, which a heap crash may have left held.
class ReporterLauncher
{
public:
    void prepare(const QByteArray &program, const QByteArray &dumpPath);
    // The reporter's process id, or -1 when it could not be started.
    pid_t launch();

private:
    static int startChild(void *launcher);
    [[noreturn]] void execChild();

    std::vector<QByteArray> m_strings;
    std::vector<char *> m_arguments;
    std::vector<char *> m_environment;
    std::unique_ptr<char[]> m_childStack;
    int m_errorFd = -1;
};
