#include <cstdlib>

#include <QByteArray>
#include <QString>

#include "core/fileserverlist.h"
#include "core/messagewrapping.h"
#include "core/vexoprovider.h"

// Any server list loads without reading outside it; every address gives a port list, a search
// finds the server asked for or the first, and a chosen server has the room.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FileServerList list;
    list.load(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    for (const FileServerEntry &entry : list.servers()) {
        QString host;
        if (VexoProvider::portList(QString::fromUtf8(unwrapMessage(entry.address)), &host)
                    .isEmpty())
            std::abort();
        const FileServerEntry *found = list.find(entry.id);
        if (!found || found->id != entry.id)
            std::abort();
        for (const qint64 wanted : {qint64(0), entry.freeSpace > 0 ? entry.freeSpace - 1 : 0}) {
            const FileServerEntry chosen = list.choose(wanted);
            if (!chosen.address.isEmpty() && !(chosen.uploadEnabled && wanted < chosen.freeSpace))
                std::abort();
        }
    }
    if (list.servers().isEmpty() != !list.find(-1))
        std::abort();
    return 0;
}
