/*
 * Stores a logon start as one small desktop entry file per id. exists(), write() and remove() all
 * find it through filePath(), so they must be given the same id; entryText() only builds the text
 * that a caller can pass to write().
 */
#include "platform/xdgautostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "platform/desktopentry.h"

QString XdgAutostart::filePath(const QString &id)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QLatin1String("/autostart/") + id + QLatin1String(".desktop");
}

QString XdgAutostart::entryText(const QString &name,
                                const QString &program,
                                const QString &arguments)
{
    // Only the program is quoted here; arguments goes in as it stands, so it must arrive already
    // quoted.
    QString exec = DesktopEntry::quotedArgument(QDir::toNativeSeparators(program));
    if (!arguments.isEmpty())
        exec += QLatin1Char(' ') + arguments;
    return QLatin1String("[Desktop Entry]\nType=Application\nName=") + name
            + QLatin1String("\nExec=") + exec + QLatin1Char('\n');
}

bool XdgAutostart::exists(const QString &id)
{
    QFile file(filePath(id));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool inEntry = false;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        // A group header switches the check on or off, so Hidden=true under another group does not
        // count.
        if (trimmed.startsWith(QLatin1Char('[')))
            inEntry = trimmed == QLatin1String("[Desktop Entry]");
        else if (inEntry && trimmed.section(QLatin1Char('='), 0, 0).trimmed() == "Hidden"
                 && trimmed.section(QLatin1Char('='), 1).trimmed() == "true")
            return false;
    }
    return true;
}

bool XdgAutostart::write(const QString &id, const QString &text)
{
    const QString path = filePath(id);
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    // The old entry stays intact until commit() replaces it, so a failed write loses nothing.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0 && file.commit();
}

bool XdgAutostart::remove(const QString &id)
{
    const QString path = filePath(id);
    // A file that was never there counts as removed.
    return !QFileInfo::exists(path) || QFile::remove(path);
}
