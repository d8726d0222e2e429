/*
 * Declares the window object that owns the form and the controllers for tray, shutdown, lists,
 * transfers, login, ads and status bar as plain members, so they live and die with it. Commands
 * from the form arrive at private slots, while SettingsHost lets other code call addDownload() and
 * speedChart() without knowing this class. QMainWindow must stay the first base, because moc wants
 * the QObject side first. The order of the data members matters too, since it fixes the order in
 * which they are built and destroyed.
 */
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
#include "app/listtabs.h"
#include "app/loginform.h"
#include "app/shutdowncontroller.h"
#include "app/sizeupdates.h"
#include "app/speedupdates.h"
#include "app/statusbarcontroller.h"
#include "app/traycontroller.h"
#include "app/uploadintake.h"
#include "app/windowstates.h"
#include "app/windowtoolbars.h"
#include "dialogs/settings.h"
#include "dialogs/settingshost.h"
#include "ui_kavro.h"
#include "widgets/keyeventfilter.h"

// MyListWidget, QKeyEvent and QTreeWidgetItem are used below only through pointers, so their names
// are enough; what the window holds by value needs its full header.
class MyListWidget;
class QKeyEvent;
class QTreeWidgetItem;
class Task;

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

    MyListWidget *currentList(bool activeOnly);
    // Uploads files with password (in and out); with no files the chooser asks for them.
    void uploadFiles(QStringList files, QString &password);
    void retranslateTexts();

    void addDownload(const QString &hashcode, const QString &folder, bool queueOnly) override;
    PerformanceChart *speedChart(bool download) override;
    // Null once the dialog has been destroyed, as QPointer clears itself. The raw pointer handed
    // out does not, so ask again after anything that runs an event loop.
    Settings *settingsDialog() const { return m_settingsDialog; }
    // The const covers the struct, not the widgets its pointers lead to, so a caller can still
    // change those. The pointers mean nothing until setupUi() has filled them.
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
    void prepareAnonymousWidgets();
    void UpdateAccountStatus(bool relogin);
    void downloadFromText(QString text);
    void Login(bool remember);
    // Slots of the form on_object_signal follow the pattern that Qt's connectSlotsByName matches
    // at run time. Renaming a slot or its object in the form still compiles but loses the
    // connection.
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
    // Qt emits this request only under the Qt::CustomContextMenu policy, and for item views pos is
    // relative to the viewport.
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
    // The long * result is Qt 5's signature; Qt 6 has qintptr * there, and override turns the
    // mismatch into a compile error.
    bool nativeEvent(const QByteArray &eventType, void *message, long *result) override;
    void changeEvent(QEvent *event) override;

private:
    void initUi();
    void setupToolBars(bool canDownload, bool canUpload);
    void setupTray();
    void registerLists();
    void startTimers();
    void setupStatusIcons();
    void setupList(MyListWidget *active, MyListWidget *finished);
    QList<MyListWidget *> lists() const;
    void retranslateWrittenTexts();

    // Stays ahead of the controllers: m_listActions keeps a reference to a form, and members are
    // destroyed in reverse order.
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
    WindowStates m_states;
    ListTabs m_tabs;
    WindowToolBars m_toolBars;
    StatusBarController m_statusBar;
    SpeedUpdates m_speeds;
    SizeUpdates m_sizes;
    CloseSequence m_close;
    KeyEventFilter m_keyFilter;
    QPointer<Settings> m_settingsDialog;
    bool m_glassEnabled = false;
};
