#pragma once

#include <QString>

// One line per event on stdout: what the tests wait for.
class EventLog
{
public:
    static void print(const QString &line);
};
