/*
 * Installs itself as the command runner and logs calls instead of running programs. One mutex
 * guards all the state, and one condition serves both the calls in hold and the test waiting for
 * such a call.
 */
#include "recordingcommandrunner.h"

#include <QDeadlineTimer>
#include <QThread>

RecordingCommandRunner::RecordingCommandRunner()
{
    CommandRunner::install(this);
}

RecordingCommandRunner::~RecordingCommandRunner()
{
    // Lets calls in hold go on before the runner is uninstalled.
    release();
    CommandRunner::install(nullptr);
}

bool RecordingCommandRunner::run(const QString &program, const QStringList &arguments)
{
    QMutexLocker lock(&m_mutex);
    m_calls << QStringList(program) + arguments;
    if (m_holding) {
        ++m_held;
        m_changed.wakeAll();
        // The loop checks the flag again after each wake-up, as the condition is also signalled
        // when another call enters hold.
        while (m_holding)
            m_changed.wait(&m_mutex);
        --m_held;
    }
    // Copied under the lock, then slept on without it, so a slow call does not block other
    // threads.
    const int delay = m_delayMs;
    const bool failing = m_failing;
    lock.unlock();
    QThread::msleep(delay);
    return !failing;
}

QList<QStringList> RecordingCommandRunner::calls() const
{
    QMutexLocker lock(&m_mutex);
    return m_calls;
}

void RecordingCommandRunner::clear()
{
    QMutexLocker lock(&m_mutex);
    m_calls.clear();
}

void RecordingCommandRunner::setFailing(bool failing)
{
    QMutexLocker lock(&m_mutex);
    m_failing = failing;
}

void RecordingCommandRunner::setDelay(int ms)
{
    QMutexLocker lock(&m_mutex);
    m_delayMs = ms;
}

void RecordingCommandRunner::hold()
{
    QMutexLocker lock(&m_mutex);
    m_holding = true;
}

void RecordingCommandRunner::release()
{
    QMutexLocker lock(&m_mutex);
    m_holding = false;
    m_changed.wakeAll();
}

bool RecordingCommandRunner::waitForHeldCall(int timeoutMs)
{
    QMutexLocker lock(&m_mutex);
    QDeadlineTimer deadline(timeoutMs);
    while (m_held == 0) {
        // On a timeout the count decides, in case a call arrived just then.
        if (!m_changed.wait(&m_mutex, deadline))
            return m_held > 0;
    }
    return true;
}
