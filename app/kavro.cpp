#include "app/kavro.h"

#include <iterator>
#include <memory>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidgetAction>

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
#include "widgets/headerstate.h"
#include "widgets/mylistwidget.h"
#include "widgets/mytoolbutton.h"
#include "widgets/mytoolseparator.h"
#include "widgets/quickinfo.h"
#include "widgets/tabsstretch.h"
#include "widgets/toolbarstate.h"

namespace {

constexpr int ChartWidth = 205;
constexpr int ChartHeight = 45;
constexpr int UsableHeaderLength = 100;
constexpr double FirstCurrentStateVersion = 1.96;
// The small menu and the advertisement bar join the window after its saved state is restored.
constexpr int LaterToolBars = 2;
constexpr int FeedCheckDelayMs = 10;

bool setting(const QString &key, bool fallback)
{
    return Tools::store()->value(key, fallback).toBool();
}

QString versionText()
{
    return QString::number(Wire::ClientVersion, 'g', 6);
}

QString windowName()
{
    QString name = QStringLiteral("Kavro v") + versionText();
    if (!name.contains(QLatin1Char('.')))
        name += QLatin1String(".0");
    return name;
}

// The main window's state without the window itself: the main menu hidden above, the status
// bar and the upload chart shown below, each on a line of its own, the download chart hidden.
QByteArray defaultToolBarPlacement()
{
    QMainWindow window;
    auto addBar = [&window](const char *name, Qt::ToolBarArea area, bool visible) {
        auto *bar = new QToolBar(&window);
        bar->setObjectName(QLatin1String(name));
        window.addToolBar(area, bar);
        bar->setVisible(visible);
    };
    addBar("MainMenu", Qt::TopToolBarArea, false);
    addBar("StatusBar", Qt::BottomToolBarArea, true);
    window.addToolBarBreak(Qt::BottomToolBarArea);
    addBar("DlChart", Qt::BottomToolBarArea, false);
    window.addToolBarBreak(Qt::BottomToolBarArea);
    addBar("UlChart", Qt::BottomToolBarArea, true);
    return window.saveState(0);
}

} // namespace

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
    , m_downloadChart(this, ChartWidth, ChartHeight, false)
    , m_uploadChart(this, ChartWidth, ChartHeight, false)
    , m_transfersTabBar(this, true)
    , m_finishedTabBar(this, false)
    , m_smallMenu(nullptr)
    , m_statusBar(this, m_ui)
    , m_speeds(this, m_statusBar, m_tray, m_downloadChart, m_uploadChart, windowName())
    , m_sizes(this, m_tray)
    , m_close(m_tray, m_speeds, m_sizes)
    , m_keyFilter(this)
{
    std::unique_ptr<KavroStartup> startup;
    if (mode == FullStartup) {
        startup = std::make_unique<KavroStartup>(this);
        if (!startup->prepare()) {
            exitRequested = true;
            setEnabled(false);
            return;
        }
    }
    m_ui.setupUi(this);
    initUi();
    Tools::instance()->applyWidgetStyles(QApplication::palette());
    if (startup)
        startup->setMessage(SplashScreen::tr("Loading tasks..."));
    if (QFile::exists(Tools::dataFilePath(QStringLiteral("tasks.bin"))))
        Tasks::instance()->Load(this);
    if (startup)
        startup->finish();
    m_tray.showWindowAtStart();
    m_glassEnabled = setting(Key::AppearanceTransparentMainWindow, true) && isCompositionEnabled();
    m_interfaceReady = true;
    if (startup && setting(Key::FeedCheckWithProgramStart, true)
        && !CommandLine(QCoreApplication::arguments()).isFeedCheck())
        QTimer::singleShot(FeedCheckDelayMs, this, &Kavro::checkFeed);
}

// The tasks go before the lists that hold their rows, and before the status labels: a selected
// finished row that goes updates the status bar.
Kavro::~Kavro()
{
    delete m_tray.quickInfo();
    delete m_ads.popUp();
    qDeleteAll(findChildren<Task *>(QString(), Qt::FindDirectChildrenOnly));
}

QString Kavro::encodeState(const QByteArray &state)
{
    return QString::fromLatin1(state.toBase64()).replace(QLatin1String("AAAA"), QLatin1String("|"));
}

