/*
 * Puts the running executable in the place of an old file by removing that file, with retries, and
 * then moving the new one there.
 */
#include "app/completeupdate.h"

#include <QFileInfo>

bool completeUpdate(const QString &oldPath,
                    const QString &executablePath,
                    const RemoveFileFunc &remove,
                    const MoveFileFunc &move,
                    const SleepFunc &sleep)
{
    const int maxFailures = 10;
    // A lock that stays costs 11 removals and 11 sleeps (failures 0 to 10), 5.5 seconds; a file
    // found gone after a sleep ends the loop early.
    for (int failures = 0; !remove(oldPath); ++failures) {
        sleep(500);
        if (!QFileInfo::exists(oldPath) || failures >= maxFailures)
            break;
    }
    if (QFileInfo::exists(oldPath)) {
        qWarning("Update: cannot remove %s", qPrintable(oldPath));
        return false;
    }
    if (!move(executablePath, oldPath)) {
        qWarning("Update: cannot move %s to %s", qPrintable(executablePath), qPrintable(oldPath));
        return false;
    }
    return true;
}
