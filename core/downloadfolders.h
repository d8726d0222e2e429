#pragma once

#include <QString>
#include <QStringList>

// The download folders of the settings: the default one, the last used and the history of
// recent ones, newest first, as the folder box stored them.
class DownloadFolders
{
public:
    static constexpr int HistorySize = 25;

    // "Main/DownloadsFolder" in native separators, with a trailing separator.
    static QString defaultFolder();
    // "Main/DownloadDirHistory", falling back to "Main/DownloadLastDir", then the default.
    static QStringList history();
    // Puts folder at the front of the history without a duplicate, keeping the newest.
    static void remember(const QString &folder);
};