QByteArray Kavro::decodeState(const QString &text)
{
    QString base64 = text;
    return QByteArray::fromBase64(
            base64.replace(QLatin1String("|"), QLatin1String("AAAA")).toLatin1());
}

MyListWidget *Kavro::currentList(bool activeOnly)
{
    return m_listActions.currentList(activeOnly);
}

QList<MyListWidget *> Kavro::lists() const
{
    return {m_ui.DownloadList, m_ui.UploadList, m_ui.DownloadedList, m_ui.UploadedList};
}

QString Kavro::stateKey(const MyListWidget *list, const Ui::KavroClass &form)
{
    if (list == form.DownloadList)
        return Key::StatesDlList;
    if (list == form.UploadList)
        return Key::StatesUlList;
    if (list == form.DownloadedList)
        return Key::StatesDdList;
    return Key::StatesUdList;
}

QByteArray Kavro::defaultToolBarState()
{
    static const QByteArray state = defaultToolBarPlacement();
    return state;
}

// ---------------------------------------------------------------------------------------------
// Interface set-up

void Kavro::initUi()
{
    const bool canDownload = sessionRecord.hasRight(RightsFlag::CanDownload);
    const bool canUpload = sessionRecord.hasRight(RightsFlag::CanUpload);
    setWindowIcon(QIcon(QStringLiteral(":/Kavro/icon")));
    setupToolBars(canDownload, canUpload);
    // The default widths go first, so that the saved header states restored next replace them.
    setupList(m_ui.DownloadList, m_ui.DownloadedList);
    setupList(m_ui.UploadList, m_ui.UploadedList);
    restoreStates();
    Tools::instance()->registerWidget(&m_smallMenu);
    Tools::instance()->registerWidget(&m_transfersTabBar);
    Tools::instance()->registerWidget(&m_finishedTabBar);
    setupTabs(canDownload, canUpload);
    UpdateStatusBar(FullUpdate, 0, 0);
    setupTray();
    registerLists();
    setupActionIcons();
    setupStatusIcons();
    retranslateTexts();
    Tools::instance()->registerWidget(m_statusBar.toolBar());
    setupChartStyles();
    m_ui.toolBar->setVisible(setting(Key::AppearanceBigMenuIcons, false));
    if (!setting(Key::AppearanceSmallMenuIcons, true))
        m_smallMenu.hide();
    startTimers();
    Tools::store()->setValue(Key::MainKavroVersion, versionText());
}

void Kavro::setupToolBars(bool canDownload, bool canUpload)
{
    m_ui.toolBar->setObjectName(QStringLiteral("MainMenu"));
    addToolBar(Qt::BottomToolBarArea, m_statusBar.toolBar());
    m_statusBar.build();
    connect(&m_statusBar, &StatusBarController::limitChanged, this, &Kavro::applyLimits);
    if (!canDownload)
        m_ui.toolBar->removeAction(m_ui.actionDodaj_plik);
    if (!canUpload)
        m_ui.toolBar->removeAction(m_ui.actionWyslij_plik);
    setupSmallMenu(canDownload, canUpload);
    correctToolbarButtons();
    m_ui.toolBar->setStyleSheet(QStringLiteral("QToolBar { border: 0; }"));
    prepareAnonymousWidgets();
    m_downloadChartBar = chartBar(QStringLiteral("DlChart"),
                                  &m_downloadChart,
                                  setting(Key::AppearanceDownloadChartNearTabs, true));
    m_uploadChartBar = chartBar(QStringLiteral("UlChart"),
                                &m_uploadChart,
                                setting(Key::AppearanceUploadChartNearTabs, true));
}

// The lists in the order the task collection indexes them.
void Kavro::registerLists()
{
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
    connect(&m_downloads, &DownloadIntake::uploadRequested, this, [this](QString password) {
        m_uploads.uploadFiles(QStringList(), password);
    });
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
    connect(&m_login, &LoginForm::loginStarted, &m_account, &AccountState::watch);
    connect(&m_account, &AccountState::loginFinished, &m_login, [this] {
        m_login.setControlsEnabled(true);
    });
    connect(&m_account, &AccountState::loggedIn, this, [this] {
        UpdateAccountStatus(false);
        applyLimits();
    });
}

