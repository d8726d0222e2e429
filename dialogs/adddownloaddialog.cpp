/*
 * Takes text with one or more hashcodes and hands each valid one to the host window as a download,
 * with a folder and a password. Each edit of the text or the folder runs updateSizeInfoLabel(),
 * which parses the keys again and compares their total, plus what is already queued on the same
 * volume, with the free space there. The download button parses the keys once more through the
 * same keys(), so labels and downloads rest on the same list. The form is built in code, and
 * button clicks reach their slots through object names.
 */
#include "dialogs/adddownloaddialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QStorageInfo>
#include <QUrl>
#include <QVBoxLayout>

#include "core/downloadfolders.h"
#include "core/filepasswords.h"
#include "core/hashcode.h"
#include "core/sessioninfo.h"
#include "core/task.h"
#include "core/tasks.h"
#include "core/tools.h"
#include "core/websession.h"
#include "dialogs/downloadhost.h"
#include "platform/desktopservices.h"
#include "platform/folderchooser.h"
#include "platform/messages.h"
#include "widgets/mylistwidget.h"

namespace {

constexpr int HeadingHeight = 45;

// The query lives in a static local, built on first use and shared by all dialogs.
AddDownloadDialog::VolumeQuery &installedQuery()
{
    static AddDownloadDialog::VolumeQuery query;
    return query;
}

// An unknown volume counts as having no space: an empty root and a storage that is not valid both
// give 0. An installed query is asked before the real storage.
qint64 freeSpaceOn(const QString &root)
{
    if (root.isEmpty())
        return 0;
    if (installedQuery())
        return installedQuery()(root);
    const QStorageInfo storage(root);
    return storage.isValid() ? storage.bytesAvailable() : 0;
}

// Only looks for a separator of either kind: "films" is refused, "films/new" accepted. Whether the
// folder exists is not checked.
bool isFolderText(const QString &text)
{
    return text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('\\'));
}

} // namespace

AddDownloadDialog::AddDownloadDialog(QWidget *parent, const QString &text)
    : QDialog(parent, Qt::Window)
    , m_lineEdit(nullptr)
{
    // Closing this window must not end the application when it happens to be the last one visible.
    setAttribute(Qt::WA_QuitOnClose, false);
    buildForm();
    // The parent may be a widget that is no DownloadHost; m_host is then null and addKeys() adds
    // nothing.
    m_host = dynamic_cast<DownloadHost *>(parent);
    connect(&m_textEdit, &QTextEdit::textChanged, this, &AddDownloadDialog::updateSizeInfoLabel);
    connect(&m_lineEdit,
            &QComboBox::editTextChanged,
            this,
            &AddDownloadDialog::updateSizeInfoLabel);
    // Has to follow buildForm(), whose button text and styles it replaces.
    styleForAccount();
    fillFolders();
    m_textEdit.setPlainText(text);
    m_password.setText(FilePasswords::lastDownloadPassword());
    // Setting an empty text need not signal a change, so the labels get their first values here.
    updateSizeInfoLabel();
    if (!text.isEmpty()) {
        // Changing the flags of a window hides it, so show() comes after. A dialog opened without
        // text is left for the caller to show.
        setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
        show();
        m_downloadButton.setFocus();
    }
}

