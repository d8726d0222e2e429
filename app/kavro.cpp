/*
 * Builds the main window and joins its controllers, to which nearly all of its slots simply pass
 * their call. The constructor runs the start-up steps, builds the form, registers the four lists
 * with the task collection and only then loads the saved tasks. After that, signals drive it: task
 * and login changes reapply the limits, page and selection changes refresh the status bar, and
 * clipboard changes go to the download intake. A close writes the window's states and then lets
 * the close sequence decide whether it goes ahead.
 */
#include "app/kavro.h"

#include <iterator>
#include <memory>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>

#include "app/commandline.h"
#include "app/kavrostartup.h"
#include "app/listcolumns.h"
#include "core/appflags.h"
#include "core/constants.h"
#include "core/kavrohostclient.h"
#include "core/sessioninfo.h"
#include "core/settingskeys.h"
#include "core/task.h"
#include "core/tasks.h"
#include "core/tools.h"
#include "dialogs/accountinfo.h"
#include "widgets/charttoolbar.h"
#include "widgets/glass.h"
#include "widgets/mylistwidget.h"
#include "widgets/quickinfo.h"
#include "widgets/screenfit.h"

namespace {

// The small menu and the advertisement bar join the window after its saved state is restored.
constexpr int LaterToolBars = 2;
// Makes the check run from the event loop, after the constructor has returned, and not inside it.
constexpr int FeedCheckDelayMs = 10;

bool setting(const QString &key, bool fallback)
{
    return Tools::store()->value(key, fallback).toBool();
}

QString versionText()
{
    // Six significant digits without trailing zeros: 1.50 gives "1.5" and 2.0 gives "2".
    return QString::number(Wire::ClientVersion, 'g', 6);
}

QString windowName()
{
    // A whole version has lost its point by now, so "2" gets ".0" back and the name ends in
    // "v2.0", while "1.5" stays as it is.
    QString name = QStringLiteral("Kavro v") + versionText();
    if (!name.contains(QLatin1Char('.')))
        name += QLatin1String(".0");
    return name;
}

} // namespace

// Members are initialised in the order the class declares them, whatever the order here.
// m_toolBars takes a layout from m_tabs, m_speeds takes charts from m_toolBars, and m_close keeps
// references to three others, so a member must be declared after those it draws on. m_ui is handed
// out before setupUi() has filled it; the controllers' constructors must not use its widgets yet.
Kavro::Kavro(QWidget *parent, StartupMode mode)
    : QMainWindow(parent)
    , m_tray(this)
    , m_shutdown(this)
    , m_listActions(this, m_ui)
    , m_uploads(this, m_ui)
    , m_downloads(this, m_ui)
    , m_login(this)
    , m_account(this)
    , m_ads(this)
    , m_states(this, m_ui)
    , m_tabs(this, m_ui)
    , m_toolBars(this, m_ui, m_tabs.stretchLayout())
    , m_statusBar(this, m_ui)
    , m_speeds(this,
               m_statusBar,
               m_tray,
               *m_toolBars.speedChart(true),
               *m_toolBars.speedChart(false),
               windowName())
    , m_sizes(this, m_tray)
    , m_close(m_tray, m_speeds, m_sizes)
    , m_keyFilter(this)
{
    std::unique_ptr<KavroStartup> startup;
    if (mode == FullStartup) {
        startup = std::make_unique<KavroStartup>(this);
        // A refused start leaves the window disabled and without its form. With exitRequested set,
        // a later close neither asks nor saves the tasks, which were not loaded.
        if (!startup->prepare()) {
            exitRequested = true;
            setEnabled(false);
            return;
        }
    }
    m_ui.setupUi(this);
    initUi();
    // Comes after initUi(), which registers the lists, their headers and the status bar for
    // styling.
    Tools::instance()->applyWidgetStyles(QApplication::palette());
    if (startup)
        startup->setMessage(SplashScreen::tr("Loading tasks..."));
    // The lists must be registered with the collection first, which initUi() has done, since
    // loaded tasks need them for their rows.
    if (QFile::exists(Tools::dataFilePath(QStringLiteral("tasks.bin"))))
        Tasks::instance()->Load(this);
    if (startup)
        startup->finish();
    m_tray.showWindowAtStart();
    m_glassEnabled = setting(Key::AppearanceTransparentMainWindow, true) && isCompositionEnabled();
    // From here on a language change rewrites the texts. Before setupUi() the form's pointers lead
    // nowhere, so retranslating any earlier could not work.
    m_interfaceReady = true;
    // Without the full start-up there is no check. A program started with "check-feed" is also
    // left out, so that this timer does not add a second check to the one asked for.
    if (startup && setting(Key::FeedCheckWithProgramStart, true)
        && !CommandLine(QCoreApplication::arguments()).isFeedCheck())
        QTimer::singleShot(FeedCheckDelayMs, this, &Kavro::checkFeed);
}

