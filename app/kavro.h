#pragma once

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QUrl>

#include "app/accountstate.h"
#include "app/adscontroller.h"
#include "app/closesequence.h"
#include "app/downloadintake.h"
#include "app/listactions.h"
#include "app/loginform.h"
#include "app/shutdowncontroller.h"
#include "app/sizeupdates.h"
#include "app/speedupdates.h"
#include "app/statusbarcontroller.h"
#include "app/traycontroller.h"
#include "app/uploadintake.h"
#include "dialogs/settings.h"
#include "dialogs/settingshost.h"
#include "ui_kavro.h"
#include "widgets/keyeventfilter.h"
#include "widgets/mytabbar.h"
#include "widgets/performancechart.h"
#include "widgets/transparenttoolbar.h"

class ChartToolBar;
class MyListWidget;
class QHeaderView;
class QKeyEvent;
class QTreeWidgetItem;
class Task;
class TabsStretch;

// The main window: the four task lists behind two tab bars, the tool bars, the speed charts, the
// status bar and the tray icon.
class Kavro : public QMainWindow, public SettingsHost
{
    Q_OBJECT

public:
    // How much of the program's start the constructor runs. SessionGiven builds the window for
    // a session that is already open and leaves the look alone; FullStartup is the program's:
    // splash screen, start-up login, version check, look and first-run browser integration.
    enum StartupMode { SessionGiven, FullStartup };

    explicit Kavro(QWidget *parent = nullptr, StartupMode mode = SessionGiven);
    ~Kavro() override;

    // Window, tool-bar and header states are stored as base64 with every "AAAA" written as "|".
    static QString encodeState(const QByteArray &state);
    static QByteArray decodeState(const QString &text);

    MyListWidget *currentList(bool activeOnly);
    // Uploads files with password (in and out); with no files the chooser asks for them.
    void uploadFiles(QStringList files, QString &password);
    void retranslateTexts();

    QToolBar *mainToolBar() { return m_ui.toolBar; }
    TransparentToolBar *smallMenu() { return &m_smallMenu; }
    ChartToolBar *downloadChartBar() { return m_downloadChartBar; }
    ChartToolBar *uploadChartBar() { return m_uploadChartBar; }
    PerformanceChart *downloadChart() { return &m_downloadChart; }
    PerformanceChart *uploadChart() { return &m_uploadChart; }