// The widgets are members, while the layouts and the spacer are allocated here and owned by the
// dialog's layouts. Placing a member in a layout also makes it a child of the widget that has the
// layout, so it must be destroyed before that widget, which would otherwise delete it: members
// inside m_gridWidget have to be declared after it.
void AddDownloadDialog::buildForm()
{
    setObjectName(QStringLiteral("AddDownloadDialogClass"));
    resize(725, 377);
    m_label5.setStyleSheet(QStringLiteral("color: #018383; font-size: 17px;"));
    m_label5.setMargin(15);
    m_label5.setFixedHeight(HeadingHeight);
    m_label5.setBuddy(&m_textEdit);
    m_gridWidget.setObjectName(QStringLiteral("gridWidget"));
    m_gridWidget.setStyleSheet(QStringLiteral("#gridWidget { background: palette(base); }"));
    m_textEdit.setFrameShape(QFrame::StyledPanel);
    m_textEdit.setFrameShadow(QFrame::Sunken);
    // Pasted text loses its formatting, so what is shown is what gets parsed.
    m_textEdit.setAcceptRichText(false);

    auto *form = new QFormLayout;
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(8);
    form->setContentsMargins(0, 10, 0, 0);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(&m_label3, &m_fnameLabel);
    form->addRow(&m_label6, &m_fSizeLabel);
    form->addRow(&m_label8, &m_queuedLabel);
    form->addRow(&m_label10, &m_availableLabel);
    // Names come from keys of others: never markup.
    m_fnameLabel.setTextFormat(Qt::PlainText);
    // This label gets its colour from a span, so it must render markup, unlike the file name.
    m_availableLabel.setTextFormat(Qt::RichText);

    auto *grid = new QGridLayout(&m_gridWidget);
    grid->setSpacing(10);
    grid->setContentsMargins(15, 15, 15, 15);
    grid->addWidget(&m_textEdit, 0, 0, 1, 5);
    // The form takes the first column over rows 1 to 4, next to the folder and password rows; the
    // spacer in row 4 takes up the height left over.
    grid->addLayout(form, 1, 0, 4, 1);
    m_label.setMaximumWidth(Tools::fontScaled(90, m_label.font()));
    m_label.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_label.setBuddy(&m_lineEdit);
    grid->addWidget(&m_label, 2, 1);
    grid->addWidget(&m_lineEdit, 2, 2, 1, 2);
    grid->addWidget(&m_toolButton, 2, 4);
    m_label2.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_label2.setBuddy(&m_password);
    grid->addWidget(&m_label2, 3, 1);
    m_password.setEchoMode(QLineEdit::Password);
    grid->addWidget(&m_password, 3, 2, 1, 2);
    grid->addItem(
            new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 4, 1, 1, 4);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->setContentsMargins(15, 15, 15, 15);
    buttons->addStretch();
    m_addToQueue.setMaximumWidth(Tools::fontScaled(105, m_addToQueue.font()));
    m_downloadButton.setStyleSheet(QStringLiteral("padding: 7px 15px;"));
    m_premiumDownloadBtn.setStyleSheet(QStringLiteral("padding: 7px 15px;"));
    buttons->addWidget(&m_addToQueue);
    buttons->addWidget(&m_downloadButton);
    buttons->addWidget(&m_premiumDownloadBtn);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&m_label5);
    layout->addWidget(&m_gridWidget);
    layout->addLayout(buttons);

    // These names are what the slots are matched by: "downloadButton" goes with
    // on_downloadButton_clicked(). Changing one without the other leaves the button dead.
    const QList<QPair<QWidget *, const char *>> names
            = {{&m_textEdit, "textEdit"},
               {&m_fnameLabel, "fnameLabel"},
               {&m_fSizeLabel, "fSizeLabel"},
               {&m_queuedLabel, "queuedLabel"},
               {&m_availableLabel, "availableLabel"},
               {&m_lineEdit, "lineEdit"},
               {&m_toolButton, "toolButton"},
               {&m_password, "password"},
               {&m_addToQueue, "addToQueue"},
               {&m_downloadButton, "downloadButton"},
               {&m_premiumDownloadBtn, "premiumDownloadBtn"}};
    for (const auto &name : names)
        name.first->setObjectName(QLatin1String(name.second));
    setTabOrder(&m_textEdit, &m_lineEdit);
    setTabOrder(&m_lineEdit, &m_toolButton);
    setTabOrder(&m_toolButton, &m_password);
    setTabOrder(&m_password, &m_addToQueue);
    setTabOrder(&m_addToQueue, &m_downloadButton);
    setTabOrder(&m_downloadButton, &m_premiumDownloadBtn);
    retranslateForm();
    // Finds children by name, so it has to come after the names are set and the layouts have made
    // the widgets descendants of the dialog.
    QMetaObject::connectSlotsByName(this);
}

// The texts are translated in the context AddDownloadDialogClass; tr() would look under
// AddDownloadDialog and not find them.
void AddDownloadDialog::retranslateForm()
{
    setWindowTitle(QCoreApplication::translate("AddDownloadDialogClass", "Download file"));
    m_label5.setText(QCoreApplication::translate("AddDownloadDialogClass", "Hashcode"));
    m_label3.setText(QCoreApplication::translate("AddDownloadDialogClass", "File name:"));
    m_label6.setText(QCoreApplication::translate("AddDownloadDialogClass", "File size:"));
    m_label8.setText(QCoreApplication::translate("AddDownloadDialogClass", "Queued:"));
    m_label10.setText(QCoreApplication::translate("AddDownloadDialogClass", "Available:"));
    m_label.setText(QCoreApplication::translate("AddDownloadDialogClass", "Downloads folder"));
    m_toolButton.setText(QStringLiteral("..."));
    m_label2.setText(QCoreApplication::translate("AddDownloadDialogClass", "File password"));
    m_addToQueue.setText(QCoreApplication::translate("AddDownloadDialogClass", "Add to queue"));
    m_downloadButton.setText(QCoreApplication::translate("AddDownloadDialogClass", "Download"));
    m_premiumDownloadBtn.setText(
            QCoreApplication::translate("AddDownloadDialogClass", "Premium Download"));
}

