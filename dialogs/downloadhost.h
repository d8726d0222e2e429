#pragma once

#include <QString>

// What a dialog that starts downloads needs of the main window: a download of one hashcode
// into a folder, started or only queued. The main window implements it; a dialog whose parent
// is no host starts nothing.
class DownloadHost
{
public:
    virtual ~DownloadHost() = default;

    virtual void addDownload(const QString &hashcode, const QString &folder, bool queueOnly) = 0;
};
