#pragma once

#include <QString>

// Collects what a crash report needs while the program runs.
class CrashHandler
{
public:
    static CrashHandler *instance();

    bool init();
    void installMessageHandler();
    void addReportItem(const QString &name, const QString &value, int kind);
};