void AddDownloadDialog::styleForAccount()
{
    // A premium account needs no offer of a premium download; for others the normal button is
    // marked as limited and the premium one stands out.
    if (sessionRecord.accountFlags & AccountFlag::Premium) {
        m_premiumDownloadBtn.hide();
        return;
    }
    m_downloadButton.setText(tr("Limited download"));
    m_downloadButton.setStyleSheet(QStringLiteral("padding: 7px 15px; color: red;"));
    m_premiumDownloadBtn.setStyleSheet(
            QStringLiteral("padding: 7px 15px; color: #3ead2c; font-weight: bold;"));
}

void AddDownloadDialog::fillFolders()
{
    m_lineEdit.addItems(DownloadFolders::history());
    m_lineEdit.setCurrentIndex(0);
    m_folderCompleter = new QCompleter(this);
    // The completer owns the model and the dialog owns the completer, so both go with the dialog.
    m_folderModel = new QFileSystemModel(m_folderCompleter);
    m_folderModel->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    // An empty root path lets completion start from the top of the file system, drives included.
    m_folderModel->setRootPath(QString());
    m_folderCompleter->setModel(m_folderModel);
    m_folderCompleter->setMaxVisibleItems(15);
    m_folderCompleter->setCaseSensitivity(Qt::CaseInsensitive);
    m_folderCompleter->setCompletionMode(QCompleter::PopupCompletion);
    m_lineEdit.setCompleter(m_folderCompleter);
    m_lineEdit.setResetValue(DownloadFolders::defaultFolder());
}

// Without a key in it, the whole text counts as one, so that "Download" reports it.
QStringList AddDownloadDialog::keys() const
{
    const QString text = m_textEdit.toPlainText();
    QStringList found = extractHashcodes(text);
    if (found.isEmpty() && !text.isEmpty())
        found.append(text);
    return found;
}

// Gives the root of the volume a folder is or would be on. The folder need not exist yet: if only
// "/data" exists of "/data/new/films", the search climbs to "/data" and returns the root of its
// volume. The result is empty for an empty folder or when no existing parent is found, as with a
// missing drive.
QString AddDownloadDialog::volumeOf(const QString &folder)
{
    if (folder.isEmpty())
        return QString();
    QFileInfo info(QDir::fromNativeSeparators(folder));
    while (!info.exists() && !info.isRoot()) {
        const QString parent = info.absolutePath();
        // A path that is its own parent cannot lead further up; without this the loop would not
        // end.
        if (parent == info.absoluteFilePath())
            break;
        info = QFileInfo(parent);
    }
    if (!info.exists())
        return QString();
    return QStorageInfo(info.absoluteFilePath()).rootPath();
}

// Replaces the free space lookup for all dialogs; volumeOf() still asks the real file system. An
// empty query brings the real lookup back.
void AddDownloadDialog::setVolumeQuery(const VolumeQuery &query)
{
    installedQuery() = query;
}

// Sums the sizes of waiting downloads whose folder is on the given volume. Tasks in another state
// do not count, and an empty volume gives 0 instead of matching tasks whose own volume is unknown.
qint64 AddDownloadDialog::queuedOn(const QString &volume) const
{
    qint64 queued = 0;
    MyListWidget *list = Tasks::instance()->listWidget(Tasks::DownloadList);
    if (!list || volume.isEmpty())
        return 0;
    for (Task *task : list->tasks()) {
        // The status is tested first because volumeOf() goes to the file system, and this loop
        // runs on each edit of the dialog.
        if (task && task->status() == Task::Queued && volumeOf(task->folder()) == volume)
            queued = Tools::addSizes(queued, task->hashcode()->size());
    }
    return queued;
}

