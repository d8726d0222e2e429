/*
 * Fills the form's general settings from the store and writes each later change back under its
 * key. Edits made while the page is not ready store nothing, so filling the widgets has no effect
 * on the store. Three choices reach beyond a key: switching the data folder moves files on disk
 * and then shows the folder really in use, picking a language loads its translation and announces
 * it, and the start-up box writes or removes an autostart entry. A language entry carries either a
 * locale or the path of a translation file, and the type of that datum decides how it is loaded
 * and stored.
 */
#include "dialogs/settingsgeneralpage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPersistentModelIndex>
#include <QRadioButton>
#include <QSettings>

#include "core/settingskeys.h"
#include "core/storedsecrets.h"
#include "core/taskpartsfile.h"
#include "core/tools.h"
#include "dialogs/translationdialog.h"
#include "platform/autostart.h"
#include "platform/folderchooser.h"
#include "platform/urlprotocol.h"
#include "widgets/boundedpicture.h"
#include "widgets/keyeventfilter.h"
#include "widgets/myhovermenu.h"
#include "widgets/picturedecoder.h"
#include "ui_settings.h"

// Runs from setUp() after the named slots are connected, so these setters do fire slots. They stop
// at isReady(), without which merely showing the autostart state would write or remove the entry.
void SettingsGeneralPage::load()
{
    fillFolders();
    ui().browserintegration->setChecked(UrlProtocol::current()->isRegistered());
    fillDataFolderChoice();
    fillLanguages();
    ui().systemStart->setChecked(autostartExists(QStringLiteral("Kavro")));
}

// Folders are kept with forward slashes in the store and shown with native separators, so the
// conversion here is undone in the textChanged slots. The built-in folders serve both as defaults
// for missing keys and as reset values.
void SettingsGeneralPage::fillFolders()
{
    const QString downloads = Tools::defaultDownloadsFolder();
    const QString uploads = Tools::defaultUploadsFolder();
    ui().downloadFolder->setText(QDir::toNativeSeparators(
            Tools::store()->value(Key::MainDownloadsFolder, downloads).toString()));
    ui().uploadFolder->setText(QDir::toNativeSeparators(
            Tools::store()->value(Key::MainUploadsFolder, uploads).toString()));
    ui().downloadFolder->setResetValue(downloads);
    ui().uploadFolder->setResetValue(uploads);
    // Both edits share one completer. Its parent is the page, so neither edit owns it and it lives
    // as long as the page.
    QCompleter *completer = newFolderCompleter(this);
    ui().downloadFolder->setCompleter(completer);
    ui().uploadFolder->setCompleter(completer);

    checkFromStore({{ui().startMinimized, Key::MainStartMinimized, false},
                    {ui().minimizeToTray, Key::MainMinimizeToTray, true},
                    {ui().lookForHashcode, Key::MainLookForHashcodeInClipboard, true},
                    {ui().askBeforeClosing, Key::MainAskBeforeClose, true},
                    {ui().autocleanup, Key::MainAutoCleanup, false},
                    {ui().showSplash, Key::MainShowSplashScreen, true},
                    {ui().win7TaskbarMode, Key::MainWin7TaskbarWholeQueue, false}});
    // No taskbar here shows a queue's progress; the key keeps its value.
    ui().win7TaskbarMode->hide();
    ui().defaultPassword->setText(StoredSecrets::read(Tools::store(), Key::MainDefaultPassword));

    // A missing key counts as "Last". A stored value other than "Last" or "Default" checks neither
    // button here.
    const QString location
            = Tools::store()->value(Key::MainClipboardAutoLocation, "Last").toString();
    ui().clipDlLocationLast->setChecked(location == QLatin1String("Last"));
    ui().clipDlLocationDefault->setChecked(location == QLatin1String("Default"));
    ui().downloadFromClipboardAutomatically->setChecked(
            Tools::store()->value(Key::MainClipboardAutoDownload, false).toBool());
}

void SettingsGeneralPage::on_downloadFolder_textChanged(const QString &text)
{
    if (isReady())
        Tools::store()->setValue(Key::MainDownloadsFolder, QDir::fromNativeSeparators(text));
}

void SettingsGeneralPage::on_uploadFolder_textChanged(const QString &text)
{
    if (isReady())
        Tools::store()->setValue(Key::MainUploadsFolder, QDir::fromNativeSeparators(text));
}

// A cancelled chooser returns an empty string and leaves the edit as it was. Otherwise setText()
// fires the edit's textChanged slot, which does the storing, so nothing is written here.
void SettingsGeneralPage::chooseFolder(QLineEdit *edit, const QString &caption)
{
    const QString folder
            = FolderChooser::current()->getExistingDirectory(this, caption, edit->text());
    if (!folder.isEmpty())
        edit->setText(QDir::toNativeSeparators(Tools::normalizeDir(folder)));
}

