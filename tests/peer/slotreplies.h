#pragma once

class LoginHost;

// Answers requests for a download slot: start now, no wait.
class SlotReplies
{
public:
    static void install(LoginHost &host);
};
