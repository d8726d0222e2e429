#pragma once

#include <QString>

// Where the fake service's program was built; empty when it is not built.
inline QString peerProgram()
{
    return QStringLiteral(KAVRO_PEER_PATH);
}
