#pragma once

#include <QList>
#include <QPointer>

#include "core/timesource.h"

// A clock that stands still until the test advances it; timers fire in due order as it passes
// them, each followed by a pass of the event loop so that the zero-delay work they start runs.
// Installs itself for its lifetime.
class SimulatedTime : public TimeSource
{
public:
    explicit SimulatedTime(const QDateTime &start = QDateTime(QDate(2024, 3, 1), QTime(12, 0)));
    ~SimulatedTime() override;

    QDateTime currentDateTime() const override;
    qint64 currentMSecsSinceEpoch() const override;
    void singleShot(int ms, QObject *context, std::function<void()> slot) override;

    void advance(qint64 ms);
    // Advances to the next due timer and fires it; false when none is pending.
    bool fireNext();
    int pendingTimers() const;
    // Milliseconds until the next timer, or -1.
    qint64 nextDelay() const;

private:
    struct Timer
    {
        qint64 due;
        quint64 order;
        QPointer<QObject> context;
        std::function<void()> slot;
    };

    int nextIndex() const;
    void fire(int index);

    QDateTime m_start;
    qint64 m_elapsed = 0;
    quint64 m_order = 0;
    QList<Timer> m_timers;
};
