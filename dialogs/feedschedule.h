#pragma once

#include <array>

#include <QString>
#include <QTime>

// What every system entry of a feed check passes the program.
inline const QString FeedCheckArgument = QStringLiteral("check-feed");

// The Feeds page's schedule, read on the GUI thread and handed to scheduleFeedChecks.
struct FeedSchedule
{
    bool hourly = false;
    bool daily = false;
    double hours = 2;
    QTime time = QTime(0, 0);
    // The page's day list in its order, Monday first.
    std::array<bool, 7> days = {};
};

// Makes the system's feed-check entries match the schedule; a job for SchedulerJobs, since it
// waits for the service manager. False when an entry could not be written or removed.
bool scheduleFeedChecks(const FeedSchedule &schedule);
