#include <cstdlib>

#include <QDataStream>
#include <QString>

#include "core/fileserverlist.h"
#include "core/hashcode.h"
#include "core/messagewrapping.h"
#include "unusedaddress.h"

namespace {

void loadOneServer()
{
    QByteArray blob;
    QDataStream out(&blob, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_0);
    out << qint8(1) << qint32(1) << wrapMessage(UnusedAddress::Server) << wrapMessage("/base/")
        << true << true << qint32(0) << qint32(0) << qint64(1);
    FileServerList::instance()->load(blob);
}

} // namespace

// Any text parses or is refused without reading outside it, and whatever extraction finds in it
// is a part of the cleaned text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool loaded = (loadOneServer(), true);
    Q_UNUSED(loaded)
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    Hashcode hashcode;
    if (hashcode.parse(text) && !hashcode.path().startsWith(QLatin1String("/base/")))
        std::abort();
    for (const QString &found : extractHashcodes(text)) {
        if (!found.startsWith(QLatin1String("<-h")) || !found.endsWith(QLatin1String("->")))
            std::abort();
    }
    return 0;
}
