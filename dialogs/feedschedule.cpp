#include "dialogs/feedschedule.h"

#include <QCoreApplication>

#include "core/timesource.h"
#include "platform/autostart.h"

namespace {

const QString HourlyName = QStringLiteral("Kavro feed check");
const QString WeeklyName = QStringLiteral("Kavro feed check (weekly)");
// An older version's entry: never created, always removed.
const QString OldName = QStringLiteral("Kavro Subscription Check");

// The page lists Monday first; the mask starts with Sunday.
quint16 dayMask(const std::array<bool, 7> &days)
{
    quint16 mask = 0;
    for (int item = 0; item < 7; ++item) {
        if (days[item])
            mask |= 1 << ((item + 1) % 7);
    }
    return mask;
}

} // namespace

bool scheduleFeedChecks(const FeedSchedule &schedule)
{
    bool ok = true;
    if (schedule.hourly || schedule.daily) {
        const QDateTime now = TimeSource::current()->currentDateTime();
        AutostartTrigger trigger;
        trigger.type = AutostartTrigger::Daily;
        trigger.start = now;
        if (schedule.daily) {
            trigger.type = AutostartTrigger::Weekly;
            trigger.start = QDateTime(now.date(), schedule.time);
            trigger.daysOfWeek = dayMask(schedule.days);
        }
        trigger.intervalHours = schedule.hourly ? int(schedule.hours) : 0;
        ok = setAutostart(schedule.daily ? WeeklyName : HourlyName,
                          QCoreApplication::applicationFilePath(),
                          FeedCheckArgument,
                          trigger);
    }
    // With both on, the weekly entry carries the repetition: an hourly one would run besides it.
    if (!schedule.hourly || schedule.daily)
        ok = removeAutostart(HourlyName) && ok;
    if (!schedule.daily)
        ok = removeAutostart(WeeklyName) && ok;
    return removeAutostart(OldName) && ok;
}
