/*
 * Keeps the recent download folders in the settings store and caches nothing, so each call reads
 * the store again.
 */
#include "core/downloadfolders.h"

#include <QDir>
#include <QSettings>

#include "core/settingskeys.h"
#include "core/tools.h"

QString DownloadFolders::defaultFolder()
{
    const QString fallback = Tools::normalizeDir(Tools::defaultDownloadsFolder());
    // Only the fallback passes through normalizeDir(); a stored value has just its separators
    // converted.
    return QDir::toNativeSeparators(
            Tools::store()->value(Key::MainDownloadsFolder, fallback).toString());
}

QStringList DownloadFolders::history()
{
    const QString last
            = Tools::store()->value(Key::MainDownloadLastDir, defaultFolder()).toString();
    return Tools::store()->value(Key::MainDownloadDirHistory, QStringList{last}).toStringList();
}

void DownloadFolders::remember(const QString &folder)
{
    QStringList folders
            = Tools::store()->value(Key::MainDownloadDirHistory, QStringList()).toStringList();
    // The match is on the exact text, so a differently spelled path counts as another folder.
    folders.removeAll(folder);
    folders.prepend(folder);
    // With 25 folders stored, a new one makes 26 and the last drops off.
    Tools::store()->setValue(Key::MainDownloadDirHistory, QStringList(folders.mid(0, HistorySize)));
}