void Kavro::setupSmallMenu(bool canDownload, bool canUpload)
{
    m_tabsStretch = new TabsStretch;
    auto *layout = new QHBoxLayout(m_tabsStretch);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_smallMenu.setObjectName(QStringLiteral("SmallMenu"));
    m_smallMenu.setStyleSheet(QStringLiteral("QToolBar { border: 0; margin-top: 2px; }"));
    if (setting(Key::AppearanceDraggableSmallMenu, false))
        addToolBar(Qt::TopToolBarArea, &m_smallMenu);
    else
        layout->addWidget(&m_smallMenu, 0, Qt::AlignBottom);
    if (canDownload)
        addSmallButton("menu_download", m_ui.actionDodaj_plik);
    if (canUpload)
        addSmallButton("menu_upload", m_ui.actionWyslij_plik);
    if (canDownload || canUpload)
        m_smallMenu.addWidget(new MyToolSeparator(false));
    addSmallButton("menu_start", m_ui.actionWznow);
    addSmallButton("menu_pause", m_ui.actionWstrzymaj);
    addSmallButton("menu_delete", m_ui.actionUsun);
    m_smallMenu.addWidget(new MyToolSeparator(false));
    addSmallButton("menu_settings", m_ui.actionUstawienia);
}

void Kavro::addSmallButton(const char *icon, QAction *action)
{
    m_smallMenu.addWidget(new MyToolButton(nullptr, QLatin1String(icon), action));
}

ChartToolBar *Kavro::chartBar(const QString &name, PerformanceChart *chart, bool nearTabs)
{
    auto *bar = new ChartToolBar(this);
    if (nearTabs) {
        m_tabsStretch->layout()->addWidget(bar);
        bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    } else {
        addToolBar(Qt::TopToolBarArea, bar);
    }
    bar->setObjectName(name);
    bar->addWidget(chart);
    bar->resize(chart->size());
    bar->setFixedHeight(Tools::store()->value(Key::AppearanceSpeedChartHeight, 24).toInt());
    bar->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Preferred);
    chart->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Preferred);
    return bar;
}

void Kavro::restoreStates()
{
    const QByteArray toolBars = decodeState(
            Tools::store()
                    ->value(Key::StatesMainToolBars, encodeState(defaultToolBarState()))
                    .toString());
    ToolBarState::restore(this, toolBars, findChildren<QToolBar *>().size() + LaterToolBars);
    const QString geometry = Tools::store()->value(Key::StatesWindowGeometry).toString();
    if (!geometry.isEmpty())
        restoreGeometry(decodeState(geometry));
    if (Tools::store()->value(Key::MainKavroVersion).toDouble() < FirstCurrentStateVersion) {
        for (MyListWidget *list : lists())
            Tools::store()->remove(stateKey(list, m_ui));
        Tools::store()->sync();
    }
    restoreHeaderStates();
}

void Kavro::restoreHeaderStates()
{
    const QList<MyListWidget *> all = lists();
    QList<MyListWidget *> unfit;
    for (MyListWidget *list : all) {
        const QByteArray state
                = decodeState(Tools::store()->value(stateKey(list, m_ui)).toString());
        if (!state.isEmpty() && !HeaderState::restore(list->header(), state))
            unfit.append(list);
    }
    for (MyListWidget *list : all) {
        if (!unfit.contains(list) && list->header()->length() >= UsableHeaderLength)
            continue;
        resetHeader(list->header());
        Tools::store()->remove(stateKey(list, m_ui));
        setProperty("dontSaveStates", 1);
    }
}

// QHeaderView::reset keeps sizes, order and hidden sections while the column count stays; an
// unusable state needs all three back to Qt's defaults.
void Kavro::resetHeader(QHeaderView *header)
{
    for (int section = 0; section < header->count(); ++section) {
        header->moveSection(header->visualIndex(section), section);
        header->showSection(section);
        header->resizeSection(section, header->defaultSectionSize());
    }
    header->setStretchLastSection(true);
}

