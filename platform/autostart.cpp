/*
 * Starts a program at logon through a desktop entry, or on a schedule through a timer of the
 * user's service manager. setAutostart first clears the name's old entry, then checks the request
 * and writes either the desktop entry or a service and timer pair, whose times come from
 * autostartCalendar. The id made from the name is what later calls find the files by. File work
 * runs under the shared mutex and systemctl after its release; a timer that cannot be enabled has
 * its files removed again.
 */
#include "platform/autostart.h"

#include <QMutexLocker>

#include "platform/commandrunner.h"
#include "platform/systemdunits.h"
#include "platform/xdgautostart.h"

QMutex autostartMutex;

namespace {

// In the bit order of the day mask, so that bit 0 and index 0 are both Sunday.
const QStringList DayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
// Idle has no counterpart in the service manager: a look every quarter hour comes near.
const QLatin1String QuarterHours("*-*-* *:00/15:00");
constexpr int SecondsPerDay = 24 * 3600;

bool systemctl(const QStringList &arguments)
{
    return CommandRunner::current()->run(QStringLiteral("systemctl"),
                                         QStringList(QStringLiteral("--user")) + arguments);
}

// The starts of one day: the first, then every interval hours before the day is over.
QList<int> startSeconds(const AutostartTrigger &trigger)
{
    const int first = trigger.start.time().msecsSinceStartOfDay() / 1000;
    // From 22:30 every 6 hours gives 81000, 102600, 124200 and 145800; values from 86400 up fall
    // on the next day. At most 23 hours are added, so a third day is never reached.
    QList<int> starts = {first};
    for (int hours = trigger.intervalHours; trigger.intervalHours > 0 && hours < 24;
         hours += trigger.intervalHours)
        starts << first + hours * 3600;
    return starts;
}

QString timeOfDay(int seconds)
{
    return QLatin1String("*-*-* ")
            + QTime(0, 0).addSecs(seconds % SecondsPerDay).toString(QStringLiteral("hh:mm:ss"));
}

// A repetition that passes midnight falls on the next day.
QString weekDays(quint16 mask, int dayShift)
{
    QStringList days;
    for (int day = 1; day <= 7; ++day) {
        // Here 1 is Monday and 7 Sunday. With mask 64 and shift 1, day 7 tests bit (7 - 1 + 7) % 7
        // = 6, so a Saturday repetition after midnight is listed as Sun.
        if (mask & (1 << ((day - dayShift + 7) % 7)))
            days << DayNames.at(day % 7);
    }
    return days.join(QLatin1Char(','));
}

bool enableTimer(const QString &id)
{
    return systemctl({QStringLiteral("daemon-reload")})
            && systemctl({QStringLiteral("enable"),
                          QStringLiteral("--now"),
                          SystemdUnits::timerName(id)});
}

bool removeUnits(const QString &id)
{
    // Disabled while the unit files still exist. A failure does not stop their removal but makes
    // the result false.
    const bool disabled = systemctl(
            {QStringLiteral("disable"), QStringLiteral("--now"), SystemdUnits::timerName(id)});
    bool removed;
    {
        QMutexLocker lock(&autostartMutex);
        removed = SystemdUnits::remove(id);
    }
    // The reload stands first so that it runs even when an earlier step failed.
    return systemctl({QStringLiteral("daemon-reload")}) && disabled && removed;
}

bool setUnits(const QString &name,
              const QString &program,
              const QString &arguments,
              const AutostartTrigger &trigger)
{
    const QString id = autostartId(name);
    {
        QMutexLocker lock(&autostartMutex);
        const bool idle = trigger.type == AutostartTrigger::WhenIdle;
        if (!SystemdUnits::write(id,
                                 SystemdUnits::serviceText(name, program, arguments, idle),
                                 SystemdUnits::timerText(name, autostartCalendar(trigger))))
            return false;
    }
    if (enableTimer(id))
        return true;
    {
        QMutexLocker lock(&autostartMutex);
        SystemdUnits::remove(id);
    }
    systemctl({QStringLiteral("daemon-reload")});
    return false;
}

} // namespace

bool setAutostart(const QString &name,
                  const QString &program,
                  const QString &arguments,
                  const AutostartTrigger &trigger)
{
    // Comes before the checks, so a refused request also drops the old entry.
    removeAutostart(name);
    if (autostartId(name).isEmpty() || trigger.type < AutostartTrigger::Daily
        || trigger.type > AutostartTrigger::WhenIdle)
        return false;
    if (trigger.type != AutostartTrigger::AtLogon)
        return setUnits(name, program, arguments, trigger);
    QMutexLocker lock(&autostartMutex);
    const QString id = autostartId(name);
    return XdgAutostart::write(id, XdgAutostart::entryText(name, program, arguments));
}

bool removeAutostart(const QString &name)
{
    const QString id = autostartId(name);
    if (id.isEmpty())
        return false;
    bool units;
    bool removed;
    {
        QMutexLocker lock(&autostartMutex);
        removed = XdgAutostart::remove(id);
        units = SystemdUnits::exist(id);
    }
    // A name without unit files starts no command.
    return (!units || removeUnits(id)) && removed;
}

bool autostartExists(const QString &name)
{
    QMutexLocker lock(&autostartMutex);
    return XdgAutostart::exists(autostartId(name));
}

QString autostartId(const QString &name)
{
    // A gap is written only between two kept characters: " My App 2!" becomes "my-app-2". "My App"
    // and "my_app" share one id, and a name without ASCII letters or digits gives an empty one.
    QString id;
    bool gap = false;
    for (const QChar c : name.toLower()) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))) {
            if (gap && !id.isEmpty())
                id += QLatin1Char('-');
            id += c;
            gap = false;
        } else {
            gap = true;
        }
    }
    return id;
}

QStringList autostartCalendar(const AutostartTrigger &trigger)
{
    QStringList calendar;
    if (trigger.type == AutostartTrigger::WhenIdle)
        calendar << QuarterHours;
    const quint16 days = trigger.daysOfWeek ? trigger.daysOfWeek : AutostartTrigger::EveryDay;
    for (const int seconds : startSeconds(trigger)) {
        if (trigger.type == AutostartTrigger::Daily)
            calendar << timeOfDay(seconds);
        else if (trigger.type == AutostartTrigger::Weekly)
            calendar << weekDays(days, seconds / SecondsPerDay) + QLatin1Char(' ')
                            + timeOfDay(seconds);
    }
    return calendar;
}
