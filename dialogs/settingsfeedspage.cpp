/*
 * Shows the feeds of an RssController in a list with editor fields, and keeps the settings and
 * system entries that decide when feeds are checked. Row n of the list is feed n, and one more row
 * at the end stands for a feed still to be made. Selecting a row fills the editors; an edit asks
 * editedRssRow for its row, which may add the feed, and is then written to the controller.
 * Schedule changes go to the store and then, read from the widgets, into a scheduler job. load()
 * has to run while isReady() is false, or its setters would store values and start jobs.
 */
#include "dialogs/settingsfeedspage.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLocale>
#include <QSettings>
#include <QSignalBlocker>
#include <QUrl>

#include "core/downloadfolders.h"
#include "core/rsscontroller.h"
#include "core/settingskeys.h"
#include "core/timesource.h"
#include "core/tools.h"
#include "dialogs/feedschedule.h"
#include "dialogs/settingshost.h"
#include "dialogs/schedulerjobs.h"
#include "platform/autostart.h"
#include "platform/desktopservices.h"
#include "platform/folderchooser.h"
#include "widgets/keyeventfilter.h"
#include "widgets/myheaderview.h"
#include "widgets/myhovermenu.h"
#include "widgets/mylistwidgetitem.h"
#include "ui_settings.h"

namespace {

// Loading, setting and removing all use this name to find the entry. After a change of name,
// entries registered earlier would be neither shown nor removed.
const QString BootEntry = QStringLiteral("Kavro feed check (boot)");
const QString IdleEntry = QStringLiteral("Kavro (system idle)");
// Column 0 of the new-entry row holds true under this role; feed rows hold nothing there.
constexpr int NewEntryRole = Qt::UserRole;

Qt::CheckState checkState(bool checked)
{
    return checked ? Qt::Checked : Qt::Unchecked;
}

// Leaves the text, and with it the cursor, alone when it does not change.
void showText(QLineEdit *edit, const QString &text)
{
    if (edit->text() != text)
        edit->setText(text);
}

QAction *menuAction(MyHoverMenu *menu,
                    const QString &icon,
                    const QString &text,
                    const QString &hover)
{
    // The menu owns the action, so the pointer returned here is good for comparing with the result
    // of exec while the menu exists.
    auto *action = new QAction(QIcon(icon), text, menu);
    if (!hover.isEmpty())
        action->setProperty("hover", hover);
    menu->addHoverAction(action);
    return action;
}

// A job that sets (on) or removes the entry of that name, starting the program for a check.
std::function<bool()> feedCheckEntry(const QString &name, bool on, AutostartTrigger::Type type)
{
    const QString program = QCoreApplication::applicationFilePath();
    return [name, on, type, program] {
        if (!on)
            return removeAutostart(name);
        AutostartTrigger trigger;
        trigger.type = type;
        // The start time is taken when the job runs, not when the box is ticked.
        trigger.start = TimeSource::current()->currentDateTime();
        return setAutostart(name, program, FeedCheckArgument, trigger);
    };
}

} // namespace

SettingsFeedsPage::SettingsFeedsPage(QWidget *parent)
    : SettingsPage(parent)
    , m_rss(new RssController(this))
{
}

// m_rss is a child object, which the QObject base destructor deletes after this body has run, so
// it can still save here.
SettingsFeedsPage::~SettingsFeedsPage()
{
    // Escape, and the main window's end, delete the dialog without a close event.
    if (m_rss->hasUnsavedEdits())
        m_rss->SaveFeeds();
}

void SettingsFeedsPage::saveFeeds()
{
    m_rss->SaveFeeds();
}

// A failed job ends in autostartFailed, and a successful one is not reported. The jobs made in
// this class capture copies and no widget, so what they do does not depend on later changes to the
// page.
void SettingsFeedsPage::runSchedulerJob(std::function<bool()> job)
{
    SchedulerJobs::start(std::move(job), this, [this](bool written) {
        if (!written)
            emit autostartFailed();
    });
}

