#pragma once

#include <QString>
#include <QStringList>

// Timers of the user's service manager, in $XDG_CONFIG_HOME/systemd/user: <id>.service starts
// the program once, <id>.timer says when. Only the files; the manager is told through
// CommandRunner by the callers.
class SystemdUnits
{
public:
    static QString folder();
    static QString timerName(const QString &id);

    // One argument of an ExecStart line, quoted by the manager's rules.
    static QString quotedArgument(const QString &argument);
    static QString execLine(const QString &program, const QString &arguments);
    // whenIdle: the start is skipped unless the session's idle hint is set.
    static QString serviceText(const QString &name,
                               const QString &program,
                               const QString &arguments,
                               bool whenIdle);
    static QString timerText(const QString &name, const QStringList &calendar);

    static bool exist(const QString &id);
    // Both files or, on failure, neither.
    static bool write(const QString &id, const QString &service, const QString &timer);
    // The files and the link that enabling left; false when a file is still there.
    static bool remove(const QString &id);
};
