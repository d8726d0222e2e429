#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

#include "platform/desktopservices.h"

// Stands in for the desktop while it lives: records every link, program, file to trash and
// file to show instead of opening, starting, moving or showing it. openUrl answers from urlResults
// in turn, then true; startDetached answers startResult with startError as the reason.
class RecordingDesktopServices : public DesktopServices
{
public:
    struct Start
    {
        QString program;
        QStringList arguments;
    };

    RecordingDesktopServices();
    ~RecordingDesktopServices() override;

    bool openUrl(const QUrl &url) override;
    bool startDetached(const QString &program,
                       const QStringList &arguments,
                       QString *errorText) override;
    bool moveToTrash(const QString &path) override;
    bool showItem(const QString &path) override;

    QList<QUrl> urls;
    QList<Start> starts;
    QList<bool> urlResults;
    bool startResult = true;
    QString startError;
    QStringList trashed;
    QStringList shownItems;
};