// Meant to run once: a second call would connect the slots again and add a second new-entry row.
void SettingsFeedsPage::load()
{
    checkFromStore({{ui().rssDownloadAutomatically, Key::FeedDownloadAutomatically, true},
                    {ui().rssCheckWithProgramStart, Key::FeedCheckWithProgramStart, true},
                    {ui().rssCheckWhenIdle, Key::FeedCheckOnSystemIdle, false},
                    {ui().checkHourly, Key::FeedCheckHourly, false},
                    {ui().checkDaily, Key::FeedCheckDaily, false}});
    ui().rssHoursInterval->setValue(Tools::store()->value(Key::FeedHoursInterval, 2).toDouble());
    // A missing time comes back as an invalid QTime, and the edit then keeps the time it has.
    const QTime time = Tools::store()->value(Key::FeedCheckTime).toTime();
    if (time.isValid())
        ui().checkTime->setTime(time);
    ui().checkDays->setCheckedItems(Tools::store()->value(Key::FeedCheckDays).toStringList());
    // Read from the autostart entry itself, since this box has no key in the store. The idle box
    // has both, and is loaded from the store.
    ui().rssCheckWithSystemStart->setChecked(autostartExists(BootEntry));

    auto *keyFilter = new KeyEventFilter(this);
    connect(keyFilter, &KeyEventFilter::KeyPressed, this, &SettingsFeedsPage::rssListKeyPress);
    ui().rssList->installEventFilter(keyFilter);
    // setChecked emits no signal when the state does not change, so a box that stays unticked
    // would not disable its fields. These calls set them in either case, and storeSchedule returns
    // early while the page is not ready.
    on_checkDaily_stateChanged(ui().checkDaily->checkState());
    on_checkHourly_stateChanged(ui().checkHourly->checkState());
    // Without a host, what the feed checks find is not handed on as a download from here.
    if (m_host)
        connect(m_rss,
                &RssController::UpdateReady,
                this,
                [this](const QString &hashcode, const QString &folder, bool queueOnly) {
                    m_host->addDownload(hashcode, folder, queueOnly);
                });

    MyComboEdit *destination = ui().rssDestination;
    destination->addItems(DownloadFolders::history());
    destination->setCurrentIndex(0);
    destination->setCompleter(newFolderCompleter(this));
    destination->setResetValue(DownloadFolders::defaultFolder());
    fillRssList();
}

void SettingsFeedsPage::fillRssList()
{
    MyListWidget *list = ui().rssList;
    MyHeaderView *header = list->headerView();
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    header->setHighlightSections(false);
    header->setStretchLastSection(true);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->resizeSection(0, 20);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are matched to feeds by number alone, so nothing may reorder them: sorting and dragging
    // stay off.
    list->setSortingEnabled(false);
    list->setDragDropEnabled(false);
    header->setCheckable(true);
    header->setCheckBoxOffset(QPoint(3, 0));
    {
        // The rows go in without the item and selection slots running on a half-filled list. The
        // header sends its own signals and is not covered by this.
        const QSignalBlocker blocker(list);
        connect(list, &QTreeWidget::itemChanged, this, &SettingsFeedsPage::onRssItemChanged);
        connect(header,
                &MyHeaderView::checkBoxStateChanged,
                this,
                &SettingsFeedsPage::onRssHeaderCheckStateChanged);
        connect(list,
                &QTreeWidget::itemSelectionChanged,
                this,
                &SettingsFeedsPage::onRssSelectionChanged);
        for (int row = 0; row < m_rss->feedCount(); ++row)
            updateRssRow(row, m_rss->feedAt(row));
        updateRssHeader();
        auto *newEntry = new MyListWidgetItem(0);
        newEntry->setFlags(newEntry->flags() & ~Qt::ItemIsUserCheckable);
        newEntry->setData(0, NewEntryRole, true);
        QFont italic = newEntry->font(1);
        italic.setItalic(true);
        newEntry->setFont(1, italic);
        newEntry->setTextAlignment(1, Qt::AlignCenter);
        newEntry->setForeground(1, QBrush(Qt::gray));
        list->addTopLevelItem(newEntry);
        // The row must be in the list by now, because the text goes to whichever row is last. The
        // blocker inside that call puts back the state it found, so the list stays blocked until
        // this scope ends.
        writeNewEntryText();
    }
    // Outside the blocker's scope, so that the selection slot fills the editors from feed 0 or,
    // with no feeds, clears them for a new one.
    list->selectRow(0);
}

