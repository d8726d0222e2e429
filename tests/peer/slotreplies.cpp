/*
 * Answers download slot requests from a countdown of refusals that starts with the options and can
 * be reset by refuse().
 */
#include "slotreplies.h"

#include "core/constants.h"
#include "eventlog.h"
#include "loginhost.h"
#include "replybuilder.h"

SlotReplies::SlotReplies(LoginHost &host)
{
    refuse(host.options().slotWaitSeconds, host.options().slotRefusals);
    host.addHandler(HostCommand::RequestDownloadSlot, [this](HostConnection &c, HostRequest &r) {
        // With refuse(30, 2) two requests are told to wait 30 and the third starts. A negative
        // count is never decremented, so it does not run out.
        const bool refused = m_refusals != 0 && m_waitSeconds > 0;
        if (refused && m_refusals > 0)
            --m_refusals;
        const qint32 wait = refused ? m_waitSeconds : 0;
        EventLog::print(QStringLiteral("slot-reply %1 %2")
                                .arg(refused ? QStringLiteral("wait") : QStringLiteral("start"))
                                .arg(wait));
        ReplyBuilder reply(r.id());
        reply.stream() << quint8(0) << !refused << wait;
        c.sendReply(reply.bytes());
    });
}

void SlotReplies::refuse(int seconds, int count)
{
    m_waitSeconds = seconds;
    m_refusals = count;
}
