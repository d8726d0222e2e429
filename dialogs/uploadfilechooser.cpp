/*
 * Runs Qt's file dialog with a password field in the place of its file-type row, and returns the
 * chosen files as absolute paths. The password travels both ways through one reference: it fills
 * the field at the start and is written back on acceptance. An installed selector, if there is
 * one, replaces the whole dialog. The constructor's layout steps find Qt's widgets by object name,
 * and each returns without changes when what it needs is not there.
 */
#include "dialogs/uploadfilechooser.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTreeView>

#include "core/sessioninfo.h"
#include "core/tools.h"
#include "dialogs/localefilemodel.h"

namespace {

UploadFilesSelector &installedUploadSelector()
{
    static UploadFilesSelector selector;
    return selector;
}

QStringList runChooser(QWidget *parent,
                       const QString &title,
                       const QString &directory,
                       QString &password)
{
    UploadFileChooser chooser(parent, title, directory, password);
    // Cancelling returns an empty list and leaves the caller's password as it was.
    if (chooser.exec() != QDialog::Accepted)
        return QStringList();
    password = chooser.passwordEdit()->text();
    QStringList files;
    for (const QString &file : chooser.selectedFiles()) {
        if (!file.isEmpty())
            files.append(QFileInfo(file).absoluteFilePath());
    }
    return files;
}

} // namespace

UploadFileChooser::UploadFileChooser(QWidget *parent,
                                     const QString &title,
                                     const QString &directory,
                                     const QString &password)
    : QFileDialog(parent, title, directory)
{
    // The steps below rearrange the dialog's own grid and child widgets, which a native dialog
    // would not offer.
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFiles);
    setAcceptMode(QFileDialog::AcceptOpen);
    // Set before fitColumns, so that the widths are worked out for the columns of this model.
    setProxyModel(new LocaleFileModel(this));
    fitColumns();
    m_password.setText(password);
    placePasswordRow();
    if (sessionRecord.accountFlags & AccountFlag::Anonymous)
        addWarningRow();
}

// The Qt dialog names the widgets of its file-type row; the password row takes their place.
void UploadFileChooser::placePasswordRow()
{
    auto *grid = qobject_cast<QGridLayout *>(layout());
    auto *typeLabel = findChild<QLabel *>(QStringLiteral("fileTypeLabel"));
    auto *typeCombo = findChild<QWidget *>(QStringLiteral("fileTypeCombo"));
    // Checked together before the first change, so a missing widget leaves the file-type row
    // whole.
    if (!grid || !typeLabel || !typeCombo)
        return;
    typeLabel->setText(QCoreApplication::translate("Kavro", "Password to file: "));
    typeLabel->setBuddy(&m_password);
    const int index = grid->indexOf(typeCombo);
    int row = 0, column = 0, rowSpan = 1, columnSpan = 1;
    // The position has to be read before removeWidget, after which the grid no longer knows the
    // combo box. The box is hidden and not deleted, because QFileDialog itself still uses it.
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    typeCombo->hide();
    grid->removeWidget(typeCombo);
    grid->addWidget(&m_password, row, column, rowSpan, columnSpan);
}

// Qt's dialog sizes them for shorter texts than a size or a date in many languages.
void UploadFileChooser::fitColumns()
{
    auto *view = findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!view)
        return;
    QHeaderView *header = view->header();
    const QFontMetrics metrics(view->font());
    // Item views leave the focus-frame margin plus one pixel on either side of a text: a margin of
    // 2 makes 2 * (2 + 1) = 6 pixels.
    const int margins
            = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    const QList<QPair<int, QStringList>> columns
            = {{LocaleFileModel::SizeColumn, LocaleFileModel::widestSizes()},
               {LocaleFileModel::DateColumn, {LocaleFileModel::widestDate()}}};
    for (const auto &column : columns) {
        // Starts from the header's own hint so that the column title still fits. With a hint of
        // 60, a text 70 wide and margins of 6, the column becomes 76.
        int width = header->sectionSizeHint(column.first);
        for (const QString &text : column.second)
            width = qMax(width, metrics.horizontalAdvance(text) + margins);
        header->resizeSection(column.first, width);
    }
}

void UploadFileChooser::addWarningRow()
{
    auto *grid = qobject_cast<QGridLayout *>(layout());
    if (!grid)
        return;
    m_warning
            = new QLabel(Tools::tr("<b style=\"color: red;\">WARNING! You're uploading file as an "
                                   "anonymous user.<br />This file will be automatically "
                                   "deleted after 3 months after last download.<br />Log in "
                                   "in order to avoid that.</b>"),
                         this);
    m_warning->setTextFormat(Qt::RichText);
    // Rows count from 0, so rowCount is the first free one: in a grid of 4 rows the label goes
    // into row 4, across all columns.
    grid->addWidget(m_warning, grid->rowCount(), 0, 1, grid->columnCount());
}

QStringList selectUploadFiles(QWidget *parent,
                              const QString &title,
                              const QString &directory,
                              QString &password)
{
    if (installedUploadSelector())
        return installedUploadSelector()(parent, title, directory, password);
    return runChooser(parent, title, directory, password);
}

void setUploadFilesSelector(const UploadFilesSelector &selector)
{
    // An empty function makes the test in selectUploadFiles fail, which brings the Qt chooser
    // back.
    installedUploadSelector() = selector;
}
