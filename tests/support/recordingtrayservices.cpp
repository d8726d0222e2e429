/*
 * Installs itself as the tray services for its lifetime and keeps each balloon's title, text and
 * duration in the order shown, ignoring which icon it was for.
 */
#include "recordingtrayservices.h"

RecordingTrayServices::RecordingTrayServices()
{
    TrayServices::install(this);
}

RecordingTrayServices::~RecordingTrayServices()
{
    TrayServices::install(nullptr);
}

void RecordingTrayServices::showMessage(QSystemTrayIcon *,
                                        const QString &title,
                                        const QString &text,
                                        int milliseconds)
{
    balloons.append({title, text, milliseconds});
}
