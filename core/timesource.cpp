/*
 * Qt's clock and timers form the default source, and current() checks one shared pointer on each
 * call to see whether another replaces it.
 */
#include "core/timesource.h"

#include <QTimer>

namespace {
TimeSource *installed = nullptr;
} // namespace

TimeSource *TimeSource::current()
{
    static TimeSource system;
    return installed ? installed : &system;
}

void TimeSource::install(TimeSource *source)
{
    installed = source;
}

QDateTime TimeSource::currentDateTime() const
{
    return QDateTime::currentDateTime();
}

void TimeSource::singleShot(int ms, QObject *context, std::function<void()> slot)
{
    QTimer::singleShot(ms, context, std::move(slot));
}

qint64 TimeSource::currentMSecsSinceEpoch() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

double TimeSource::currentTimeSeconds() const
{
    // The virtual call makes an overriding source's clock count here too; 1500 ms gives 1.5.
    return double(currentMSecsSinceEpoch()) / 1000.0;
}
