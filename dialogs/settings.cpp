#include "dialogs/settings.h"

#include <tuple>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirModel>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPalette>
#include <QPointer>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

#include "core/rsscontroller.h"
#include "core/settingskeys.h"
#include "core/storedsecrets.h"
#include "core/tasks.h"
#include "core/tools.h"
#include "dialogs/chartstyleeditor.h"
#include "dialogs/chartstylesave.h"
#include "dialogs/schedulerjobs.h"
#include "dialogs/settingsappearancepage.h"
#include "dialogs/settingsconnectionpage.h"
#include "dialogs/settingshost.h"
#include "dialogs/settingsnotificationspage.h"
#include "dialogs/settingspage.h"
#include "dialogs/settingsshutdownpage.h"
#include "dialogs/translationdialog.h"
#include "platform/autostart.h"
#include "platform/folderchooser.h"
#include "platform/messages.h"
#include "platform/urlprotocol.h"
#include "widgets/glass.h"
#include "widgets/keyeventfilter.h"
#include "widgets/myhovermenu.h"
#include "widgets/performancechart.h"
#include "widgets/settingsitemdelegate.h"

Settings::Settings(QWidget *parent, bool headless)
    : QDialog(parent)
    , m_host(dynamic_cast<SettingsHost *>(parent))
    , m_completer(new QCompleter(this))
    , m_dirModel(new QDirModel(m_completer))
    , m_rss(new RssController(this))
{
    if (headless) {
        m_ready = true;
        return;
    }
    m_ui.setupUi(this);
    setWindowFlags(Qt::Window);
    setAttribute(Qt::WA_QuitOnClose, false);
    fillGeneralPage();
    m_ui.browserintegration->setChecked(UrlProtocol::current()->isRegistered());
    setUpPages();
    fillDataFolderChoice();
    fillLanguages();
    Tools *tools = Tools::instance();
    tools->registerWidget(m_ui.listWidget);
    tools->registerWidget(m_ui.stackedWidget);
    tools->registerWidget(m_ui.widget);
    tools->registerWidget(m_ui.downloadChartStyle);
    tools->registerWidget(m_ui.uploadChartStyle);
    setUpPageList();
    fillFeedsPage();
    applyDialogPalette();
    m_ui.systemStart->setChecked(autostartExists(QStringLiteral("Kavro")));
    retranslatePages();
    setReady(true);
}

QList<SettingsPage *> Settings::pages() const
{
    QList<SettingsPage *> pages;
    for (int i = 0; i < m_ui.stackedWidget->count(); ++i)
        if (auto *page = qobject_cast<SettingsPage *>(m_ui.stackedWidget->widget(i)))
            pages.append(page);
    return pages;
}

void Settings::setUpPages()
{
    m_ui.page_7->setHost(m_host);
    for (SettingsPage *page : pages()) {
        page->setUp(&m_ui);
        connect(page, &SettingsPage::waitStarted, this, &Settings::beginWait);
        connect(page, &SettingsPage::waitEnded, this, &Settings::endWait);
    }
    SettingsConnectionPage *connection = m_ui.page_3;
    connect(connection, &SettingsConnectionPage::showDlGraph, this, &Settings::showDlGraph);
    connect(connection, &SettingsConnectionPage::hideDlGraph, this, &Settings::hideDlGraph);
    connect(connection, &SettingsConnectionPage::showUlGraph, this, &Settings::showUlGraph);
    connect(connection, &SettingsConnectionPage::hideUlGraph, this, &Settings::hideUlGraph);
    connect(connection,
            &SettingsConnectionPage::updateMainStatusBar,
            this,
            &Settings::updateMainStatusBar);
    connect(m_ui.page_5,
            &SettingsShutdownPage::updateMainStatusBar,
            this,
            &Settings::updateMainStatusBar);
    connect(m_ui.page_7,
            &SettingsAppearancePage::updateAppearance,
            this,
            [this](int element, int param) { emit updateAppearance(SkinElement(element), param); });
    connect(m_ui.page_7,
            &SettingsAppearancePage::paletteChanged,
            this,
            &Settings::applyDialogPalette);
}

