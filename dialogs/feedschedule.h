#pragma once

#include <array>

#include <QTime>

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
