#include "core/downloadfolders.h"

#include <QDir>
#include <QSettings>

#include "core/settingskeys.h"
#include "core/tools.h"

namespace {

QSettings *store()
{
    return Tools::instance()->settings();
}

} // namespace

QString DownloadFolders::defaultFolder()
{
    const QString fallback = Tools::normalizeDir(Tools::appDirPath(QStringLiteral("Downloads")));
    return QDir::toNativeSeparators(store()->value(Key::MainDownloadsFolder, fallback).toString());
}

QStringList DownloadFolders::history()
{
    const QString last = store()->value(Key::MainDownloadLastDir, defaultFolder()).toString();
    return store()->value(Key::MainDownloadDirHistory, QStringList{last}).toStringList();
}

void DownloadFolders::remember(const QString &folder)
{
    QStringList folders = store()->value(Key::MainDownloadDirHistory, QStringList()).toStringList();
    folders.removeAll(folder);
    folders.prepend(folder);
    store()->setValue(Key::MainDownloadDirHistory, QStringList(folders.mid(0, HistorySize)));
}