// The tasks go before the lists that hold their rows, and before the status labels: a selected
// finished row that goes updates the status bar.
Kavro::~Kavro()
{
    // Both pop-ups go first: the quick info paints tasks, which are deleted next. Left to the base
    // class, the tasks would be deleted only after this class's members were gone.
    delete m_tray.quickInfo();
    delete m_ads.popUp();
    qDeleteAll(findChildren<Task *>(QString(), Qt::FindDirectChildrenOnly));
}

MyListWidget *Kavro::currentList(bool activeOnly)
{
    return m_listActions.currentList(activeOnly);
}

QList<MyListWidget *> Kavro::lists() const
{
    return {m_ui.DownloadList, m_ui.UploadList, m_ui.DownloadedList, m_ui.UploadedList};
}

// ---------------------------------------------------------------------------------------------
// Interface set-up

void Kavro::initUi()
{
    // Both rights are read once, so the tool bars and the tabs are built from the same answer.
    const bool canDownload = sessionRecord.hasRight(RightsFlag::CanDownload);
    const bool canUpload = sessionRecord.hasRight(RightsFlag::CanUpload);
    setWindowIcon(QIcon(QStringLiteral(":/Kavro/icon")));
    setupToolBars(canDownload, canUpload);
    // The default widths go first, so that the saved header states restored next replace them.
    setupList(m_ui.DownloadList, m_ui.DownloadedList);
    setupList(m_ui.UploadList, m_ui.UploadedList);
    m_states.restore(LaterToolBars);
    ScreenFit::keep(this);
    // Connected before setup(), so that a page shown during it already reaches the chart bars and
    // the status bar.
    connect(&m_tabs, &ListTabs::pageShown, &m_toolBars, &WindowToolBars::showChartBarsFor);
    connect(&m_tabs, &ListTabs::pageShown, this, [this] { UpdateStatusBar(); });
    m_tabs.setup(canDownload, canUpload);
    UpdateStatusBar(FullUpdate, 0, 0);
    setupTray();
    registerLists();
    m_toolBars.setActionIcons();
    setupStatusIcons();
    // Needs the tool bars, status bar, tabs and lists in place, as it writes the texts of them
    // all.
    retranslateTexts();
    Tools::instance()->registerWidget(m_statusBar.toolBar());
    m_toolBars.applyStoredLook();
    startTimers();
    Tools::store()->setValue(Key::MainKavroVersion, versionText());
}

void Kavro::setupToolBars(bool canDownload, bool canUpload)
{
    addToolBar(Qt::BottomToolBarArea, m_statusBar.toolBar());
    m_statusBar.build();
    // Connected after build(), so values set while the bar is being built do not apply limits.
    connect(&m_statusBar, &StatusBarController::limitChanged, this, &Kavro::applyLimits);
    m_toolBars.build(canDownload, canUpload);
    prepareAnonymousWidgets();
    m_toolBars.addChartBars();
}

// The lists in the order the task collection indexes them.
void Kavro::registerLists()
{
    // This order differs from that of lists(), which serves only loops that treat the four alike;
    // the two must not be swapped for one another.
    Tasks *tasks = Tasks::instance();
    tasks->addListWidget(m_ui.DownloadList);
    tasks->addListWidget(m_ui.DownloadedList);
    tasks->addListWidget(m_ui.UploadList);
    tasks->addListWidget(m_ui.UploadedList);
    connect(tasks, &Tasks::activeTasksChanged, this, &Kavro::applyLimits);
    connect(QApplication::clipboard(),
            &QClipboard::dataChanged,
            &m_downloads,
            &DownloadIntake::checkClipboard);
    // An upload link names no files, hence the empty list. The password arrives as the lambda's
    // own copy, so the call may take it by reference.
    connect(&m_downloads, &DownloadIntake::uploadRequested, this, [this](QString password) {
        m_uploads.uploadFiles(QStringList(), password);
    });
    // One filter serves all four lists; the object it passes on tells which of them had the key.
    connect(&m_keyFilter, &KeyEventFilter::KeyPressed, this, &Kavro::ListKeyPress);
}

