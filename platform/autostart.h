#pragma once

#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QStringList>

// Entries through which the system starts the program without the user: at logon as a desktop
// autostart entry, daily, weekly or when idle as a timer of the user's service manager. One
// name has one kind of entry at a time.
//
// Callers are the GUI thread (entries at logon only) and the scheduler's one pool thread. No
// command runs under autostartMutex, so a GUI-thread call never waits for the service manager.

struct AutostartTrigger
{
    enum Type { Daily = 1, Weekly = 2, AtLogon = 3, WhenIdle = 4 };
    // Sunday 1, Monday 2, ... Saturday 64; no day means every day.
    static constexpr quint16 EveryDay = 127;

    int type = AtLogon;
    // Local time; its time of day is when a daily or weekly entry starts.
    QDateTime start;
    // n > 0: after each start, again every n hours for the rest of that day.
    int intervalHours = 0;
    quint16 daysOfWeek = 0;
};

// Not recursive: setAutostart takes it only after its own removeAutostart has released it.
extern QMutex autostartMutex;

// Creates or replaces the entry of that name; false when it could not be written, which leaves
// no entry of that name.
bool setAutostart(const QString &name,
                  const QString &program,
                  const QString &arguments,
                  const AutostartTrigger &trigger);
// Removes every entry of that name; false when one may remain.
bool removeAutostart(const QString &name);
// Whether an autostart entry at logon of that name exists.
bool autostartExists(const QString &name);

// The entry's file name: the name in lower case, runs of other characters as one "-".
QString autostartId(const QString &name);
// The timer's OnCalendar times; empty for the type at logon.
QStringList autostartCalendar(const AutostartTrigger &trigger);
