/*
 * Installs itself as the power services for its lifetime and sends every action through one
 * recording method.
 */
#include "recordingpowerservices.h"

RecordingPowerServices::RecordingPowerServices()
{
    PowerServices::install(this);
}

RecordingPowerServices::~RecordingPowerServices()
{
    PowerServices::install(nullptr);
}

bool RecordingPowerServices::record(const QString &call)
{
    calls.append(call);
    // The call is already in the list when the hook runs.
    if (onCall)
        onCall(call);
    return result;
}