void Kavro::startTimers()
{
    m_speeds.start();
    m_sizes.start();
    connect(KavroHostClient::instance(),
            &KavroHostClient::forceLogout,
            this,
            &Kavro::userLoggedOut);
    // The login runs in a circle: the form reports a start, the account watches for the outcome,
    // and its end, good or bad, gives the form its controls back. A login that succeeded also
    // refreshes the window and the limits.
    connect(&m_login, &LoginForm::loginStarted, &m_account, &AccountState::watch);
    connect(&m_account, &AccountState::loginFinished, &m_login, [this] {
        m_login.setControlsEnabled(true);
    });
    connect(&m_account, &AccountState::loggedIn, this, [this] {
        UpdateAccountStatus(false);
        applyLimits();
    });
}

void Kavro::setupTray()
{
    m_tray.setup({m_ui.actionInfo, m_ui.actionPrzywr, m_ui.actionZako_cz},
                 m_ui.DownloadList,
                 m_ui.UploadList);
    // Queued because changeEvent() emits this in the middle of a window state change; the window
    // is placed in the tray only after that event has been dealt with.
    connect(this,
            &Kavro::signalPlaceToTray,
            &m_tray,
            &TrayController::placeWindowInTray,
            Qt::QueuedConnection);
    connect(Tasks::instance(), &Tasks::signalMessage, &m_tray, &TrayController::showMessage);
    connect(Tasks::instance(), &Tasks::signalShutdown, &m_shutdown, &ShutdownController::warn);
    // Connected straight to the slot, which compares sender() with this action. Through a lambda
    // or a plain call the sender would not be the action, and the files would stay on disk.
    connect(m_ui.actionUsu_z_dysku, &QAction::triggered, this, &Kavro::on_actionUsun_triggered);
    const QString title = windowName();
    setWindowTitle(title);
    m_tray.icon()->setToolTip(title);
}

void Kavro::setupStatusIcons()
{
    const QList<QPair<Task::TaskStatus, const char *>> icons
            = {{Task::Connecting, ":/Kavro/refresh"},
               {Task::Running, ":/Kavro/start_hover"},
               {Task::Paused, ":/Kavro/pause_big_hover"},
               {Task::Done, ":/Kavro/ok_hover"},
               {Task::Error, ":/Kavro/menu_delete_hover"},
               {Task::Queueing, ":/Kavro/queue_icon_hover"}};
    // A status not in the table is given no icon here, so a new one needs its own entry.
    for (const auto &icon : icons)
        Tasks::instance()->setStatusIcon(icon.first, QIcon(QLatin1String(icon.second)));
}

void Kavro::setupList(MyListWidget *active, MyListWidget *finished)
{
    // Of the four lists only the upload list takes files dropped from outside.
    if (active == m_ui.UploadList) {
        active->setFileDropEnabled(true);
        connect(active, &MyListWidget::filesDropped, this, &Kavro::processDroppedFiles);
    }
    // UpdateStatusBar is overloaded; the string form picks the version without arguments.
    connect(finished, SIGNAL(itemSelectionChanged()), this, SLOT(UpdateStatusBar()));
    const QString style = QStringLiteral(
            "QTreeWidget { outline: none; border: 1px solid #828790; border-top: 0; } "
            "QTreeWidget::item { height: 21px; }");
    active->setStyleSheet(style);
    finished->setStyleSheet(style);
    // Rows can be reordered by dragging in an active list, while a finished list has drag and drop
    // switched off below.
    active->setInternalMoveEnabled(true);
    active->installEventFilter(&m_keyFilter);
    finished->installEventFilter(&m_keyFilter);
    ListColumns::setDefaultWidths(active, ListColumns::ActiveList);
    finished->setDragDropEnabled(false);
    ListColumns::setDefaultWidths(finished, ListColumns::FinishedList);
    Tools::instance()->registerWidget(active->header());
    Tools::instance()->registerWidget(finished->header());
    Tools::instance()->registerWidget(active);
    Tools::instance()->registerWidget(finished);
}