// A stored page the account cannot see falls back to the first one it can.
void Kavro::setupTabs(bool canDownload, bool canUpload)
{
    const QIcon done(QStringLiteral(":/Kavro/tab_done"));
    if (canDownload) {
        m_transfersTabBar.addTab(QIcon(QStringLiteral(":/Kavro/tab_download")), QString());
        m_finishedTabBar.addTab(done, QString());
    }
    if (canUpload) {
        m_transfersTabBar.addTab(QIcon(QStringLiteral(":/Kavro/tab_upload")), QString());
        m_finishedTabBar.addTab(done, QString());
    }
    connect(&m_transfersTabBar,
            &QTabBar::currentChanged,
            this,
            &Kavro::on_tabWidget_currentChanged);
    connect(&m_finishedTabBar, &QTabBar::currentChanged, this, &Kavro::on_tabWidget_currentChanged);
    int page = Tools::store()->value(Key::MainActiveTab, 0).toInt();
    const bool downloadPage = page == ActiveDownloadsPage || page == FinishedDownloadsPage;
    const bool uploadPage = page == ActiveUploadsPage || page == FinishedUploadsPage;
    if (!(downloadPage && canDownload) && !(uploadPage && canUpload) && (canDownload || canUpload))
        page = canDownload ? ActiveDownloadsPage : ActiveUploadsPage;
    m_transfersTabBar.setCurrentPage(page);
    m_finishedTabBar.setCurrentPage(page);
    if (!canDownload && !canUpload)
        m_ui.tabWidget->hide();
    m_ui.horizontalLayout_2->addWidget(&m_transfersTabBar, 0, Qt::AlignBottom);
    m_ui.horizontalLayout_2->addWidget(m_tabsStretch, 0, Qt::AlignBottom);
    m_ui.horizontalLayout_2->addWidget(&m_finishedTabBar, 0, Qt::AlignBottom);
}

void Kavro::setupTray()
{
    m_tray.setup({m_ui.actionInfo, m_ui.actionPrzywr, m_ui.actionZako_cz},
                 m_ui.DownloadList,
                 m_ui.UploadList);
    connect(this,
            &Kavro::signalPlaceToTray,
            &m_tray,
            &TrayController::placeWindowInTray,
            Qt::QueuedConnection);
    connect(Tasks::instance(), &Tasks::signalMessage, &m_tray, &TrayController::showMessage);
    connect(Tasks::instance(), &Tasks::signalShutdown, &m_shutdown, &ShutdownController::warn);
    connect(m_ui.actionUsu_z_dysku, &QAction::triggered, this, &Kavro::on_actionUsun_triggered);
    const QString title = windowName();
    setWindowTitle(title);
    m_tray.icon()->setToolTip(title);
}

void Kavro::setupActionIcons()
{
    struct ActionIcon
    {
        QAction *action;
        const char *icon;
        const char *hover;
    };
    const ActionIcon table[] = {
            {m_ui.actionDodaj_plik, ":/Kavro/download_big", "menu_download"},
            {m_ui.actionWyslij_plik, ":/Kavro/upload_big", "menu_upload"},
            {m_ui.actionWznow, ":/Kavro/start", "start"},
            {m_ui.actionWstrzymaj, ":/Kavro/pause_big", "pause_big"},
            {m_ui.actionUsun, ":/Kavro/delete_big", "menu_delete"},
            {m_ui.actionUstawienia, ":/Kavro/settings_big", "menu_settings"},
            {m_ui.actionPoka_hashcode, ":/Kavro/showHC", "showHC"},
            {m_ui.actionDelAllDone, ":/Kavro/ok", "ok"},
            {m_ui.actionZako_cz, ":/Kavro/menu_delete_hover", nullptr},
            {m_ui.actionPrzywr, ":/Kavro/restore", nullptr},
            {m_ui.actionPrzenie_do_kolejki, ":/Kavro/queue_icon", "queue_icon"},
            {m_ui.actionOtw_rz_folder_pobierania, ":/Kavro/folder", "folder"},
            {m_ui.actionOtw_rz_folder_z_danymi_upload_W, ":/Kavro/folder", "folder"},
            {m_ui.actionInfo, ":/Kavro/info", nullptr},
            {m_ui.actionPanel_moderatora, ":/Kavro/moderator", nullptr},
            {m_ui.actionZmie_folder_docelowy, ":/Kavro/edit_folder", "edit_folder"},
            {m_ui.actionDodaj_transfer, ":/Kavro/add_transfer", nullptr},
            {m_ui.actionUsu_z_dysku, ":/Kavro/trash_delete", "trash_delete"},
            {m_ui.actionAccount_Information, ":/Kavro/account_info_big", nullptr},
            {m_ui.actionModerate, ":/Kavro/menu_moderator", "menu_moderator"},
    };
    for (const ActionIcon &entry : table) {
        entry.action->setIcon(QIcon(QLatin1String(entry.icon)));
        if (entry.hover)
            entry.action->setProperty("hover", QLatin1String(entry.hover));
    }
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
    for (const auto &icon : icons)
        Tasks::instance()->setStatusIcon(icon.first, QIcon(QLatin1String(icon.second)));
}

