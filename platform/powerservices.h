#pragma once

// Shutting the computer down, restarting it, putting it to sleep and logging the user off,
// behind one small interface so that tests record the calls instead of asking the system.
//
// Callers always go through PowerServices::current(): the system implementation unless a test
// has installed its own (tests/support has a recording one). All calls run on the GUI thread.
class PowerServices
{
public:
    virtual ~PowerServices() = default;

    static PowerServices *current();
    // Makes services the current implementation without taking ownership; nullptr restores the
    // system one.
    static void install(PowerServices *services);

    // Each asks the system to start the action; false when it refused. After a true answer the
    // system may end this process at any moment.
    virtual bool powerOff() = 0;
    virtual bool reboot() = 0;
    virtual bool hibernate() = 0;
    virtual bool suspend() = 0;
    // Ends the user's desktop session.
    virtual bool logOff() = 0;
};
