/*
 * Fills in the login and web hosts that the settings lack and keeps those already there, such as a
 * test's own service.
 */
#include "unusedaddress.h"

#include <QSettings>

#include "core/settingskeys.h"

namespace UnusedAddress {

void pointAtNoService(QSettings *settings)
{
    if (!settings->contains(Key::ConnectionLoginHost))
        settings->setValue(Key::ConnectionLoginHost, QStringLiteral("127.254.0.1"));
    if (!settings->contains(Key::ConnectionWebHost))
        settings->setValue(Key::ConnectionWebHost, QStringLiteral("127.254.0.1:47680"));
}

} // namespace UnusedAddress
