/*
 * Installs itself as the sleep lock for its lifetime; acquiring always succeeds, and repeated
 * calls do not nest, so one release ends the hold.
 */
#include "recordingkeepawake.h"

RecordingKeepAwake::RecordingKeepAwake()
{
    KeepAwake::install(this);
}

RecordingKeepAwake::~RecordingKeepAwake()
{
    KeepAwake::install(nullptr);
}

bool RecordingKeepAwake::acquire()
{
    ++acquired;
    m_held = true;
    return true;
}

void RecordingKeepAwake::release()
{
    ++released;
    m_held = false;
}