// The row is always the list's last.
void SettingsFeedsPage::writeNewEntryText()
{
    MyListWidget *list = ui().rssList;
    const QSignalBlocker blocker(list);
    list->topLevelItem(list->topLevelItemCount() - 1)
            ->setText(1, tr("[New entry]") + QString(18, QLatin1Char(' ')));
}

// The time edit keeps the way of writing a time of the language it was made in.
void SettingsFeedsPage::retranslate()
{
    // Before load() the list is empty and has no last row to write to.
    if (ui().rssList->topLevelItemCount() > 0)
        writeNewEntryText();
    // QLocale() is the default locale at the time of the call, so the new language has to be set
    // as the default before this runs.
    ui().checkTime->setLocale(QLocale());
    ui().checkTime->setDisplayFormat(QLocale().timeFormat(QLocale::ShortFormat));
}

void SettingsFeedsPage::updateRssRow(int row, const Feed &feed)
{
    auto *item = new MyListWidgetItem(0);
    item->setCheckState(0, checkState(feed.active));
    item->setText(1, feed.source);
    ui().rssList->insertTopLevelItem(row, item);
}

// Gives 0 when no feed is active, 1 when all are and 2 for a mixture: of 4 feeds, 0, 4 and 3
// active ones give 0, 1 and 2. With no feeds both tests would hold, and the first one decides for
// 0.
void SettingsFeedsPage::updateRssHeader()
{
    int active = 0;
    for (int row = 0; row < m_rss->feedCount(); ++row)
        active += m_rss->feedAt(row).active ? 1 : 0;
    ui().rssList->headerView()->setCheckState(active == 0 ? 0
                                                          : (active == m_rss->feedCount() ? 1 : 2));
}

int SettingsFeedsPage::selectedRssRow() const
{
    const QList<QTreeWidgetItem *> selected = ui().rssList->selectedItems();
    return selected.isEmpty() ? -1 : ui().rssList->indexOfTopLevelItem(selected.first());
}

void SettingsFeedsPage::onRssItemChanged(QTreeWidgetItem *item, int column)
{
    const int row = ui().rssList->indexOfTopLevelItem(item);
    // Column 1 changes whenever the source is edited, and the new entry has no feed behind it;
    // neither has an active flag to store.
    if (column != 0 || row < 0 || row >= m_rss->feedCount())
        return;
    const bool active = item->checkState(0) == Qt::Checked;
    m_rss->feedAt(row).active = active;
    if (row == selectedRssRow())
        ui().rssItemGroupBox->setChecked(active);
    updateRssHeader();
}

// Setting a row's box runs onRssItemChanged, and that is what stores the flag; this loop writes
// nothing to the feeds itself. States 1 and 2 both tick the rows, and 0 unticks them.
void SettingsFeedsPage::onRssHeaderCheckStateChanged(int state)
{
    for (int row = 0; row < m_rss->feedCount(); ++row)
        ui().rssList->topLevelItem(row)->setCheckState(0, checkState(state > 0));
}

void SettingsFeedsPage::onRssSelectionChanged()
{
    const int row = selectedRssRow();
    if (row < 0)
        return;
    if (row < m_rss->feedCount()) {
        const Feed &feed = m_rss->feedAt(row);
        // A field that changes fires its slot, which writes the same text back to this feed. That
        // works because the selection is already on the new row when this runs.
        showText(ui().rssSource, feed.source);
        showText(ui().rssDestination->lineEdit(), feed.destination);
        showText(ui().rssPassword, feed.password);
        showText(ui().rssFilter, feed.filter);
        ui().rssItemGroupBox->setChecked(feed.active);
        return;
    }
    // The slots of these three fields would call editedRssRow, which adds a feed while the new
    // entry is selected, so merely selecting it would create one. The destination and the group
    // box are not reset and pass to the next feed.
    const QSignalBlocker source(ui().rssSource), password(ui().rssPassword), filter(ui().rssFilter);
    ui().rssSource->clear();
    ui().rssPassword->clear();
    ui().rssFilter->setText(QStringLiteral("*.*"));
}