void SettingsGeneralPage::on_toolButton_2_clicked()
{
    chooseFolder(ui().downloadFolder, tr("Select default download folder"));
}

void SettingsGeneralPage::on_toolButton_clicked()
{
    chooseFolder(ui().uploadFolder, tr("Select default uploads folder"));
}

void SettingsGeneralPage::on_autocleanup_stateChanged(int)
{
    storeChecked(Key::MainAutoCleanup, ui().autocleanup);
}

void SettingsGeneralPage::on_downloadFromClipboardAutomatically_toggled(bool checked)
{
    if (isReady())
        Tools::store()->setValue(Key::MainClipboardAutoDownload, checked);
}

// Switching between two exclusive buttons toggles both, so this slot and the one for the default
// location each run. They agree on the value: choosing the default calls this one with false and
// the other with true, and both write "Default".
void SettingsGeneralPage::on_clipDlLocationLast_toggled(bool checked)
{
    if (isReady())
        Tools::store()->setValue(Key::MainClipboardAutoLocation, checked ? "Last" : "Default");
}

void SettingsGeneralPage::on_clipDlLocationDefault_toggled(bool checked)
{
    if (isReady())
        Tools::store()->setValue(Key::MainClipboardAutoLocation, checked ? "Default" : "Last");
}

// The password goes through StoredSecrets in both directions, unlike the plain keys. Reading and
// writing must stay paired, or fillFolders() would show something other than what was typed.
void SettingsGeneralPage::on_defaultPassword_textChanged(const QString &text)
{
    if (isReady())
        StoredSecrets::write(Tools::store(), Key::MainDefaultPassword, text);
}

void SettingsGeneralPage::on_startMinimized_stateChanged(int)
{
    storeChecked(Key::MainStartMinimized, ui().startMinimized);
}

void SettingsGeneralPage::on_minimizeToTray_stateChanged(int)
{
    storeChecked(Key::MainMinimizeToTray, ui().minimizeToTray);
}

void SettingsGeneralPage::on_lookForHashcode_stateChanged(int)
{
    storeChecked(Key::MainLookForHashcodeInClipboard, ui().lookForHashcode);
}

void SettingsGeneralPage::on_win7TaskbarMode_stateChanged(int)
{
    storeChecked(Key::MainWin7TaskbarWholeQueue, ui().win7TaskbarMode);
}

void SettingsGeneralPage::on_askBeforeClosing_stateChanged(int)
{
    storeChecked(Key::MainAskBeforeClose, ui().askBeforeClosing);
}

void SettingsGeneralPage::on_showSplash_stateChanged(int)
{
    storeChecked(Key::MainShowSplashScreen, ui().showSplash);
}

// ---------------------------------------------------------------------------------------------
// Place of the data files

namespace {

const QString TaskFileName = QStringLiteral("tasks.bin");
// Order matters twice: TaskFileName must be defined above this list, which copies it during static
// initialisation, and settings.ini must stay first, because showDataFolderInUse() takes the first
// name to find the folder in use.
const QStringList DataFiles = {QStringLiteral("settings.ini"), TaskFileName};

QString programFolder()
{
    return Tools::normalizeDir(QCoreApplication::applicationDirPath());
}

} // namespace

// Filled before the toggled connections exist, so that filling moves nothing.
void SettingsGeneralPage::fillDataFolderChoice()
{
    ui().settingsDirThis->setToolTip(QDir::toNativeSeparators(programFolder()));
    ui().settingsDirAppData->setToolTip(QDir::toNativeSeparators(Tools::userDataDir()));
    showDataFolderInUse();
    for (QRadioButton *radio : {ui().settingsDirAppData, ui().settingsDirThis}) {
        connect(radio,
                &QWidget::customContextMenuRequested,
                this,
                &SettingsGeneralPage::settingsDir_customContextMenuRequested);
        connect(radio, &QRadioButton::toggled, this, &SettingsGeneralPage::settingsDir_toggled);
    }
}

// Checks the button of the folder that holds settings.ini now, whatever was clicked. Clearing
// m_ready meanwhile makes settingsDir_toggled() ignore the change, which would otherwise start
// another move. The former value is put back, since this runs both during loading and after a
// move.
void SettingsGeneralPage::showDataFolderInUse()
{
    const bool ready = m_ready;
    m_ready = false;
    if (Tools::dataFilePath(DataFiles.first()).contains(programFolder()))
        ui().settingsDirThis->setChecked(true);
    else
        ui().settingsDirAppData->setChecked(true);
    m_ready = ready;
}

