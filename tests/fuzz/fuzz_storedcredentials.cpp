#include <cstdlib>

#include <QString>

#include "core/storedcredentials.h"

// Any "Main/UserData" text decodes without reading outside it, and what it decodes to is
// written and read back unchanged.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray machineKey(16, '\x2a');
    QString login, password;
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), int(size));
    if (!StoredCredentials::decode(text, machineKey, &login, &password)
        || (login.isEmpty() && password.isEmpty()))
        return 0;
    QString loginAgain, passwordAgain;
    StoredCredentials::decode(StoredCredentials::encode(login, password, machineKey),
                              machineKey,
                              &loginAgain,
                              &passwordAgain);
    if (loginAgain != login || passwordAgain != password)
        std::abort();
    return 0;
}