// Returns -1 when there is nothing to edit, otherwise the index of a feed that exists. With no
// feeds, typing the first letter of a source finds the new entry at row 0, adds feed 0 with that
// letter, inserts its row at 0, pushes the new entry to row 1 and returns 0. The next letter finds
// row 0 below feedCount() and adds nothing.
int SettingsFeedsPage::editedRssRow()
{
    const int row = isReady() ? selectedRssRow() : -1;
    if (row < 0 || row < m_rss->feedCount())
        return row;
    Feed &feed = m_rss->addFeed(ui().rssSource->text(),
                                ui().rssDestination->currentText(),
                                ui().rssPassword->text(),
                                ui().rssFilter->text());
    // Only the group box can be unticked here, and its slot would untick the feed next.
    feed.active = ui().rssItemGroupBox->isChecked();
    updateRssRow(row, feed);
    updateRssHeader();
    // Moves the selection from the new entry, now one row lower, to the feed. The cleared state
    // gives selectedRssRow() -1, which onRssSelectionChanged ignores.
    ui().rssList->clearSelection();
    ui().rssList->selectRow(row);
    return row;
}

void SettingsFeedsPage::on_rssSource_textChanged(const QString &text)
{
    const int row = editedRssRow();
    if (row < 0)
        return;
    m_rss->feedAt(row).source = text;
    ui().rssList->topLevelItem(row)->setText(1, text);
}

void SettingsFeedsPage::on_rssDestination_editTextChanged(const QString &text)
{
    const int row = editedRssRow();
    if (row >= 0)
        m_rss->feedAt(row).destination = text;
}

void SettingsFeedsPage::on_rssPassword_textChanged(const QString &text)
{
    const int row = editedRssRow();
    if (row >= 0)
        m_rss->feedAt(row).password = text;
}

void SettingsFeedsPage::on_rssFilter_textChanged(const QString &text)
{
    const int row = editedRssRow();
    if (row >= 0)
        m_rss->feedAt(row).filter = text;
}

void SettingsFeedsPage::on_rssItemGroupBox_toggled(bool on)
{
    const int row = editedRssRow();
    if (row < 0)
        return;
    m_rss->feedAt(row).active = on;
    // Brings the header up to date through onRssItemChanged. For a feed that was just added the
    // row already has this state, and editedRssRow has updated the header.
    ui().rssList->topLevelItem(row)->setCheckState(0, checkState(on));
}

void SettingsFeedsPage::on_rssDestinationBrowse_clicked()
{
    const QString folder = FolderChooser::current()->getExistingDirectory(
            this,
            tr("Select directory for files from this feed"),
            ui().rssDestination->currentText());
    // Setting the text fires the editTextChanged slot, which stores the folder in the feed or adds
    // a feed on the new entry. An empty result leaves the field as it was.
    if (!folder.isEmpty())
        ui().rssDestination->setEditText(QDir::toNativeSeparators(Tools::normalizeDir(folder)));
}

void SettingsFeedsPage::on_rssList_customContextMenuRequested(const QPoint &pos)
{
    MyListWidget *list = ui().rssList;
    const int row = list->rowAt(pos.y());
    if (row < 0 || row >= m_rss->feedCount())
        return;
    MyHoverMenu menu(list);
    const QAction *remove = menuAction(
            &menu, QStringLiteral(":/Kavro/menu_delete_hover"), tr("Delete"), "menu_delete");
    const QAction *browse = menuAction(
            &menu, QStringLiteral(":/Kavro/open_in_browser"), tr("Open in browser"), QString());
    const QAction *folder = menuAction(
            &menu, QStringLiteral(":/Kavro/folder"), tr("Open target directory"), "folder");
    const QAction *chosen = menu.exec(list->mapToGlobal(pos + QPoint(4, 17)));
    // The list may have changed while the menu was open.
    if (!chosen || row >= m_rss->feedCount())
        return;
    const Feed &feed = m_rss->feedAt(row);
    if (chosen == remove) {
        removeRssFeed(row);
    } else if (chosen == browse) {
        const QUrl url(feed.source);
        if (url.isValid())
            DesktopServices::current()->openUrl(url);
    } else if (chosen == folder) {
        Tools::openDirectory(feed.destination);
    }
}

void SettingsFeedsPage::rssListKeyPress(QObject *obj, QKeyEvent *event)
{
    if (obj != ui().rssList || event->key() != Qt::Key_Delete)
        return;
    const int row = selectedRssRow();
    // Delete does nothing on the new entry, which has to stay in the list.
    if (row >= 0 && row < m_rss->feedCount())
        removeRssFeed(row);
}

