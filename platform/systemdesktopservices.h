#pragma once

#include "platform/desktopservices.h"

// The desktop's own services: the XDG URL handlers through QDesktopServices, and detached
// processes through QProcess.
class SystemDesktopServices : public DesktopServices
{
public:
    bool openUrl(const QUrl &url) override;
    bool startDetached(const QString &program,
                       const QStringList &arguments,
                       QString *errorText) override;
};
