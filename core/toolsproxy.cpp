/*
 * Turns the stored connection settings into the application-wide Qt proxy, which sockets without a
 * proxy of their own then use.
 */
#include <QNetworkProxy>
#include <QSettings>

#include "core/settingskeys.h"
#include "core/storedsecrets.h"
#include "core/tools.h"

void Tools::applyProxy()
{
    QSettings *store = settings();
    QNetworkProxy proxy;
    const bool enabled = store->value(Key::ConnectionProxyEnabled, false).toBool();
    const int type = store->value(Key::ConnectionProxyType, 0).toInt();
    proxy.setType(type == 1 ? QNetworkProxy::HttpProxy : QNetworkProxy::Socks5Proxy);
    // Set after the stored type so that a disabled proxy wins over it; host and port are still
    // filled in below, but NoProxy ignores them.
    if (!enabled)
        proxy.setType(QNetworkProxy::NoProxy);
    proxy.setHostName(store->value(Key::ConnectionProxyHost).toString());
    proxy.setPort(static_cast<quint16>(store->value(Key::ConnectionProxyPort, 9050).toInt()));
    if (store->value(Key::ConnectionProxyAuth, false).toBool()) {
        proxy.setUser(store->value(Key::ConnectionProxyUsername).toString());
        proxy.setPassword(StoredSecrets::read(store, Key::ConnectionProxyPassword));
    }
    QNetworkProxy::setApplicationProxy(proxy);
}
