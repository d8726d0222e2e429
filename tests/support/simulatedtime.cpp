/*
 * Replaces the time source with a start time plus an elapsed count that only the test moves.
 * singleShot files timers by due time, and advance or fireNext takes them out through nextIndex
 * and fire.
 */
#include "simulatedtime.h"

#include <QCoreApplication>

SimulatedTime::SimulatedTime(const QDateTime &start)
    : m_start(start)
{
    TimeSource::install(this);
}

SimulatedTime::~SimulatedTime()
{
    TimeSource::install(nullptr);
}

QDateTime SimulatedTime::currentDateTime() const
{
    return m_start.addMSecs(m_elapsed);
}

qint64 SimulatedTime::currentMSecsSinceEpoch() const
{
    return currentDateTime().toMSecsSinceEpoch();
}

void SimulatedTime::singleShot(int ms, QObject *context, std::function<void()> slot)
{
    // A negative delay counts as zero. The rising order number lets timers due at the same moment
    // fire in the order they were set.
    m_timers.append({m_elapsed + qMax(0, ms), m_order++, context, std::move(slot)});
}

int SimulatedTime::nextIndex() const
{
    int best = -1;
    for (int i = 0; i < m_timers.size(); ++i) {
        const Timer &t = m_timers.at(i);
        if (best < 0 || t.due < m_timers.at(best).due
            || (t.due == m_timers.at(best).due && t.order < m_timers.at(best).order))
            best = i;
    }
    return best;
}

void SimulatedTime::fire(int index)
{
    // Taken off the list before its slot runs, since the slot may add timers and shift the list.
    const Timer timer = m_timers.takeAt(index);
    m_elapsed = qMax(m_elapsed, timer.due);
    // The pointer turns null when the context is destroyed, and the slot is then skipped.
    if (timer.context)
        timer.slot();
    // Several passes let events that were posted during one pass be handled in the next.
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents();
}

void SimulatedTime::advance(qint64 ms)
{
    const qint64 target = m_elapsed + ms;
    // The next timer is looked up again after each one, so new timers count too: in advance(100),
    // a timer at 30 that sets another for 50 later sees it fire at 80.
    for (int index = nextIndex(); index >= 0 && m_timers.at(index).due <= target;
         index = nextIndex())
        fire(index);
    m_elapsed = target;
    QCoreApplication::processEvents();
}

bool SimulatedTime::fireNext()
{
    const int index = nextIndex();
    if (index < 0)
        return false;
    fire(index);
    return true;
}

int SimulatedTime::pendingTimers() const
{
    return m_timers.size();
}

qint64 SimulatedTime::nextDelay() const
{
    const int index = nextIndex();
    return index < 0 ? -1 : m_timers.at(index).due - m_elapsed;
}
