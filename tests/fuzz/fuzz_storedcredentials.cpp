#include <cstdlib>

#include <QString>

#include "core/sessioninfo.h"
#include "core/userauth.h"

// Any "Main/UserData" text decodes without reading outside it, and what it decodes to is
// written and read back unchanged.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    sessionRecord.machineKey = QByteArray(16, '\x2a');
    const UserAuth auth(QString::fromLatin1(reinterpret_cast<const char *>(data), int(size)));
    if (auth.login().isEmpty() && auth.password().isEmpty())
        return 0;
    const UserAuth again(auth.encodeStoredCredentials());
    if (again.login() != auth.login() || again.password() != auth.password())
        std::abort();
    return 0;
}
