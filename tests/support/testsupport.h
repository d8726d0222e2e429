#pragma once

#include <QString>

// Where the fake service's program was built; empty when it is not built.
inline QString peerProgram()
{
    return QStringLiteral(KAVRO_PEER_PATH);
}

// A small program that holds or addresses a single instance (tests/instance/).
inline QString instanceProgram()
{
    return QStringLiteral(KAVRO_INSTANCE_PATH);
}

// The program itself.
inline QString kavroProgram()
{
    return QStringLiteral(KAVRO_PROGRAM_PATH);
}

// The private half of the key pair that signs the fake service's update files.
inline QString updateSigningKey()
{
    return QStringLiteral(KAVRO_SOURCE_DIR "/tests/peer/updatekey.pem");
}
