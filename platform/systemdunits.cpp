/*
 * Builds the text of a systemd service and timer pair and stores or deletes the two files in the
 * user's unit folder. The id ties everything together: both file names and the link left by
 * enabling derive from it, and a timer without a Unit= line starts the service of the same name.
 * Callers compose the texts first and pass them to write, which does not look at their content.
 */
#include "platform/systemdunits.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// A user unit runs outside any session: logind's "auto" session then names the user's
// graphical one.
const QLatin1String IdleCondition(
        "ExecCondition=/bin/sh -c \"busctl get-property org.freedesktop.login1 "
        "/org/freedesktop/login1/session/auto org.freedesktop.login1.Session IdleHint "
        "| grep -qx 'b true'\"\n");

QString servicePath(const QString &id)
{
    return SystemdUnits::folder() + QLatin1Char('/') + id + QLatin1String(".service");
}

QString timerPath(const QString &id)
{
    return SystemdUnits::folder() + QLatin1Char('/') + SystemdUnits::timerName(id);
}

// The link that enabling creates because timerText asks for WantedBy=timers.target; the two must
// agree.
QString wantsLink(const QString &id)
{
    return SystemdUnits::folder() + QLatin1String("/timers.target.wants/")
            + SystemdUnits::timerName(id);
}

bool writeFile(const QString &path, const QString &text)
{
    // The text goes to a temporary file that replaces the target only on commit, so a failure at
    // any step leaves an earlier file as it was. An empty text writes 0 bytes and still counts as
    // success.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0 && file.commit();
}

bool removeFile(const QString &path)
{
    // An absent file is already the wanted result, so it counts as removed.
    return !QFileInfo::exists(path) || QFile::remove(path);
}

} // namespace

QString SystemdUnits::folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QLatin1String("/systemd/user");
}

QString SystemdUnits::timerName(const QString &id)
{
    return id + QLatin1String(".timer");
}

// Inside double quotes C-style escapes hold; "%" would start a specifier and, in an argument,
// "$" a variable.
QString SystemdUnits::quotedArgument(const QString &argument)
{
    QString quoted;
    // For example, a"b$c becomes "a\"b$$c" with its outer quotes, and a tab becomes \x09.
    for (const QChar c : argument) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            quoted += QLatin1Char('\\') + c;
        else if (c < QLatin1Char(' '))
            quoted += QString::asprintf("\\x%02x", c.unicode());
        else if (c == QLatin1Char('$') || c == QLatin1Char('%'))
            quoted += QString(2, c);
        else
            quoted += c;
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The manager refuses a program whose path holds a quote, a backslash or a control character,
// though each is legal in a file name: env then starts it, named as an argument.
QString SystemdUnits::execLine(const QString &program, const QString &arguments)
{
    const QString path = QDir::toNativeSeparators(program);
    const bool refused = std::any_of(path.cbegin(), path.cend(), [](QChar c) {
        return c < QLatin1Char(' ') || c == QLatin1Char('\\') || c == QLatin1Char('"')
                || c == QLatin1Char('\'') || c == QChar(0x7f);
    });
    // Both branches double "%": quotedArgument does it for the env form, replace for the plain
    // one, so "/opt/50%/run" is written as "/opt/50%%/run".
    QString exec = refused
            ? QLatin1String("/usr/bin/env ") + quotedArgument(path)
            : QLatin1Char('"') + QString(path).replace(QLatin1Char('%'), "%%") + QLatin1Char('"');
    // The arguments are appended as they are, so each must already have gone through
    // quotedArgument where it needs quoting.
    if (!arguments.isEmpty())
        exec += QLatin1Char(' ') + arguments;
    return exec;
}

QString SystemdUnits::serviceText(const QString &name,
                                  const QString &program,
                                  const QString &arguments,
                                  bool whenIdle)
{
    // When the ExecCondition command fails, as grep does on "b false", systemd skips ExecStart
    // without marking the unit as failed.
    return QLatin1String("[Unit]\nDescription=") + name
            + QLatin1String("\n\n[Service]\nType=oneshot\n")
            + (whenIdle ? IdleCondition : QLatin1String()) + QLatin1String("ExecStart=")
            + execLine(program, arguments) + QLatin1Char('\n');
}

QString SystemdUnits::timerText(const QString &name, const QStringList &calendar)
{
    QString text = QLatin1String("[Unit]\nDescription=") + name + QLatin1String("\n\n[Timer]\n");
    // Each entry gets its own line, and systemd fires the timer at every one of the times given.
    for (const QString &time : calendar)
        text += QLatin1String("OnCalendar=") + time + QLatin1Char('\n');
    return text + QLatin1String("\n[Install]\nWantedBy=timers.target\n");
}

bool SystemdUnits::exist(const QString &id)
{
    // Either file is enough, so a half-removed pair is still reported.
    return QFileInfo::exists(servicePath(id)) || QFileInfo::exists(timerPath(id));
}

bool SystemdUnits::write(const QString &id, const QString &service, const QString &timer)
{
    // The service is written before the timer that refers to it, and the first failure stops the
    // chain. The cleanup below also deletes units that existed under this id before the call.
    if (QDir().mkpath(folder()) && writeFile(servicePath(id), service)
        && writeFile(timerPath(id), timer))
        return true;
    remove(id);
    return false;
}

bool SystemdUnits::remove(const QString &id)
{
    // A dangling link counts as absent to QFileInfo::exists.
    QFile::remove(wantsLink(id));
    // The result is kept so that the timer's removal is tried even when the service file could not
    // be deleted.
    const bool service = removeFile(servicePath(id));
    return removeFile(timerPath(id)) && service;
}