void Kavro::setupChartStyles()
{
    const QStringList styles = PerformanceChart::presetStyles()
            + Tools::store()->value(Key::AppearanceCustomChartStyles).toStringList();
    const auto styleOf = [&styles](const QString &key) {
        const int index = Tools::store()->value(key, 0).toInt();
        return PerformanceChart::expandStyle(styles.value(index, styles.value(0)));
    };
    m_downloadChart.setStyle(styleOf(Key::AppearanceDownloadChartStyle));
    m_uploadChart.setStyle(styleOf(Key::AppearanceUploadChartStyle));
    Tools::instance()->registerWidget(&m_downloadChart);
    Tools::instance()->registerWidget(&m_uploadChart);
}

void Kavro::setupList(MyListWidget *active, MyListWidget *finished)
{
    if (active == m_ui.UploadList) {
        active->setFileDropEnabled(true);
        connect(active, &MyListWidget::filesDropped, this, &Kavro::processDroppedFiles);
    }
    connect(finished, SIGNAL(itemSelectionChanged()), this, SLOT(UpdateStatusBar()));
    const QString style = QStringLiteral(
            "QTreeWidget { outline: none; border: 1px solid #828790; border-top: 0; } "
            "QTreeWidget::item { height: 21px; }");
    active->setStyleSheet(style);
    finished->setStyleSheet(style);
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
        if (m_tray.windowStateChanged()) {
            emit signalPlaceToTray();
            event->ignore();
            return;
        }
    } else if (event->type() == QEvent::ActivationChange) {
        m_transfersTabBar.update();
        m_finishedTabBar.update();
    } else if (event->type() == QEvent::LanguageChange && m_interfaceReady) {
        m_ui.retranslateUi(this);
        retranslateTexts();
        retranslateWrittenTexts();
    }
    QMainWindow::changeEvent(event);
}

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
    m_tray.closeQuickInfoForExit();
    close();
}

void Kavro::correctToolbarButtons()
{
    removeToolbarAction(m_ui.actionAccount_Information);
    removeToolbarAction(m_ui.actionPanel_moderatora);
    removeToolbarAction(m_ui.actionDodaj_transfer);
    removeLastToolbarSeparator();
    const bool anonymous = sessionRecord.hasFlag(AccountFlag::Anonymous);
    if (!anonymous)
        addToolbarButton("menu_account_info", m_ui.actionAccount_Information);
    m_smallMenu.addWidget(new MyToolSeparator(false));
    m_ui.toolBar->addSeparator();
    if (!anonymous && sessionRecord.hasFlag(AccountFlag::BandwidthLimited))
        addToolbarButton("menu_add_transfer", m_ui.actionDodaj_transfer);
    if (sessionRecord.hasRight(RightsFlag::Moderator))
        addToolbarButton("menu_moderator", m_ui.actionPanel_moderatora);
    removeLastToolbarSeparator();
}

// An account button goes on both bars.
void Kavro::addToolbarButton(const char *icon, QAction *action)
{
    m_ui.toolBar->addAction(action);
    addSmallButton(icon, action);
}

void Kavro::removeToolbarAction(QAction *action)
{
    m_ui.toolBar->removeAction(action);
    for (QAction *entry : m_smallMenu.actions()) {
        auto *widgetAction = qobject_cast<QWidgetAction *>(entry);
        auto *button = widgetAction ? dynamic_cast<MyToolButton *>(widgetAction->defaultWidget())
                                    : nullptr;
        if (button && button->action() == action) {
            m_smallMenu.removeAction(entry);
            m_smallMenu.adjustSize();
            return;
        }
    }
}

