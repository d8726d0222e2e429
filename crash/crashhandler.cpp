#include "crash/crashhandler.h"

CrashHandler *CrashHandler::instance()
{
    static CrashHandler handler;
    return &handler;
}

bool CrashHandler::init()
{
    return false;
}

void CrashHandler::installMessageHandler() {}

void CrashHandler::addReportItem(const QString &, const QString &, int) {}