void Settings::setReady(bool ready)
{
    m_ready = ready;
    for (SettingsPage *page : pages())
        page->setReady(ready);
}

void Settings::retranslatePages()
{
    for (SettingsPage *page : pages())
        page->retranslate();
}

void Settings::setUpPageList()
{
    QListWidget *list = m_ui.listWidget;
    list->setItemDelegate(new SettingsItemDelegate(list));
    list->viewport()->setAttribute(Qt::WA_Hover);
    list->selectionModel()->select(list->indexAt(QPoint(0, 0)), QItemSelectionModel::Select);
}

void Settings::retranslate()
{
    setReady(false);
    m_ui.retranslateUi(this);
    retranslatePages();
    QListWidget *list = m_ui.listWidget;
    const QSignalBlocker blocker(list->selectionModel());
    list->clearSelection();
    list->doItemsLayout();
    setReady(true);
}

void Settings::applyDialogPalette()
{
    QPalette listPalette = m_ui.listWidget->palette();
    listPalette.setBrush(QPalette::Base, listPalette.window());
    m_ui.listWidget->setPalette(listPalette);
    QPalette pagePalette = m_ui.page_2->palette();
    pagePalette.setBrush(QPalette::Window, pagePalette.base());
    for (int i = 0; i < m_ui.stackedWidget->count(); ++i)
        m_ui.stackedWidget->widget(i)->setPalette(pagePalette);
}

void Settings::beginWait()
{
    ++m_waits;
}

void Settings::endWait()
{
    if (--m_waits > 0 || !m_closeHeldBack)
        return;
    m_closeHeldBack = false;
    close();
}

void Settings::reject()
{
    if (m_waits > 0) {
        m_closeHeldBack = true;
        return;
    }
    QDialog::reject();
}

void Settings::closeEvent(QCloseEvent *event)
{
    if (m_waits > 0) {
        m_closeHeldBack = true;
        event->ignore();
        return;
    }
    if (!m_ready)
        return;
    Tools *tools = Tools::instance();
    tools->unregisterWidget(m_ui.listWidget);
    tools->unregisterWidget(m_ui.downloadChartStyle);
    tools->unregisterWidget(m_ui.uploadChartStyle);
    m_rss->SaveFeeds();
}

void Settings::on_listWidget_itemSelectionChanged()
{
    const QList<QListWidgetItem *> selected = m_ui.listWidget->selectedItems();
    if (!selected.isEmpty())
        m_ui.stackedWidget->setCurrentIndex(m_ui.listWidget->row(selected.first()));
}

void Settings::on_browserintegration_stateChanged(int state)
{
    if (!m_ready)
        return;
    if (state != 0)
        UrlProtocol::current()->registerHandler(QCoreApplication::applicationFilePath());
    else
        UrlProtocol::current()->unregisterHandler();
    Tools::store()->setValue(Key::MainBrowserIntegration, state != 0);
}

// ---------------------------------------------------------------------------------------------
// General page