    void addDownload(const QString &hashcode, const QString &folder, bool queueOnly) override;
    PerformanceChart *speedChart(bool download) override;
    MyTabBar *transfersTabBar() { return &m_transfersTabBar; }
    MyTabBar *finishedTabBar() { return &m_finishedTabBar; }
    Settings *settingsDialog() const { return m_settingsDialog; }
    const Ui::KavroClass &form() const { return m_ui; }
    bool glassEnabled() const { return m_glassEnabled; }
    bool interfaceReady() const { return m_interfaceReady; }

signals:
    void signalPlaceToTray();

public slots:
    void AddDownloadTask(QString hashcode, QString folder, bool queue);
    void ProcessMessage(QString message);
    void userLoggedOut();
    void LoadAds();
    void UpdateStatusBar(StatusBarUpdateMode mode, float transferSpeed, qulonglong remaining);
    void UpdateStatusBar(StatusBarUpdateMode mode, float transferSpeed);
    void UpdateStatusBar(StatusBarUpdateMode mode);
    void UpdateStatusBar();

private slots:
    void removeLastToolbarSeparator();
    void removeToolbarAction(QAction *action);
    void correctToolbarButtons();
    void prepareAnonymousWidgets();
    void UpdateAccountStatus(bool relogin);
    void downloadFromText(QString text);
    void Login(bool remember);
    void on_actionDodaj_transfer_triggered();
    void on_actionZmie_folder_docelowy_triggered();
    void updateLimitSpinBox();
    void updateAppearance(Settings::SkinElement el, int param);
    void checkFeed();
    void on_DownloadList_itemDoubleClicked(QTreeWidgetItem *item);
    void on_DownloadedList_itemDoubleClicked(QTreeWidgetItem *item);
    void on_actionPanel_moderatora_triggered();
    void ShutdownActions(int action);
    void ListKeyPress(QObject *object, QKeyEvent *event);
    void on_actionInfo_triggered();
    void on_actionOtw_rz_folder_z_danymi_upload_W_triggered();
    void on_actionOtw_rz_folder_pobierania_triggered();
    void on_DownloadedList_customContextMenuRequested(QPoint pos);
    void on_UploadedList_customContextMenuRequested(QPoint pos);
    void on_actionPrzenie_do_kolejki_triggered();
    void on_actionPrzywr_triggered();
    void on_actionZako_cz_triggered();
    void on_actionDelAllDone_triggered();
    void on_DownloadList_customContextMenuRequested(QPoint pos);
    void on_actionPoka_hashcode_triggered();
    void on_actionModerate_triggered();
    void on_UploadList_customContextMenuRequested(QPoint pos);
    void on_actionUsun_triggered();
    void on_actionWstrzymaj_triggered();
    void on_tabWidget_currentChanged(int index);
    void on_actionWznow_triggered();
    void on_actionDodaj_plik_triggered();
    void UpdateSpeeds();
    void applyLimits();
    void UpdateSizes();
    void on_actionUstawienia_triggered();
    void on_actionAccount_Information_triggered();
    void on_actionWyslij_plik_triggered();
    void processDroppedFiles(QList<QUrl> urls);

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, long *result) override;
    void changeEvent(QEvent *event) override;

private:
    void initUi();
    void setupSmallMenu(bool canDownload, bool canUpload);
    void setupToolBars(bool canDownload, bool canUpload);
    void addSmallButton(const char *icon, QAction *action);
    void addToolbarButton(const char *icon, QAction *action);
    ChartToolBar *chartBar(const QString &name, PerformanceChart *chart, bool nearTabs);
    void placeChartBar(ChartToolBar *bar, bool nearTabs);
    void moveBar(QToolBar *bar, bool nearTabs, Qt::Alignment alignment);
    void restoreStates();
    void restoreHeaderStates();
    static void resetHeader(QHeaderView *header);
    void setupTabs(bool canDownload, bool canUpload);
    void setupTray();
    void registerLists();
    void startTimers();
    void setupActionIcons();
    void setupStatusIcons();
    void setupChartStyles();
    void setupList(MyListWidget *active, MyListWidget *finished);
    void showChartBarsFor(int page);
    void retranslateTabs();
    void saveStates();
    QList<MyListWidget *> lists() const;
    static QString stateKey(const MyListWidget *list, const Ui::KavroClass &form);
    static QByteArray defaultToolBarState();
    void retranslateWrittenTexts();

    Ui::KavroClass m_ui;
    bool m_interfaceReady = false;
    TrayController m_tray;
    ShutdownController m_shutdown;
    ListActions m_listActions;
    UploadIntake m_uploads;
    DownloadIntake m_downloads;
    LoginForm m_login;
    AccountState m_account;
    AdsController m_ads;
    PerformanceChart m_downloadChart;
    PerformanceChart m_uploadChart;
    ChartToolBar *m_downloadChartBar = nullptr;
    ChartToolBar *m_uploadChartBar = nullptr;
    MyTabBar m_transfersTabBar;
    MyTabBar m_finishedTabBar;
    TransparentToolBar m_smallMenu;
    TabsStretch *m_tabsStretch = nullptr;
    StatusBarController m_statusBar;
    SpeedUpdates m_speeds;
    SizeUpdates m_sizes;
    CloseSequence m_close;
    KeyEventFilter m_keyFilter;
    QPointer<Settings> m_settingsDialog;
    bool m_glassEnabled = false;
};
