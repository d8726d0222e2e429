#pragma once

#include "platform/commandrunner.h"

// QProcess on the calling thread. A command that has not ended within the time-out is killed and
// counts as failed, so that a hung service manager holds neither a job nor the program's exit.
class SystemCommandRunner : public CommandRunner
{
public:
    static constexpr int DefaultTimeoutMs = 30000;

    explicit SystemCommandRunner(int timeoutMs = DefaultTimeoutMs);

    bool run(const QString &program, const QStringList &arguments) override;

private:
    const int m_timeoutMs;
};
