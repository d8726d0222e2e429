#pragma once

#include <QString>

// What every desktop entry that starts the program shares.
class DesktopEntry
{
public:
    // One argument of an Exec line, quoted by the Desktop Entry rules.
    static QString quotedArgument(const QString &argument);
};
