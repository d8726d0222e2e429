#pragma once

// Keeps the computer from sleeping while transfers move data, behind one small interface so
// that tests record the calls instead of asking the system.
//
// Callers always go through KeepAwake::current(): the system implementation unless a test has
// installed its own (tests/support has a recording one). All calls run on the GUI thread.
class KeepAwake
{
public:
    virtual ~KeepAwake() = default;

    static KeepAwake *current();
    // Makes keepAwake the current implementation without taking ownership; nullptr restores
    // the system one.
    static void install(KeepAwake *keepAwake);

    // Takes the lock when it is not held; false when the system refused it.
    virtual bool acquire() = 0;
    // Gives the lock back when it is held.
    virtual void release() = 0;
    virtual bool isHeld() const = 0;
};
