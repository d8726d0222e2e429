/*
 * Binds control words to calls on one FileServer, which the handlers hold by reference, so it must
 * outlive every command that can still arrive.
 */
#include "filecommands.h"

#include "controlchannel.h"
#include "eventlog.h"
#include "fileserver.h"

void FileCommands::install(ControlChannel *control, FileServer &server)
{
    if (!control)
        return;
    // A missing or non-numeric SIZE converts to 0, so the word with a path alone empties the
    // stored file.
    control->addCommand(QStringLiteral("fs-cut"), [&server](const QStringList &w) {
        if (!server.cut(w.value(0), w.value(1).toLongLong()))
            EventLog::print(QStringLiteral("fs-cut-failed ") + w.value(0));
    });
    control->addCommand(QStringLiteral("fs-missing"),
                        [&server](const QStringList &w) { server.setMissing(w.value(0)); });
    control->addCommand(QStringLiteral("fs-info-delay"), [&server](const QStringList &w) {
        server.setInfoDelay(w.value(0).toInt());
    });
    control->addCommand(QStringLiteral("fs-clock"), [&server](const QStringList &w) {
        server.setClock(w.value(0).toLongLong());
    });
}
