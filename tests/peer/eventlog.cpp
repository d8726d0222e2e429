/*
 * Writes UTF-8 and flushes, so a pipe's reader gets each line at once.
 */
#include "eventlog.h"

#include <cstdio>

void EventLog::print(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
