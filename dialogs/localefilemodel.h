#pragma once

#include <QIdentityProxyModel>

// The file chooser's view of Qt's file system model with sizes and dates written as the
// program's language writes them: the model itself follows the system's locale.
class LocaleFileModel : public QIdentityProxyModel
{
    Q_OBJECT

public:
    enum Column { SizeColumn = 1, DateColumn = 3 };

    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The widest texts the columns show, for the widths they are given.
    static QStringList widestSizes();
    static QString widestDate();
};
