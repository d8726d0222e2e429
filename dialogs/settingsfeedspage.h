#pragma once

#include <functional>

#include "dialogs/settingspage.h"

class QKeyEvent;
class QTreeWidgetItem;
class RssController;
class SettingsHost;
struct Feed;

// The Feeds page: the feed list, its editors and the schedule of the feed checks.
class SettingsFeedsPage : public SettingsPage
{
    Q_OBJECT

public:
    explicit SettingsFeedsPage(QWidget *parent = nullptr);
    // Saves feed edits that no close event saved.
    ~SettingsFeedsPage() override;

    // The window that takes the downloads of a feed check; null for none.
    void setHost(SettingsHost *host) { m_host = host; }
    // The feed list the page edits; saved when the dialog closes.
    RssController *rss() const { return m_rss; }
    void saveFeeds();
    // Runs job on the scheduler's thread after those started before it; a false result that
    // comes back while the page exists is reported as a failed entry.
    void runSchedulerJob(std::function<bool()> job);
    void retranslate() override;

protected:
    void load() override;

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
    void fillRssList();
    void writeNewEntryText();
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

    SettingsHost *m_host = nullptr;
    RssController *m_rss = nullptr;
};
