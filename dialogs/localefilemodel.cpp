/*
 * Rewrites the display text of the size and date columns with the default QLocale and leaves other
 * roles and columns to the proxied model.
 */
#include "dialogs/localefilemodel.h"

#include <QDateTime>
#include <QFileSystemModel>
#include <QLocale>

QVariant LocaleFileModel::data(const QModelIndex &index, int role) const
{
    // Null when the source is another kind of model; the proxy's own answer then stands.
    const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
    const int column = index.column();
    if (role != Qt::DisplayRole || !files || (column != SizeColumn && column != DateColumn))
        return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    if (column == DateColumn)
        return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
    // A folder has no size to show.
    if (files->isDir(source))
        return QIdentityProxyModel::data(index, role);
    return QLocale().formattedDataSize(files->size(source));
}

// Just under each next unit, with the most digits a unit shows.
QStringList LocaleFileModel::widestSizes()
{
    QStringList sizes;
    // Unit 1 gives 1023 bytes, unit 2 gives 1048575, and so on up to 2^50 - 1.
    for (int unit = 1; unit <= 5; ++unit)
        sizes << QLocale().formattedDataSize((qint64(1) << (10 * unit)) - 1);
    return sizes;
}

QString LocaleFileModel::widestDate()
{
    // Month, day, hour and minute all take two digits here.
    return QLocale().toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58)),
                              QLocale::ShortFormat);
}
