#pragma once

class LoginHost;

// Answers requests for a download slot: start now, unless told to refuse the next requests with
// a wait.
class SlotReplies
{
public:
    explicit SlotReplies(LoginHost &host);

    // The next `count` requests (every one when count is negative) are told to wait `seconds`.
    void refuse(int seconds, int count);

private:
    int m_waitSeconds = 0;
    int m_refusals = 0;
};