// ---------------------------------------------------------------------------------------------
// Window, tray and tool bars

void Kavro::paintEvent(QPaintEvent *event)
{
    // Clears the exposed part to full transparency before the base class paints. The inner block
    // ends the painter first, since a widget takes one active painter at a time.
    if (m_glassEnabled) {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillRect(event->rect(), QColor(0, 0, 0, 0));
    }
    QMainWindow::paintEvent(event);
}

bool Kavro::nativeEvent(const QByteArray &eventType, void *message, long *result)
{
    return QMainWindow::nativeEvent(eventType, message, result);
}

void Kavro::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange) {
        // True means the change is a move to the tray: the event is ignored and does not reach the
        // base class.
        if (m_tray.windowStateChanged()) {
            emit signalPlaceToTray();
            event->ignore();
            return;
        }
    } else if (event->type() == QEvent::ActivationChange) {
        // Gaining or losing activation repaints the tabs, and the event still goes on to the base
        // class.
        m_tabs.repaint();
    } else if (event->type() == QEvent::LanguageChange && m_interfaceReady) {
        m_ui.retranslateUi(this);
        retranslateTexts();
        retranslateWrittenTexts();
    }
    QMainWindow::changeEvent(event);
}

// Slots named on_object_signal are connected by setupUi() through their names. Renaming the action
// in the form, or the slot here, drops the connection without a compile error.
void Kavro::on_actionPrzywr_triggered()
{
    m_tray.restoreWindow();
}

void Kavro::on_actionInfo_triggered()
{
    m_tray.toggleQuickInfo();
}

void Kavro::on_actionZako_cz_triggered()
{
    // The pop-up is dealt with before close(), which ends in closeEvent() and may still be turned
    // down by the user.
    m_tray.closeQuickInfoForExit();
    close();
}

void Kavro::updateAppearance(Settings::SkinElement el, int param)
{
    switch (el) {
    case Settings::ListItems:
        // A list paints its rows on its viewport, so that is the widget to update, not the list
        // itself.
        for (MyListWidget *list : lists())
            list->viewport()->update();
        break;
    case Settings::StatusBar:
        m_statusBar.toolBar()->update();
        break;
    case Settings::MainWindowTransparency:
        // Composition is never on here; the frame stays opaque.
        break;
    case Settings::Tabs:
        m_tabs.repaint();
        break;
    default:
        m_toolBars.updateAppearance(el, param);
        break;
    }
}

// Runs at start-up, on a language change and after an account change, so whatever it calls must
// bear being repeated.
void Kavro::retranslateTexts()
{
    m_toolBars.retranslate();
    m_statusBar.retranslate();
    m_tabs.retranslate();
    m_login.retranslate();
    for (MyListWidget *list : lists())
        ListColumns::retranslate(list);
}

// The texts that rows, the status bar and the title are given as things change, written again
// now rather than at their next change.
void Kavro::retranslateWrittenTexts()
{
    Tasks::instance()->retranslateRows();
    m_speeds.showLastTick();
}

void Kavro::on_actionUstawienia_triggered()
{
    // One dialog at a time. As the dialog deletes itself on close, this test relies on
    // m_settingsDialog turning null then; a plain pointer would block the second opening.
    if (m_settingsDialog)
        return;
    m_settingsDialog = new Settings(this, false);
    ChartToolBar *downloadBar = m_toolBars.downloadChartBar();
    ChartToolBar *uploadBar = m_toolBars.uploadChartBar();
    connect(m_settingsDialog, &Settings::showDlGraph, downloadBar, &QWidget::show);
    connect(m_settingsDialog, &Settings::hideDlGraph, downloadBar, &QWidget::hide);
    connect(m_settingsDialog, &Settings::showUlGraph, uploadBar, &QWidget::show);
    connect(m_settingsDialog, &Settings::hideUlGraph, uploadBar, &QWidget::hide);
    connect(m_settingsDialog, &Settings::updateAppearance, this, &Kavro::updateAppearance);
    // The string form again picks the overload without arguments. Slots run in the order they were
    // connected, so the status bar is refreshed before the limits are applied.
    connect(m_settingsDialog, SIGNAL(updateMainStatusBar()), this, SLOT(UpdateStatusBar()));
    connect(m_settingsDialog, SIGNAL(updateMainStatusBar()), this, SLOT(applyLimits()));
    m_settingsDialog->setAttribute(Qt::WA_DeleteOnClose);
    m_settingsDialog->show();
}