void SettingsGeneralPage::settingsDir_toggled(bool checked)
{
    if (!isReady() || !checked)
        return;
    if (sender() == ui().settingsDirThis)
        moveDataFiles(Tools::userDataDir(), programFolder());
    else
        moveDataFiles(programFolder(), Tools::userDataDir());
    showDataFolderInUse();
}

// The store is written out and let go first: deleted after its file moved, it would write its
// pending changes to the old place, where a partial file would then win.
void SettingsGeneralPage::moveDataFiles(const QString &from, const QString &to)
{
    Tools *tools = Tools::instance();
    tools->closeSettings();
    bool moved = true;
    // A file absent from the old folder is skipped and does not count as a failure. The first
    // failed rename ends the loop, and files moved before it stay in the new folder.
    // QFile::rename() does not overwrite, so a file of that name already at the target is such a
    // failure. Names are appended directly, so both folders must end in a separator.
    for (const QString &name : DataFiles) {
        if (!QFile::exists(from + name))
            continue;
        Tools::makeOwnerOnlyFolder(to);
        moved = QFile::rename(from + name, to + name);
        if (!moved) {
            qWarning("Cannot move %s to %s", qPrintable(from + name), qPrintable(to));
            break;
        }
        // The file of parts goes with the task file it was written with, never on its own.
        if (name == TaskFileName)
            TaskPartsFile::followTaskFile(from + name, to + name);
    }
    // Only the user's data folder is removed, never the program's, and only after no rename
    // failed. rmdir() deletes an empty folder only, so anything else kept there preserves it.
    if (moved && to == programFolder())
        QDir().rmdir(from);
    // Reached after success and failure alike, as the counterpart of closeSettings() above.
    tools->settings();
}

// Serves both radio buttons. The folder is read back from the sender's tooltip, where
// fillDataFolderChoice() put it in native form, so changing that tooltip's text would change what
// is opened.
void SettingsGeneralPage::settingsDir_customContextMenuRequested(const QPoint &pos)
{
    auto *radio = qobject_cast<QWidget *>(sender());
    if (!radio)
        return;
    MyHoverMenu menu(radio);
    auto *open = new QAction(QIcon(QStringLiteral(":/Kavro/folder")), tr("Open directory"), &menu);
    open->setProperty("hover", QStringLiteral("folder"));
    const QString folder = QDir::fromNativeSeparators(radio->toolTip());
    connect(open, &QAction::triggered, open, [folder] { Tools::openDirectory(folder); });
    menu.addHoverAction(open);
    menu.exec(radio->mapToGlobal(pos));
}

// Autostart

void SettingsGeneralPage::on_systemStart_stateChanged(int state)
{
    if (!isReady())
        return;
    const QString name = QStringLiteral("Kavro");
    // The name must equal the one load() asks for, or the box would not reflect the entry written
    // here. The trigger starts at the present moment, and the program is entered with no
    // arguments.
    AutostartTrigger trigger;
    trigger.start = QDateTime::currentDateTime();
    const bool written = state != 0
            ? setAutostart(name, QCoreApplication::applicationFilePath(), QString(), trigger)
            : removeAutostart(name);
    if (!written)
        emit autostartFailed();
}

// Language

namespace {

// kavro_de_DE.qm names de_DE.
QLocale localeOfFile(const QString &path)
{
    return QLocale(QFileInfo(path).baseName().remove(QStringLiteral("kavro_")));
}

// The datum is the QLocale itself, which fillLanguages() searches for and
// on_language_currentIndexChanged() recognises by type.
void addBuiltInLanguage(QComboBox *box, const QString &icon, QLocale::Language language)
{
    const QLocale locale(language);
    box->addItem(QIcon(icon), locale.nativeLanguageName(), locale);
}

} // namespace

void SettingsGeneralPage::fillLanguages()
{
    QComboBox *box = ui().language;
    addBuiltInLanguage(box, QStringLiteral(":/Kavro/flag_en"), QLocale::English);
    addBuiltInLanguage(box, QStringLiteral(":/Kavro/flag_pl"), QLocale::Polish);
    // The key holds a locale name such as pl_PL or the path of a .qm file; without it the system's
    // locale is used. A file that still exists gets its own entry and is selected. Otherwise the
    // locale is looked up among the built-in entries: pl_PL finds index 1, while de_DE finds -1,
    // which qMax() turns into 0, the English entry.
    const QString stored
            = Tools::store()->value(Key::MainLanguage, QLocale::system().name()).toString();
    if (stored.endsWith(QLatin1String(".qm")) && QFile::exists(stored)) {
        addLanguageEntry(stored);
        box->setCurrentIndex(box->count() - 1);
    } else {
        box->setCurrentIndex(qMax(0, box->findData(QLocale(stored))));
    }
    auto *dropFilter = new KeyEventFilter(this);
    box->installEventFilter(dropFilter);
    connect(dropFilter, &KeyEventFilter::FilesDropped, this, &SettingsGeneralPage::langFileDropped);
    connect(box,
            &QWidget::customContextMenuRequested,
            this,
            &SettingsGeneralPage::languageContextMenu);
}

