#pragma once

#include <functional>

class QObject;

// The jobs that keep the system's entries for the program: one thread of their own, so that
// they take effect in the order requested and the last request wins. A job may outlive the
// dialog that started it; the program waits for all of them before it ends.
class SchedulerJobs
{
public:
    // Runs job after the jobs started before it; its result reaches done on the GUI thread,
    // and only while receiver still exists.
    static void start(std::function<bool()> job, QObject *receiver, std::function<void(bool)> done);
    static void waitForDone();
};
