#pragma once

#include "platform/keepawake.h"

// Stands in for the system's sleep lock while it lives: counts what was asked of it.
class RecordingKeepAwake : public KeepAwake
{
public:
    RecordingKeepAwake();
    ~RecordingKeepAwake() override;

    bool acquire() override;
    void release() override;
    bool isHeld() const override { return m_held; }

    int acquired = 0;
    int released = 0;

private:
    bool m_held = false;
};
