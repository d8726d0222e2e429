#include <QBuffer>
#include <QByteArray>
#include <QtEndian>

#include "core/kavrohostpacket.h"
#include "core/userauth.h"
#include "fuzzapp.h"

// Any login reply, the session and advertisement records included, is read without reading
// outside it, whatever its status says.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool started = (FuzzApp::start(), true);
    Q_UNUSED(started)
    QByteArray frame(4, '\0');
    qToBigEndian(quint32(size), frame.data());
    frame.append(reinterpret_cast<const char *>(data), int(size));
    QBuffer buffer(&frame);
    buffer.open(QIODevice::ReadOnly);
    KavroHostPacket reply(QIODevice::WriteOnly, &buffer);
    if (!reply.isValid())
        return 0;
    UserAuth auth(QStringLiteral("user"), QStringLiteral("password"));
    auth.setSilent(true);
    auth.handleLoginResponse(reply);
    return 0;
}
