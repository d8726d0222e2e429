#pragma once

#include <functional>

#include <QDateTime>

class QObject;

// Where transfers read the time and schedule their delays. The program uses the system clock
// and Qt's timers; tests install a simulated source so that hour-long retry ladders and stall
// checks run at once.
//
// Callers go through TimeSource::current(): the system's unless a test installed its own.
class TimeSource
{
public:
    virtual ~TimeSource() = default;

    static TimeSource *current();
    // Makes source current without taking ownership; nullptr restores the system's.
    static void install(TimeSource *source);

    virtual QDateTime currentDateTime() const;
    // The same instant without the local date-time, whose time-zone look-up costs far more.
    virtual qint64 currentMSecsSinceEpoch() const;
    // Runs slot once after ms milliseconds, unless context has been destroyed by then.
    virtual void singleShot(int ms, QObject *context, std::function<void()> slot);

    // Seconds since the epoch of the current local time, with its milliseconds.
    double currentTimeSeconds() const;
};
