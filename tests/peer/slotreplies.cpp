#include "slotreplies.h"

#include "core/constants.h"
#include "loginhost.h"
#include "replybuilder.h"

void SlotReplies::install(LoginHost &host)
{
    host.addHandler(HostCommand::RequestDownloadSlot, [](HostConnection &c, HostRequest &r) {
        ReplyBuilder reply(r.id());
        reply.stream() << quint8(0) << true << qint32(0);
        c.sendReply(reply.bytes());
    });
}
