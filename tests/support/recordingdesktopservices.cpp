/*
 * Installs itself as the desktop services for its lifetime and turns each request into an entry in
 * a public list. The test sets the answers for links and program starts beforehand, while trash
 * and show requests always succeed.
 */
#include "recordingdesktopservices.h"

RecordingDesktopServices::RecordingDesktopServices()
{
    DesktopServices::install(this);
}

RecordingDesktopServices::~RecordingDesktopServices()
{
    DesktopServices::install(nullptr);
}

bool RecordingDesktopServices::openUrl(const QUrl &url)
{
    urls.append(url);
    return urlResults.isEmpty() ? true : urlResults.takeFirst();
}

bool RecordingDesktopServices::startDetached(const QString &program,
                                             const QStringList &arguments,
                                             QString *errorText)
{
    starts.append({program, arguments});
    // The reason is written only on failure and only if the caller passed a place for it.
    if (!startResult && errorText)
        *errorText = startError;
    return startResult;
}

bool RecordingDesktopServices::moveToTrash(const QString &path)
{
    trashed.append(path);
    return true;
}

bool RecordingDesktopServices::showItem(const QString &path)
{
    shownItems.append(path);
    return true;
}
