#pragma once

#include <QString>

// The desktop's own autostart: an entry in $XDG_CONFIG_HOME/autostart is started at logon. A
// user who switches it off in the desktop's settings leaves the file there with Hidden=true.
class XdgAutostart
{
public:
    static QString filePath(const QString &id);
    static QString entryText(const QString &name, const QString &program, const QString &arguments);
    // Present and not hidden.
    static bool exists(const QString &id);
    // Replaces the file as a whole; false when it could not be written.
    static bool write(const QString &id, const QString &text);
    // False when the file is still there.
    static bool remove(const QString &id);
};
