#pragma once

#include <QList>
#include <QMutex>
#include <QStringList>
#include <QWaitCondition>

#include "platform/commandrunner.h"

// Stands in for every system command while it lives: records each call (program first) and
// answers with success unless told to fail. It can be slow, or hold every call until released.
// Safe to call from the scheduler's thread.
class RecordingCommandRunner : public CommandRunner
{
public:
    RecordingCommandRunner();
    ~RecordingCommandRunner() override;

    bool run(const QString &program, const QStringList &arguments) override;

    QList<QStringList> calls() const;
    void clear();
    void setFailing(bool failing);
    void setDelay(int ms);
    // Every later call waits until release().
    void hold();
    void release();
    // True once a call waits in hold.
    bool waitForHeldCall(int timeoutMs);

private:
    mutable QMutex m_mutex;
    QWaitCondition m_changed;
    QList<QStringList> m_calls;
    bool m_failing = false;
    int m_delayMs = 0;
    bool m_holding = false;
    int m_held = 0;
};
