#include "core/downloadfolders.h"

#include <QDir>
#include <QSettings>

#include "core/tools.h"

namespace {

const QString HistoryKey = QStringLiteral("Main/DownloadDirHistory");

QSettings *store()
{
    return Tools::instance()->settings();
}

} // namespace

QString DownloadFolders::defaultFolder()
{
    const QString fallback = Tools::normalizeDir(Tools::appDirPath(QStringLiteral("Downloads")));
    return QDir::toNativeSeparators(
            store()->value(QStringLiteral("Main/DownloadsFolder"), fallback).toString());
}

QStringList DownloadFolders::history()
{
    const QString last
            = store()->value(QStringLiteral("Main/DownloadLastDir"), defaultFolder()).toString();
    return store()->value(HistoryKey, QStringList{last}).toStringList();
}

void DownloadFolders::remember(const QString &folder)
{
    QStringList folders = store()->value(HistoryKey, QStringList()).toStringList();
    folders.removeAll(folder);
    folders.prepend(folder);
    store()->setValue(HistoryKey, QStringList(folders.mid(0, HistorySize)));
}