void Kavro::removeLastToolbarSeparator()
{
    while (!m_ui.toolBar->actions().isEmpty() && m_ui.toolBar->actions().constLast()->isSeparator())
        m_ui.toolBar->removeAction(m_ui.toolBar->actions().constLast());
    while (!m_smallMenu.actions().isEmpty()) {
        auto *last = qobject_cast<QWidgetAction *>(m_smallMenu.actions().constLast());
        if (!last || !dynamic_cast<MyToolSeparator *>(last->defaultWidget()))
            return;
        m_smallMenu.removeAction(last);
    }
}

void Kavro::updateAppearance(Settings::SkinElement el, int param)
{
    switch (el) {
    case Settings::ListItems:
        for (MyListWidget *list : lists())
            list->viewport()->update();
        break;
    case Settings::StatusBar:
        m_statusBar.toolBar()->update();
        break;
    case Settings::MainWindowTransparency:
        // Composition is never on here; the frame stays opaque.
        break;
    case Settings::BigMenu:
        m_ui.toolBar->setVisible(param != 0);
        break;
    case Settings::SmallMenu:
        m_smallMenu.setVisible(param != 0);
        break;
    case Settings::SmallMenuDraggable:
        moveBar(&m_smallMenu, param == 0, Qt::AlignBottom);
        break;
    case Settings::Tabs:
        m_transfersTabBar.update();
        m_finishedTabBar.update();
        break;
    case Settings::ChartHeight:
        m_downloadChartBar->setFixedHeight(param);
        m_uploadChartBar->setFixedHeight(param);
        break;
    case Settings::DownloadChartNearTabs:
        placeChartBar(m_downloadChartBar, param != 0);
        break;
    case Settings::UploadChartNearTabs:
        placeChartBar(m_uploadChartBar, param != 0);
        break;
    }
}

void Kavro::placeChartBar(ChartToolBar *bar, bool nearTabs)
{
    bar->setAttribute(Qt::WA_TransparentForMouseEvents, nearTabs);
    bar->resize(100, bar->height());
    moveBar(bar, nearTabs, Qt::Alignment());
}

// A new parent hides a widget; a moved bar keeps the visibility it had.
void Kavro::moveBar(QToolBar *bar, bool nearTabs, Qt::Alignment alignment)
{
    const bool hidden = bar->isHidden();
    if (nearTabs)
        static_cast<QBoxLayout *>(m_tabsStretch->layout())->addWidget(bar, 0, alignment);
    else
        addToolBar(Qt::TopToolBarArea, bar);
    bar->setHidden(hidden);
}

void Kavro::retranslateTexts()
{
    m_ui.toolBar->setWindowTitle(tr("Main menu"));
    m_smallMenu.setWindowTitle(tr("Small menu"));
    m_downloadChartBar->setWindowTitle(tr("Download bandwidth chart"));
    m_uploadChartBar->setWindowTitle(tr("Upload bandwidth chart"));
    m_statusBar.retranslate();
    retranslateTabs();
}

// The texts that rows, the status bar and the title are given as things change, written again
// now rather than at their next change.
void Kavro::retranslateWrittenTexts()
{
    Tasks::instance()->retranslateRows();
    m_speeds.showLastTick();
}

void Kavro::retranslateTabs()
{
    int index = 0;
    if (sessionRecord.hasRight(RightsFlag::CanDownload)) {
        m_transfersTabBar.setTabText(index, tr("Downloads"));
        m_finishedTabBar.setTabText(index++, tr("Downloaded"));
    }
    if (sessionRecord.hasRight(RightsFlag::CanUpload)) {
        m_transfersTabBar.setTabText(index, tr("Uploads"));
        m_finishedTabBar.setTabText(index, tr("Uploaded"));
    }
}

