#include <QBuffer>
#include <QByteArray>

#include "core/kavrohostpacket.h"
#include "core/sessioninfo.h"

namespace {

// Every field a reply reader may ask for, in the order of the login reply.
void readFields(KavroHostPacket &packet)
{
    quint8 byte = 0;
    float version = 0;
    bool flag = false;
    qint32 number = 0;
    qint64 wide = 0;
    QString text;
    QByteArray raw;
    SessionInfo session;
    packet.id();
    packet >> byte >> version >> byte >> session >> text >> raw >> number >> number;
    packet >> flag >> wide >> text;
}

} // namespace

// The first byte picks whether frames are unwrapped (as the client reads them) or taken as
// plain packet bytes, so that the field readers see arbitrary data as well.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QIODevice::OpenMode mode = data[0] & 1 ? QIODevice::ReadWrite : QIODevice::WriteOnly;
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    buffer.open(QIODevice::ReadOnly);
    for (;;) {
        KavroHostPacket packet(mode, &buffer);
        const auto status = packet.frameStatus();
        if (status == KavroHostPacket::NoFrame || status == KavroHostPacket::OversizedFrame)
            break;
        if (packet.isValid())
            readFields(packet);
    }
    return 0;
}
