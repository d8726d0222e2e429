#pragma once

#include "platform/desktopservices.h"

// The desktop's own services: the XDG URL handlers through QDesktopServices, detached
// processes through QProcess, the freedesktop trash through QFile and the file manager over
// the session bus.
class SystemDesktopServices : public DesktopServices
{
public:
    // busName names a connection opened with QDBusConnection::connectToBus; empty means the
    // session bus.
    explicit SystemDesktopServices(const QString &busName = QString());

    bool openUrl(const QUrl &url) override;
    bool startDetached(const QString &program,
                       const QStringList &arguments,
                       QString *errorText) override;
    bool moveToTrash(const QString &path) override;
    bool showItem(const QString &path) override;

private:
    QString m_busName;
};
