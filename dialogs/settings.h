#pragma once

#include <functional>
#include <tuple>

#include <QDialog>
#include <QList>
#include <QStringList>
#include <QUrl>

#include "ui_settings.h"

class QAbstractButton;
class QStyle;
class SettingsHost;
class SettingsPage;
class QKeyEvent;
class QTreeWidgetItem;
class RssController;
struct Feed;

// The program's one settings window. Its pages write every change to the settings store at
// once and tell the main window through the signals below when it has to follow. Built
// headless, it has no form and serves only slots invoked by name.
class Settings : public QDialog
{
    Q_OBJECT

public:
    // Which part of the main window's look changed; travels with updateAppearance.
    enum SkinElement {
        ListItems,
        StatusBar,
        MainWindowTransparency,
        BigMenu,
        SmallMenu,
        SmallMenuDraggable,
        Tabs,
        ChartHeight,
        DownloadChartNearTabs,
        UploadChartNearTabs
    };
    Q_ENUM(SkinElement)

    Settings(QWidget *parent, bool headless);

    bool isReady() const { return m_ready; }
    const Ui::SettingsClass &form() const { return m_ui; }

    // Applies the form's texts anew in the language just loaded, writing nothing.
    void retranslate();
    // The page list takes the window's background, the pages the base colour.
    void applyDialogPalette();

    // Around a slot's wait in a local event loop: a close or Escape meanwhile would delete the
    // dialog under that slot, so it is held back and carried out when the last wait ends.
    void beginWait();
    void endWait();

public slots:
    void reject() override;

signals:
    void showDlGraph();
    void hideDlGraph();
    void showUlGraph();
    void hideUlGraph();
    void updateMainStatusBar();
    void updateAppearance(Settings::SkinElement el, int param = 0);

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_listWidget_itemSelectionChanged();

    // Registers the program for "kavro:" links (non-zero) or removes it (0).
    void on_browserintegration_stateChanged(int state);

private:
    void setUpPageList();
    QList<SettingsPage *> pages() const;
    void setUpPages();
    void retranslatePages();
    // Holds the writes of the dialog and of every page back (false) or lets them through.
    void setReady(bool ready);
    void storeChecked(const QString &key, const QAbstractButton *box);
    // Check boxes that show a key of the store, each with the default this dialog reads.
    static void checkFromStore(const QList<std::tuple<QCheckBox *, QString, bool>> &boxes);

    Ui::SettingsClass m_ui;
    // The main window when it is the parent; null for a parent that is not one.
    SettingsHost *m_host = nullptr;
    bool m_ready = false;
    int m_waits = 0;
    bool m_closeHeldBack = false;

    // Autostart and the scheduler's jobs.
public:
    // Runs job on the scheduler's thread after those started before it; a false result that
    // comes back while the dialog exists is reported as a failed entry.
    void runSchedulerJob(std::function<bool()> job);

private:
    // A failed entry is logged each time and shown to the user once per dialog.
    void reportAutostartFailure();

    bool m_autostartFailureShown = false;

    // The Feeds page, in dialogs/settingsfeeds.cpp.
public:
    // Saves feed edits that no close event saved.
    ~Settings() override;
    // The feed list the page edits; saved when the dialog closes.
    RssController *rss() const { return m_rss; }

private slots:
    void rssListKeyPress(QObject *obj, QKeyEvent *event);
    void on_rssList_customContextMenuRequested(const QPoint &pos);
    void on_rssCheckNow_clicked();
    void on_rssDestinationBrowse_clicked();
    void on_rssSource_textChanged(const QString &text);
    void on_rssFilter_textChanged(const QString &text);
    void on_rssPassword_textChanged(const QString &text);
    void on_rssDestination_editTextChanged(const QString &text);
    void on_rssItemGroupBox_toggled(bool on);
    void on_rssDownloadAutomatically_stateChanged(int state);
    void on_rssCheckWithProgramStart_stateChanged(int state);
    void on_rssCheckWithSystemStart_stateChanged(int state);
    void on_rssCheckWhenIdle_stateChanged(int state);
    void on_checkHourly_stateChanged(int state);
    void on_checkDaily_stateChanged(int state);
    void on_rssHoursInterval_valueChanged(double value);
    void on_checkTime_timeChanged(const QTime &time);
    void on_checkDays_checkedItemsChanged(const QStringList &items);
    // Hands the page's schedule, read here on the GUI thread, to the scheduler's job.
    void updateSystemScheduler();

private:
    void fillFeedsPage();
    void fillRssList();
    void updateRssRow(int row, const Feed &feed);
    void updateRssHeader();
    void onRssItemChanged(QTreeWidgetItem *item, int column);
    void onRssHeaderCheckStateChanged(int state);
    void onRssSelectionChanged();
    int selectedRssRow() const;
    // The row of the selected feed for an edit, creating the feed first on the new-entry row,
    // which keeps the focus where the user types; -1 for none.
    int editedRssRow();
    void removeRssFeed(int row);
    void storeSchedule(const QString &key, const QVariant &value);

    RssController *m_rss = nullptr;
};