// The path is the entry's datum, and the flag is sought beside it: kavro_de_DE.qm goes with
// kavro_de_DE.gif. The entry starts with an empty icon and keeps it if there is no such picture.
void SettingsGeneralPage::addLanguageEntry(const QString &path)
{
    const QString flag = QString(path).replace(QLatin1String(".qm"), QLatin1String(".gif"));
    ui().language->addItem(QIcon(), localeOfFile(path).nativeLanguageName(), path);
    if (QFile::exists(flag))
        decodeFlag(ui().language->count() - 1, flag);
}

// The flag beside a translation file comes from the web host: it is decoded apart from the
// window, and shows once decoded.
void SettingsGeneralPage::decodeFlag(int entry, const QString &flag)
{
    QFile file(flag);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // The answer may come after the list has changed. A persistent index follows its entry to a
    // new row and turns invalid if the entry is removed, where a plain row number could put the
    // flag on another language.
    const QPersistentModelIndex index = ui().language->model()->index(entry, 0);
    auto *decoder = new PictureDecoder(this);
    // Connected before decoding starts, so no result can be missed. The page is the context
    // object, so the lambda does not run once the page is gone. A null picture is dropped before
    // its first frame is touched.
    connect(decoder,
            &PictureDecoder::decoded,
            this,
            [this, decoder, index](const PictureFraming::Picture &picture) {
                decoder->deleteLater();
                if (!picture.isNull() && index.isValid())
                    ui().language->setItemIcon(
                            index.row(), QIcon(QPixmap::fromImage(picture.frames.first().image)));
            });
    // Reading stops at MaxInputBytes, which bounds the memory a large file can take.
    decoder->decode(file.read(PictureFraming::MaxInputBytes), BoundedPicture::screenArea(screen()));
}

// An empty path, as from a cancelled selection or a dropped link that is not a local file, is
// ignored. Selecting the new last entry fires on_language_currentIndexChanged(), which loads and
// stores the language.
void SettingsGeneralPage::addTranslationFile(const QString &path)
{
    if (path.isEmpty() || !QFile::exists(path))
        return;
    addLanguageEntry(path);
    ui().language->setCurrentIndex(ui().language->count() - 1);
}

// A built-in entry stores its locale name and a file entry its path; fillLanguages() tells them
// apart by the .qm ending. The translation is loaded before the signal goes out, because receivers
// then fetch their texts anew.
void SettingsGeneralPage::on_language_currentIndexChanged(int)
{
    if (!isReady())
        return;
    const QVariant datum = ui().language->currentData();
    Tools *tools = Tools::instance();
    if (datum.type() == QVariant::Locale) {
        const QLocale locale = datum.toLocale();
        tools->loadTranslations(locale, QString());
        Tools::store()->setValue(Key::MainLanguage, locale.name());
    } else {
        const QString path = datum.toString();
        tools->loadTranslations(localeOfFile(path), path);
        Tools::store()->setValue(Key::MainLanguage, path);
    }
    emit languageChanged();
}

void SettingsGeneralPage::langFileDropped(QList<QUrl> urls)
{
    if (!urls.isEmpty())
        addTranslationFile(urls.first().toLocalFile());
}

void SettingsGeneralPage::languageContextMenu(const QPoint &pos)
{
    QMenu menu(ui().language);
    const QAction *create
            = menu.addAction(QIcon(QStringLiteral(":/Kavro/edit")), tr("Create new translation"));
    const QAction *load = menu.addAction(QIcon(QStringLiteral(":/Kavro/folder_hover")),
                                         tr("Load translation file"));
    // A dismissed menu returns null, which matches neither action.
    const QAction *chosen = menu.exec(ui().language->mapToGlobal(pos));
    if (chosen == load) {
        addTranslationFile(selectTranslationFile(this,
                                                 tr("Select translation file"),
                                                 Tools::appDirPath(QString()),
                                                 tr("Translation files (*.qm)")));
    } else if (chosen == create) {
        // The sprite's download waits in an event loop, where a close would delete us.
        emit waitStarted();
        {
            // The inner block destroys the dialog before waitEnded() allows the settings window to
            // close again.
            TranslationDialog dialog;
            dialog.run();
        }
        emit waitEnded();
    }
}