void AddDownloadDialog::updateSizeInfoLabel()
{
    qint64 total = 0;
    int counted = 0;
    QString name;
    QStringList names;
    for (const QString &key : keys()) {
        Hashcode hashcode;
        // A key that does not parse is skipped silently, as the user may still be typing;
        // addKeys() reports it on download.
        if (!hashcode.parse(key))
            continue;
        total = Tools::addSizes(total, hashcode.size());
        // The label shows the first name and, from the second key on, a single " ...": three keys
        // a, b and c give "a ...". All names are in the tooltip.
        if (name.isEmpty())
            name = hashcode.fileName();
        else if (counted == 1)
            name += tr(" ...");
        // The tooltip is HTML, so names are escaped here, while the plain text label takes them as
        // they are.
        names.append(hashcode.fileName().toHtmlEscaped());
        ++counted;
    }
    m_fnameLabel.setText(name);
    m_fnameLabel.setToolTip(names.isEmpty()
                                    ? QString()
                                    : QStringLiteral("<qt>") + names.join(QStringLiteral("<br />"))
                                            + QStringLiteral("</qt>"));
    m_fSizeLabel.setText(Tools::formatSize(total));
    const QString volume = volumeOf(m_lineEdit.currentText());
    const qint64 available = freeSpaceOn(volume);
    const qint64 queued = queuedOn(volume);
    m_queuedLabel.setText(Tools::formatSize(queued));
    // Red means the new files do not fit beside the queued ones: with 10 GB free, 4 GB queued and
    // 7 GB new, 10 is below 11. An exact fit is green. On an unknown volume 0 is available, so any
    // size turns it red.
    const QString colour = available < Tools::addSizes(total, queued) ? QStringLiteral("red")
                                                                      : QStringLiteral("green");
    m_availableLabel.setText(
            tr("<span style=\"color: %1;\">%2</span>").arg(colour, Tools::formatSize(available)));
}

void AddDownloadDialog::inform(const QString &title, const QString &text)
{
    Messages::showFor(this, Messages::Information, title, text);
}

// Checks the folder before anything is changed, then adds the keys and saves once. The folder and
// the password are remembered even if a password was wrong; in that case the dialog stays open.
void AddDownloadDialog::on_downloadButton_clicked()
{
    const QString folder = m_lineEdit.currentText();
    if (folder.isEmpty() || !isFolderText(folder)) {
        inform(tr("Incorrect path"), tr("Selected download folder path is invalid."));
        return;
    }
    Tasks *tasks = Tasks::instance();
    MyListWidget *list = tasks->listWidget(Tasks::DownloadList);
    // Saving and sorting are held back while keys are added, so a long list is not saved and
    // sorted again for each one. Both must be switched back on before leaving, so no return may
    // come in between.
    tasks->setSaveSuspended(true);
    if (list)
        list->setSortingEnabled(false);
    const bool allGood = addKeys(keys());
    if (list)
        list->setSortingEnabled(true);
    // Lifted before Save(), which would otherwise run while saving is still suspended.
    tasks->setSaveSuspended(false);
    tasks->Save(false);
    DownloadFolders::remember(folder);
    FilePasswords::setLastDownloadPassword(m_password.text());
    if (allGood)
        close();
}

// False when a password was wrong, so that the user can correct it.
bool AddDownloadDialog::addKeys(const QStringList &keys)
{
    bool allGood = true;
    for (const QString &key : keys) {
        Hashcode hashcode;
        if (!hashcode.parse(key)) {
            // An invalid key is reported but leaves the result true: the other keys are still
            // added and the dialog may close.
            inform(tr("Invalid hashcode"), tr("Hashcode is invalid."));
        } else if (!hashcode.checkPassword(m_password.text())) {
            inform(tr("Incorrect password"), tr("Incorrect password."));
            allGood = false;
        } else if (m_host) {
            // The key goes on as text, not as the parsed hashcode; parsing here serves the checks
            // on validity and password.
            m_host->addDownload(key, m_lineEdit.currentText(), m_addToQueue.isChecked());
        }
    }
    return allGood;
}

// The fetch waits in a local event loop, in which the dialog may be closed and deleted.
void AddDownloadDialog::on_premiumDownloadBtn_clicked()
{
    // The guarded pointer turns null when the dialog is deleted; until it is tested, nothing after
    // the fetch may touch a member.
    const QPointer<AddDownloadDialog> self(this);
    const QString guid = fetchWebSessionGuid();
    if (!self)
        return;
    DesktopServices::current()->openUrl(
            QUrl(QStringLiteral("http://%1/payments.html?guid=%2").arg(Tools::webHost(), guid)));
}

void AddDownloadDialog::on_toolButton_clicked()
{
    const QString folder = FolderChooser::current()->getExistingDirectory(
            this, tr("Select download folder"), m_lineEdit.currentText());
    // An empty result means the choice was cancelled, and the old folder stays. A new one changes
    // the edit text, which updates the size labels as well.
    if (!folder.isEmpty())
        m_lineEdit.setEditText(Tools::normalizeDir(folder));
}