void Kavro::on_actionUstawienia_triggered()
{
    if (m_settingsDialog)
        return;
    m_settingsDialog = new Settings(this, false);
    connect(m_settingsDialog, &Settings::showDlGraph, m_downloadChartBar, &QWidget::show);
    connect(m_settingsDialog, &Settings::hideDlGraph, m_downloadChartBar, &QWidget::hide);
    connect(m_settingsDialog, &Settings::showUlGraph, m_uploadChartBar, &QWidget::show);
    connect(m_settingsDialog, &Settings::hideUlGraph, m_uploadChartBar, &QWidget::hide);
    connect(m_settingsDialog, &Settings::updateAppearance, this, &Kavro::updateAppearance);
    connect(m_settingsDialog, SIGNAL(updateMainStatusBar()), this, SLOT(UpdateStatusBar()));
    connect(m_settingsDialog, SIGNAL(updateMainStatusBar()), this, SLOT(applyLimits()));
    m_settingsDialog->setAttribute(Qt::WA_DeleteOnClose);
    m_settingsDialog->show();
}

// ---------------------------------------------------------------------------------------------
// Login form and account

void Kavro::on_actionAccount_Information_triggered()
{
    auto *dialog = new AccountInfo(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->exec();
}

void Kavro::prepareAnonymousWidgets()
{
    if (sessionRecord.hasFlag(AccountFlag::Anonymous)) {
        if (m_login.showAgain())
            return;
        m_login.build(static_cast<QBoxLayout *>(m_tabsStretch->layout()));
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
    if (relogin) {
        m_account.relogin();
        return;
    }
    correctToolbarButtons();
    prepareAnonymousWidgets();
    retranslateTexts();
    Tasks::instance()->restartRunning();
    if (sessionRecord.hasFlag(AccountFlag::Anonymous))
        return;
    m_login.close();
    if (!sessionRecord.hasFlag(AccountFlag::Premium))
        return;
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

void Kavro::saveStates()
{
    Tools::store()->setValue(Key::StatesMainToolBars, encodeState(saveState(0)));
    Tools::store()->setValue(Key::StatesWindowGeometry, encodeState(saveGeometry()));
    if (property("dontSaveStates").toInt() == 0) {
        for (MyListWidget *list : lists())
            Tools::store()->setValue(stateKey(list, m_ui),
                                     encodeState(list->header()->saveState()));
    }
    Tools::store()->sync();
}

void Kavro::closeEvent(QCloseEvent *event)
{
    saveStates();
    if (!m_close.close())
        event->ignore();
}

void Kavro::on_tabWidget_currentChanged(int)
{
    auto *bar = qobject_cast<MyTabBar *>(sender());
    if (bar != &m_transfersTabBar && bar != &m_finishedTabBar)
        return;
    const int page = bar->currentPage();
    if (page < 0)
        return;
    MyTabBar &other = page == ActiveDownloadsPage || page == ActiveUploadsPage ? m_finishedTabBar
                                                                               : m_transfersTabBar;
    other.setCurrentPage(NoListPage);
    m_ui.tabWidget->setCurrentIndex(page);
    Tools::store()->setValue(Key::MainActiveTab, page);
    showChartBarsFor(page);
    UpdateStatusBar();
}

// The chart of the page's own direction is shown when it is displayed at all; any other chart
// is hidden unless it is always visible.
void Kavro::showChartBarsFor(int page)
{
    const auto follow =
            [page](ChartToolBar *bar, int ownPage, const QString &display, const QString &always) {
                if (page == ownPage) {
                    if (setting(display, true))
                        bar->show();
                } else if (!setting(always, false)) {
                    bar->hide();
                }
            };
    follow(m_downloadChartBar,
           ActiveDownloadsPage,
           Key::ConnectionDisplayDownloadSpeedChart,
           Key::ConnectionDownloadSpeedChartAlwaysVisible);
    follow(m_uploadChartBar,
           ActiveUploadsPage,
           Key::ConnectionDisplayUploadSpeedChart,
           Key::ConnectionUploadSpeedChartAlwaysVisible);
}

// ---------------------------------------------------------------------------------------------
// Status bar

void Kavro::UpdateStatusBar(StatusBarUpdateMode mode, float transferSpeed, qulonglong remaining)
{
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
    return download ? &m_downloadChart : &m_uploadChart;
}

void Kavro::AddDownloadTask(QString hashcode, QString folder, bool queue)
{
    m_downloads.addTask(hashcode, folder, queue);
}

void Kavro::downloadFromText(QString text)
{
    m_downloads.downloadFromText(text);
}

void Kavro::checkFeed()
{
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
