/*
 * Turns "down,up" text into two limits, storing them once both numbers have parsed.
 */
#include "speedlimits.h"

#include <QStringList>

bool SpeedLimits::parse(const QString &text, SpeedLimits *limits)
{
    const QStringList parts = text.split(QLatin1Char(','));
    bool downOk = false;
    bool upOk = false;
    const qint32 download = parts.at(0).toInt(&downOk);
    // value(1) is empty when the comma is missing, so "100" fails here.
    const qint32 upload = parts.value(1).toInt(&upOk);
    if (parts.size() != 2 || !downOk || !upOk)
        return false;
    *limits = {download, upload};
    return true;
}