// Selecting the row that takes the place shows its fields. The header keeps its state until the
// next change of a check box.
void SettingsFeedsPage::removeRssFeed(int row)
{
    MyListWidget *list = ui().rssList;
    {
        // The feed goes before its row, so for a moment the numbers do not match; no item or
        // selection slot may run until both are gone.
        const QSignalBlocker blocker(list);
        m_rss->removeFeed(row);
        list->removeRow(row);
    }
    list->selectRow(row);
}

void SettingsFeedsPage::on_rssCheckNow_clicked()
{
    QPushButton *button = ui().rssCheckNow;
    const QString text = button->text();
    button->setText(tr("Checking..."));
    // The wait handles clicks, and a second one would start a check within the check.
    button->setEnabled(false);
    // The check waits in local event loops, where a close would delete the dialog and its list.
    emit waitStarted();
    m_rss->CheckFeeds(false);
    button->setText(text);
    button->setEnabled(true);
    // Closes what waitStarted opened, so no early return may come between the two.
    emit waitEnded();
}

void SettingsFeedsPage::on_rssDownloadAutomatically_stateChanged(int)
{
    storeChecked(Key::FeedDownloadAutomatically, ui().rssDownloadAutomatically);
}

void SettingsFeedsPage::on_rssCheckWithProgramStart_stateChanged(int)
{
    storeChecked(Key::FeedCheckWithProgramStart, ui().rssCheckWithProgramStart);
}

void SettingsFeedsPage::on_rssCheckWithSystemStart_stateChanged(int state)
{
    if (isReady())
        runSchedulerJob(feedCheckEntry(BootEntry, state != 0, AutostartTrigger::AtLogon));
}

void SettingsFeedsPage::on_rssCheckWhenIdle_stateChanged(int state)
{
    if (!isReady())
        return;
    Tools::store()->setValue(Key::FeedCheckOnSystemIdle, state != 0);
    runSchedulerJob(feedCheckEntry(IdleEntry, state != 0, AutostartTrigger::WhenIdle));
}

void SettingsFeedsPage::on_checkHourly_stateChanged(int state)
{
    // Done whether or not the page is ready, since load() calls this slot to set the fields; the
    // guard is in storeSchedule.
    ui().rssHoursInterval->setEnabled(state != 0);
    ui().label_21->setEnabled(state != 0);
    storeSchedule(Key::FeedCheckHourly, state != 0);
}

void SettingsFeedsPage::on_checkDaily_stateChanged(int state)
{
    for (QWidget *widget : {static_cast<QWidget *>(ui().checkDays),
                            static_cast<QWidget *>(ui().checkTime),
                            static_cast<QWidget *>(ui().label_20)})
        widget->setEnabled(state != 0);
    storeSchedule(Key::FeedCheckDaily, state != 0);
}

void SettingsFeedsPage::on_rssHoursInterval_valueChanged(double value)
{
    storeSchedule(Key::FeedHoursInterval, value);
}

void SettingsFeedsPage::on_checkTime_timeChanged(const QTime &time)
{
    storeSchedule(Key::FeedCheckTime, time);
}

void SettingsFeedsPage::on_checkDays_checkedItemsChanged(const QStringList &items)
{
    storeSchedule(Key::FeedCheckDays, items);
}

void SettingsFeedsPage::storeSchedule(const QString &key, const QVariant &value)
{
    if (!isReady())
        return;
    Tools::store()->setValue(key, value);
    updateSystemScheduler();
}

// One changed widget sends the whole schedule again, taken from the widgets and not from the
// store. The job holds its own copy, so later edits lead to a new job and leave this one as it is.
void SettingsFeedsPage::updateSystemScheduler()
{
    if (!isReady())
        return;
    FeedSchedule schedule;
    schedule.hourly = ui().checkHourly->isChecked();
    schedule.daily = ui().checkDaily->isChecked();
    schedule.hours = ui().rssHoursInterval->value();
    schedule.time = ui().checkTime->time();
    // Item n of checkDays fills element n of days, so a change to the order or number of items has
    // to be made in both.
    for (int day = 0; day < int(schedule.days.size()); ++day)
        schedule.days[day] = ui().checkDays->itemCheckState(day) == Qt::Checked;
    runSchedulerJob([schedule] { return scheduleFeedChecks(schedule); });
}