void Settings::fillGeneralPage()
{
    const QString downloads = Tools::defaultDownloadsFolder();
    const QString uploads = Tools::defaultUploadsFolder();
    m_ui.downloadFolder->setText(QDir::toNativeSeparators(
            Tools::store()->value(Key::MainDownloadsFolder, downloads).toString()));
    m_ui.uploadFolder->setText(QDir::toNativeSeparators(
            Tools::store()->value(Key::MainUploadsFolder, uploads).toString()));
    m_ui.downloadFolder->setResetValue(downloads);
    m_ui.uploadFolder->setResetValue(uploads);
    m_dirModel->setFilter(QDir::Dirs | QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    m_completer->setModel(m_dirModel);
    m_completer->setMaxVisibleItems(15);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    m_ui.downloadFolder->setCompleter(m_completer);
    m_ui.uploadFolder->setCompleter(m_completer);

    checkFromStore({{m_ui.startMinimized, Key::MainStartMinimized, false},
                    {m_ui.minimizeToTray, Key::MainMinimizeToTray, true},
                    {m_ui.lookForHashcode, Key::MainLookForHashcodeInClipboard, true},
                    {m_ui.askBeforeClosing, Key::MainAskBeforeClose, true},
                    {m_ui.autocleanup, Key::MainAutoCleanup, false},
                    {m_ui.showSplash, Key::MainShowSplashScreen, true},
                    {m_ui.win7TaskbarMode, Key::MainWin7TaskbarWholeQueue, false}});
    // No taskbar here shows a queue's progress; the key keeps its value.
    m_ui.win7TaskbarMode->hide();
    m_ui.defaultPassword->setText(StoredSecrets::read(Tools::store(), Key::MainDefaultPassword));

    const QString location
            = Tools::store()->value(Key::MainClipboardAutoLocation, "Last").toString();
    m_ui.clipDlLocationLast->setChecked(location == QLatin1String("Last"));
    m_ui.clipDlLocationDefault->setChecked(location == QLatin1String("Default"));
    m_ui.downloadFromClipboardAutomatically->setChecked(
            Tools::store()->value(Key::MainClipboardAutoDownload, false).toBool());
}

void Settings::checkFromStore(const QList<std::tuple<QCheckBox *, QString, bool>> &boxes)
{
    for (const auto &[box, key, byDefault] : boxes)
        box->setChecked(Tools::store()->value(key, byDefault).toBool());
}

void Settings::storeChecked(const QString &key, const QAbstractButton *box)
{
    if (m_ready)
        Tools::store()->setValue(key, box->isChecked());
}

void Settings::on_downloadFolder_textChanged(const QString &text)
{
    if (m_ready)
        Tools::store()->setValue(Key::MainDownloadsFolder, QDir::fromNativeSeparators(text));
}

void Settings::on_uploadFolder_textChanged(const QString &text)
{
    if (m_ready)
        Tools::store()->setValue(Key::MainUploadsFolder, QDir::fromNativeSeparators(text));
}

void Settings::chooseFolder(QLineEdit *edit, const QString &caption)
{
    const QString folder
            = FolderChooser::current()->getExistingDirectory(this, caption, edit->text());
    if (!folder.isEmpty())
        edit->setText(QDir::toNativeSeparators(Tools::normalizeDir(folder)));
}

void Settings::on_toolButton_2_clicked()
{
    chooseFolder(m_ui.downloadFolder, tr("Select default download folder"));
}

void Settings::on_toolButton_clicked()
{
    chooseFolder(m_ui.uploadFolder, tr("Select default uploads folder"));
}

void Settings::on_autocleanup_stateChanged(int)
{
    storeChecked(Key::MainAutoCleanup, m_ui.autocleanup);
}

void Settings::on_downloadFromClipboardAutomatically_toggled(bool checked)
{
    if (m_ready)
        Tools::store()->setValue(Key::MainClipboardAutoDownload, checked);
}

void Settings::on_clipDlLocationLast_toggled(bool checked)
{
    if (m_ready)
        Tools::store()->setValue(Key::MainClipboardAutoLocation, checked ? "Last" : "Default");
}

void Settings::on_clipDlLocationDefault_toggled(bool checked)
{
    if (m_ready)
        Tools::store()->setValue(Key::MainClipboardAutoLocation, checked ? "Default" : "Last");
}

void Settings::on_defaultPassword_textChanged(const QString &text)
{
    if (m_ready)
        StoredSecrets::write(Tools::store(), Key::MainDefaultPassword, text);
}

void Settings::on_startMinimized_stateChanged(int)
{
    storeChecked(Key::MainStartMinimized, m_ui.startMinimized);
}

void Settings::on_minimizeToTray_stateChanged(int)
{
    storeChecked(Key::MainMinimizeToTray, m_ui.minimizeToTray);
}

void Settings::on_lookForHashcode_stateChanged(int)
{
    storeChecked(Key::MainLookForHashcodeInClipboard, m_ui.lookForHashcode);
}

void Settings::on_win7TaskbarMode_stateChanged(int)
{
    storeChecked(Key::MainWin7TaskbarWholeQueue, m_ui.win7TaskbarMode);
}

void Settings::on_askBeforeClosing_stateChanged(int)
{
    storeChecked(Key::MainAskBeforeClose, m_ui.askBeforeClosing);
}

void Settings::on_showSplash_stateChanged(int)
{
    storeChecked(Key::MainShowSplashScreen, m_ui.showSplash);
}

// ---------------------------------------------------------------------------------------------
// Place of the data files

namespace {

const QStringList DataFiles = {QStringLiteral("settings.ini"), QStringLiteral("tasks.bin")};

QString programFolder()
{
    return Tools::normalizeDir(QCoreApplication::applicationDirPath());
}

} // namespace

// Filled before the toggled connections exist, so that filling moves nothing.
void Settings::fillDataFolderChoice()
{
    m_ui.settingsDirThis->setToolTip(QDir::toNativeSeparators(programFolder()));
    m_ui.settingsDirAppData->setToolTip(QDir::toNativeSeparators(Tools::userDataDir()));
    showDataFolderInUse();
    for (QRadioButton *radio : {m_ui.settingsDirAppData, m_ui.settingsDirThis}) {
        connect(radio,
                &QWidget::customContextMenuRequested,
                this,
                &Settings::settingsDir_customContextMenuRequested);
        connect(radio, &QRadioButton::toggled, this, &Settings::settingsDir_toggled);
    }
}

void Settings::showDataFolderInUse()
{
    const bool ready = m_ready;
    m_ready = false;
    if (Tools::dataFilePath(DataFiles.first()).contains(programFolder()))
        m_ui.settingsDirThis->setChecked(true);
    else
        m_ui.settingsDirAppData->setChecked(true);
    m_ready = ready;
}

void Settings::settingsDir_toggled(bool checked)
{
    if (!m_ready || !checked)
        return;
    if (sender() == m_ui.settingsDirThis)
        moveDataFiles(Tools::userDataDir(), programFolder());
    else
        moveDataFiles(programFolder(), Tools::userDataDir());
    showDataFolderInUse();
}

// The store is written out and let go first: deleted after its file moved, it would write its
// pending changes to the old place, where a partial file would then win.
void Settings::moveDataFiles(const QString &from, const QString &to)
{
    Tools *tools = Tools::instance();
    tools->closeSettings();
    bool moved = true;
    for (const QString &name : DataFiles) {
        if (!QFile::exists(from + name))
            continue;
        Tools::makeOwnerOnlyFolder(to);
        moved = QFile::rename(from + name, to + name);
        if (!moved) {
            qWarning("Cannot move %s to %s", qPrintable(from + name), qPrintable(to));
            break;
        }
    }
    if (moved && to == programFolder())
        QDir().rmdir(from);
    tools->settings();
}

void Settings::settingsDir_customContextMenuRequested(const QPoint &pos)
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

// Autostart and the scheduler's jobs.

void Settings::runSchedulerJob(std::function<bool()> job)
{
    SchedulerJobs::start(std::move(job), this, [this](bool written) {
        if (!written)
            reportAutostartFailure();
    });
}

void Settings::on_systemStart_stateChanged(int state)
{
    if (!m_ready)
        return;
    const QString name = QStringLiteral("Kavro");
    AutostartTrigger trigger;
    trigger.start = QDateTime::currentDateTime();
    const bool written = state != 0
            ? setAutostart(name, QCoreApplication::applicationFilePath(), QString(), trigger)
            : removeAutostart(name);
    if (!written)
        reportAutostartFailure();
}

void Settings::reportAutostartFailure()
{
    qWarning("An entry for starting the program by the system could not be written or removed");
    if (m_autostartFailureShown)
        return;
    m_autostartFailureShown = true;
    Messages::current()->show(Messages::Warning,
                              tr("System integration"),
                              tr("Kavro could not change how the system starts it. The "
                                 "setting stays as chosen, but the system may not follow it."));
}

// Language

namespace {

// kavro_de_DE.qm names de_DE.
QLocale localeOfFile(const QString &path)
{
    return QLocale(QFileInfo(path).baseName().remove(QStringLiteral("kavro_")));
}

void addBuiltInLanguage(QComboBox *box, const QString &icon, QLocale::Language language)
{
    const QLocale locale(language);
    box->addItem(QIcon(icon), locale.nativeLanguageName(), locale);
}

} // namespace

void Settings::fillLanguages()
{
    QComboBox *box = m_ui.language;
    addBuiltInLanguage(box, QStringLiteral(":/Kavro/flag_en"), QLocale::English);
    addBuiltInLanguage(box, QStringLiteral(":/Kavro/flag_pl"), QLocale::Polish);
    const QString stored
            = Tools::store()->value(Key::MainLanguage, QLocale::system().name()).toString();
    if (stored.endsWith(QLatin1String(".qm")) && QFile::exists(stored)) {
        addLanguageEntry(stored);
        box->setCurrentIndex(box->count() - 1);
    } else {
        box->setCurrentIndex(qMax(0, box->findData(QLocale(stored))));
    }
    m_keyFilter = new KeyEventFilter(this);
    box->installEventFilter(m_keyFilter);
    connect(m_keyFilter, &KeyEventFilter::FilesDropped, this, &Settings::langFileDropped);
    connect(box, &QWidget::customContextMenuRequested, this, &Settings::languageContextMenu);
}

void Settings::addLanguageEntry(const QString &path)
{
    const QString flag = QString(path).replace(QLatin1String(".qm"), QLatin1String(".gif"));
    m_ui.language->addItem(QFile::exists(flag) ? QIcon(flag) : QIcon(),
                           localeOfFile(path).nativeLanguageName(),
                           path);
}

void Settings::addTranslationFile(const QString &path)
{
    if (path.isEmpty() || !QFile::exists(path))
        return;
    addLanguageEntry(path);
    m_ui.language->setCurrentIndex(m_ui.language->count() - 1);
}

void Settings::on_language_currentIndexChanged(int)
{
    if (!m_ready)
        return;
    const QVariant datum = m_ui.language->currentData();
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
    retranslate();
}

void Settings::langFileDropped(QList<QUrl> urls)
{
    if (!urls.isEmpty())
        addTranslationFile(urls.first().toLocalFile());
}

void Settings::languageContextMenu(const QPoint &pos)
{
    QMenu menu(m_ui.language);
    const QAction *create
            = menu.addAction(QIcon(QStringLiteral(":/Kavro/edit")), tr("Create new translation"));
    const QAction *load = menu.addAction(QIcon(QStringLiteral(":/Kavro/folder_hover")),
                                         tr("Load translation file"));
    const QAction *chosen = menu.exec(m_ui.language->mapToGlobal(pos));
    if (chosen == load) {
        addTranslationFile(selectTranslationFile(this,
                                                 tr("Select translation file"),
                                                 Tools::appDirPath(QString()),
                                                 tr("Translation files (*.qm)")));
    } else if (chosen == create) {
        // The sprite's download waits in an event loop, where a close would delete us.
        beginWait();
        {
            TranslationDialog dialog;
            dialog.run();
        }
        endWait();
    }
}
