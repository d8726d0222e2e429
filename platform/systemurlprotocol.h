#pragma once

#include <QStringList>

#include "platform/urlprotocol.h"

// The freedesktop way: a hidden desktop entry for the scheme in $XDG_DATA_HOME/applications and
// the scheme's default in $XDG_CONFIG_HOME/mimeapps.list. Registered means that the entry
// exists.
class SystemUrlProtocol : public UrlProtocol
{
public:
    void registerHandler(const QString &executable) override;
    void unregisterHandler() override;
    bool isRegistered() const override;

    static QString desktopFilePath();
    static QString mimeAppsPath();
    // The entry's text, its Exec line quoted by the Desktop Entry rules.
    static QString desktopEntry(const QString &executable);

private:
    static QStringList withoutScheme(const QStringList &lines, bool defaultsOnly);
    static QStringList readLines(const QString &path);
    static void writeLines(const QString &path, const QStringList &lines);
};
