#pragma once

#include <QString>

// A download and an upload limit in KB/s, 0 for none, as the login reply and the server list
// carry them.
struct SpeedLimits
{
    qint32 download = 0;
    qint32 upload = 0;

    // "down,up"; false, with the limits left as they were, for anything else.
    static bool parse(const QString &text, SpeedLimits *limits);
};