// ---------------------------------------------------------------------------------------------
// Login form and account

void Kavro::on_actionAccount_Information_triggered()
{
    // exec() returns once the dialog is closed, and the dialog then frees itself, so nothing may
    // use the pointer after that line.
    auto *dialog = new AccountInfo(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->exec();
}

void Kavro::prepareAnonymousWidgets()
{
    // For an anonymous account a login form that can be shown again ends the work here,
    // advertisements included. Otherwise the form is built first and the advertisements follow. An
    // account that is not anonymous gets no form but still reaches prepare().
    if (sessionRecord.hasFlag(AccountFlag::Anonymous)) {
        if (m_login.showAgain())
            return;
        m_login.build(m_tabs.stretchLayout());
    }
    m_ads.prepare();
}

void Kavro::LoadAds()
{
    m_ads.loadToolBarAd();
}

void Kavro::Login(bool remember)
{
    m_login.login(remember);
}

void Kavro::UpdateAccountStatus(bool relogin)
{
    // True only starts a new login; the window is refreshed by a later call with false, made when
    // the account reports loggedIn.
    if (relogin) {
        m_account.relogin();
        return;
    }
    m_toolBars.correctToolbarButtons();
    prepareAnonymousWidgets();
    retranslateTexts();
    Tasks::instance()->restartRunning();
    // The three kinds of account part here: an anonymous one keeps the login form and the
    // advertisements, a logged-in one without Premium loses the form, and a Premium one loses
    // both.
    if (sessionRecord.hasFlag(AccountFlag::Anonymous))
        return;
    m_login.close();
    if (!sessionRecord.hasFlag(AccountFlag::Premium))
        return;
    // Has to follow prepareAnonymousWidgets() above, which prepares the advertisements for a
    // Premium account too.
    m_ads.remove();
}

// The window may go while the session id is fetched; nothing opens then.
void Kavro::on_actionDodaj_transfer_triggered()
{
    openSessionPage(QStringLiteral("http://%1/payments.html").arg(Tools::webHost()), this);
}

// Another computer has logged in to this account.
void Kavro::userLoggedOut()
{
    m_account.forceLogout();
}

void Kavro::closeEvent(QCloseEvent *event)
{
    // The states are written before the question, so they are saved even when the user then keeps
    // the window open; ignoring the event is what keeps it.
    m_states.save();
    if (!m_close.close())
        event->ignore();
}

// ---------------------------------------------------------------------------------------------
// Status bar

void Kavro::UpdateStatusBar(StatusBarUpdateMode mode, float transferSpeed, qulonglong remaining)
{
    // The other overloads all end here: a missing speed or remaining amount becomes 0, and a
    // missing mode FullUpdate.
    m_statusBar.update(mode, transferSpeed, remaining);
}

void Kavro::UpdateStatusBar(StatusBarUpdateMode mode, float transferSpeed)
{
    UpdateStatusBar(mode, transferSpeed, 0);
}

void Kavro::UpdateStatusBar(StatusBarUpdateMode mode)
{
    UpdateStatusBar(mode, 0, 0);
}

void Kavro::UpdateStatusBar()
{
    UpdateStatusBar(FullUpdate, 0, 0);
}

void Kavro::updateLimitSpinBox()
{
    m_statusBar.updateLimitBox();
}

// ---------------------------------------------------------------------------------------------
// Shutdown after transfers

void Kavro::ShutdownActions(int action)
{
    // The same warning that the task collection's signalShutdown raises directly.
    m_shutdown.warn(action);
}

// ---------------------------------------------------------------------------------------------
// Periodic speed and size updates

void Kavro::UpdateSpeeds()
{
    m_speeds.tick();
}

void Kavro::applyLimits()
{
    // Reached from a limit changed in the status bar, a change in the active tasks, a login and
    // the settings dialog.
    m_speeds.applyLimits();
}

void Kavro::UpdateSizes()
{
    m_sizes.tick();
}

// ---------------------------------------------------------------------------------------------
// Download intake

void Kavro::addDownload(const QString &hashcode, const QString &folder, bool queueOnly)
{
    AddDownloadTask(hashcode, folder, queueOnly);
}

PerformanceChart *Kavro::speedChart(bool download)
{
    return m_toolBars.speedChart(download);
}

void Kavro::AddDownloadTask(QString hashcode, QString folder, bool queue)
{
    // Both public ways in, this one and addDownload(), end in addTask(), which silently drops an
    // empty hashcode or folder.
    m_downloads.addTask(hashcode, folder, queue);
}

void Kavro::downloadFromText(QString text)
{
    m_downloads.downloadFromText(text);
}

void Kavro::checkFeed()
{
    // Called by the start-up timer; a "check-feed" message gets to the same check through
    // processMessage() without passing here.
    m_downloads.checkFeeds();
}

void Kavro::ProcessMessage(QString message)
{
    m_downloads.processMessage(message);
}

void Kavro::processDroppedFiles(QList<QUrl> urls)
{
    m_uploads.uploadDropped(urls);
}

void Kavro::on_actionDodaj_plik_triggered()
{
    // An empty text opens the dialog with no keys filled in.
    m_downloads.openDialog(QString());
}

// ---------------------------------------------------------------------------------------------
// Upload intake

void Kavro::on_actionWyslij_plik_triggered()
{
    m_uploads.chooseAndUpload();
}

void Kavro::uploadFiles(QStringList files, QString &password)
{
    m_uploads.uploadFiles(files, password);
}

// ---------------------------------------------------------------------------------------------
// List actions and context menus

void Kavro::on_DownloadList_itemDoubleClicked(QTreeWidgetItem *item)
{
    m_listActions.openActiveFile(item);
}

void Kavro::on_DownloadedList_itemDoubleClicked(QTreeWidgetItem *item)
{
    m_listActions.openFinishedFile(item);
}

void Kavro::on_actionWznow_triggered()
{
    m_listActions.resume();
}

void Kavro::on_actionWstrzymaj_triggered()
{
    m_listActions.pause();
}

void Kavro::on_actionPrzenie_do_kolejki_triggered()
{
    m_listActions.moveToQueue();
}

// Also "From list and disk", the only one that sends the files to the trash.
void Kavro::on_actionUsun_triggered()
{
    // Called for two actions: the plain removal passes false, "From list and disk" passes true.
    m_listActions.remove(sender() == m_ui.actionUsu_z_dysku);
}

void Kavro::on_actionDelAllDone_triggered()
{
    m_listActions.removeAllFinished();
}

void Kavro::on_actionPoka_hashcode_triggered()
{
    m_listActions.showHashcodes();
}

void Kavro::on_actionZmie_folder_docelowy_triggered()
{
    m_listActions.changeFolder();
}

void Kavro::on_actionOtw_rz_folder_pobierania_triggered()
{
    m_listActions.openDownloadFolder();
}

void Kavro::on_actionOtw_rz_folder_z_danymi_upload_W_triggered()
{
    m_listActions.openUploadsFolder();
}

void Kavro::on_actionPanel_moderatora_triggered()
{
    m_listActions.openModeratorPanel();
}

void Kavro::on_actionModerate_triggered()
{
    m_listActions.moderate();
}

void Kavro::ListKeyPress(QObject *object, QKeyEvent *event)
{
    m_listActions.keyPressed(object, event);
}

void Kavro::on_DownloadList_customContextMenuRequested(QPoint pos)
{
    // The signal carries a position but not its list, so each list has a slot of its own that
    // names it. The position counts from the list's viewport, not the screen, and means nothing
    // without that list.
    m_listActions.showMenu(m_ui.DownloadList, pos);
}

void Kavro::on_UploadList_customContextMenuRequested(QPoint pos)
{
    m_listActions.showMenu(m_ui.UploadList, pos);
}

void Kavro::on_DownloadedList_customContextMenuRequested(QPoint pos)
{
    m_listActions.showMenu(m_ui.DownloadedList, pos);
}

void Kavro::on_UploadedList_customContextMenuRequested(QPoint pos)
{
    m_listActions.showMenu(m_ui.UploadedList, pos);
}
