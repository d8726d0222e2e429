#pragma once

#include <QString>

// The program as the desktop's handler of "kavro:" links, behind one small interface so that
// tests can stand in for the desktop's records. A registered program receives the whole link as
// its one argument.
//
// Callers always go through UrlProtocol::current(): the system implementation unless a test has
// installed its own. All calls run on the GUI thread; none reports a failure.
class UrlProtocol
{
public:
    virtual ~UrlProtocol() = default;

    static UrlProtocol *current();
    // Makes protocol the current implementation without taking ownership; nullptr restores the
    // system one.
    static void install(UrlProtocol *protocol);

    // Makes executable the handler, replacing an earlier registration.
    virtual void registerHandler(const QString &executable) = 0;
    virtual void unregisterHandler() = 0;
    virtual bool isRegistered() const = 0;
};
