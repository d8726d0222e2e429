#pragma once

#include "core/kavrohostpacket.h"

// A request waiting for a connection or for its reply.
struct PendingRequest
{
    void *parent = nullptr;
    KavroHostPacket request;
    CallbackFunc callback;
};
