/*
 * Makes the program the handler of its URL scheme by writing a desktop entry and naming it as the
 * default in mimeapps.list, and undoes both. The list is shared with other programs, so it is read
 * as lines, filtered and written back with the rest in order. Lines travel without the empty piece
 * that stands for the final line break: readLines drops it and the callers add it again before
 * writeLines.
 */
#include "platform/systemurlprotocol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "platform/desktopentry.h"

namespace {

const QLatin1String Scheme("x-scheme-handler/kavro");
const QLatin1String EntryName("kavro-url-handler.desktop");
const QLatin1String DefaultsGroup("[Default Applications]");

bool isGroup(const QString &line)
{
    return line.trimmed().startsWith(QLatin1Char('['));
}

} // namespace

QString SystemUrlProtocol::desktopFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QLatin1String("/applications/") + EntryName;
}

QString SystemUrlProtocol::mimeAppsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QLatin1String("/mimeapps.list");
}

QString SystemUrlProtocol::desktopEntry(const QString &executable)
{
    // The "%u" stays outside the quoted path, as the launcher replaces it with the URL being
    // opened.
    return QLatin1String("[Desktop Entry]\nType=Application\nName=Kavro\nNoDisplay=true\n"
                         "MimeType=x-scheme-handler/kavro;\nExec=")
            + DesktopEntry::quotedArgument(executable) + QLatin1String(" %u\n");
}

void SystemUrlProtocol::registerHandler(const QString &executable)
{
    // The entry ends in a line break, so split leaves an empty last piece and the join in
    // writeLines restores it.
    writeLines(desktopFilePath(), desktopEntry(executable).split(QLatin1Char('\n')));
    // Old defaults go first, so registering twice leaves one line; associations in other groups
    // are kept.
    QStringList lines = withoutScheme(readLines(mimeAppsPath()), true);
    const QString entry = Scheme + QLatin1Char('=') + EntryName;
    // The new line goes directly below the group's header, ahead of its other entries. Without
    // such a group, as when the file does not exist yet, header and entry are appended.
    const int group = lines.indexOf(DefaultsGroup);
    if (group >= 0)
        lines.insert(group + 1, entry);
    else
        lines << DefaultsGroup << entry;
    writeLines(mimeAppsPath(), lines + QStringList(QString()));
}

void SystemUrlProtocol::unregisterHandler()
{
    QFile::remove(desktopFilePath());
    // A missing list is not created just to be left empty; in an existing one the scheme's lines
    // go from every group.
    if (QFile::exists(mimeAppsPath()))
        writeLines(mimeAppsPath(),
                   withoutScheme(readLines(mimeAppsPath()), false) + QStringList(QString()));
}

bool SystemUrlProtocol::isRegistered() const
{
    return QFile::exists(desktopFilePath());
}

// The scheme's lines of every group, or of the defaults group only.
QStringList SystemUrlProtocol::withoutScheme(const QStringList &lines, bool defaultsOnly)
{
    QStringList kept;
    bool inDefaults = false;
    for (const QString &line : lines) {
        if (isGroup(line))
            inDefaults = line.trimmed() == DefaultsGroup;
        // Only the key before "=" is compared, without its surrounding spaces, so
        // "x-scheme-handler/kavro = a.desktop" matches whichever program it names.
        const bool scheme
                = !isGroup(line) && line.section(QLatin1Char('='), 0, 0).trimmed() == Scheme;
        if (!scheme || (defaultsOnly && !inDefaults))
            kept << line;
    }
    return kept;
}

// Without the empty piece after the last line break.
QStringList SystemUrlProtocol::readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

void SystemUrlProtocol::writeLines(const QString &path, const QStringList &lines)
{
    // QSaveFile does not create folders, and on a new account these may not exist.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    // The old file is replaced only by commit, which fails after a write error and then leaves the
    // old content. Callers are not told of a failure.
    file.write(lines.join(QLatin1Char('\n')).toUtf8());
    file.commit();
}
