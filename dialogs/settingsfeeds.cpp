// The Feeds page of the settings dialog: the feed list, its editors and the feed schedule.

#include "dialogs/settings.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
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
#include "dialogs/settingspage.h"
#include "platform/autostart.h"
#include "platform/desktopservices.h"
#include "platform/folderchooser.h"
#include "widgets/keyeventfilter.h"
#include "widgets/myheaderview.h"
#include "widgets/myhovermenu.h"
#include "widgets/mylistwidgetitem.h"

namespace {

// The entry is found again by this name alone: the check at loading, the setting and the removal
// use the same string. With another name, an entry registered earlier would show as missing and
// would stay registered when the box is unticked.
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
    auto *action = new QAction(QIcon(icon), text, menu);
    if (!hover.isEmpty())
        action->setProperty("hover", hover);
    menu->addHoverAction(action);
    return action;
}

// A job that sets (on) or removes the entry of that name, starting the program for a check.
std::function<bool()> feedCheckEntry(const QString &name, bool on, AutostartTrigger::Type type)
{
    // The path is read now and captured by value with the arguments, so the job needs nothing from
    // the dialog when it runs.
    const QString program = QCoreApplication::applicationFilePath();
    return [name, on, type, program] {
        if (!on)
            return removeAutostart(name);
        AutostartTrigger trigger;
        trigger.type = type;
        trigger.start = TimeSource::current()->currentDateTime();
        return setAutostart(name, program, FeedCheckArgument, trigger);
    };
}

} // namespace

Settings::~Settings()
{
    // Escape, and the main window's end, delete the dialog without a close event.
    if (m_rss->hasUnsavedEdits())
        m_rss->SaveFeeds();
}

// A box that changes fires its stateChanged slot at once, inside this loop. While m_ready is false
// those slots store nothing and start no scheduler job; the hourly and daily ones still enable or
// disable their fields.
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

// Meant to run once, with m_ready still false. A second call would connect the slots again and add
// a second new-entry row.
void Settings::fillFeedsPage()
{
    checkFromStore({{m_ui.rssDownloadAutomatically, Key::FeedDownloadAutomatically, true},
                    {m_ui.rssCheckWithProgramStart, Key::FeedCheckWithProgramStart, true},
                    {m_ui.rssCheckWhenIdle, Key::FeedCheckOnSystemIdle, false},
                    {m_ui.checkHourly, Key::FeedCheckHourly, false},
                    {m_ui.checkDaily, Key::FeedCheckDaily, false}});
    m_ui.rssHoursInterval->setValue(Tools::store()->value(Key::FeedHoursInterval, 2).toDouble());
    const QTime time = Tools::store()->value(Key::FeedCheckTime).toTime();
    if (time.isValid())
        m_ui.checkTime->setTime(time);
    m_ui.checkDays->setCheckedItems(Tools::store()->value(Key::FeedCheckDays).toStringList());
    // This box mirrors the autostart entry itself and has no stored setting, so an entry removed
    // outside the program shows as unticked. The idle box above is read from the store instead.
    m_ui.rssCheckWithSystemStart->setChecked(autostartExists(BootEntry));

    auto *keyFilter = new KeyEventFilter(this);
    connect(keyFilter, &KeyEventFilter::KeyPressed, this, &Settings::rssListKeyPress);
    m_ui.rssList->installEventFilter(keyFilter);
    // The two slots are called directly because setChecked emits nothing when the state stays the
    // same: a box that was unticked and loads as false would leave its fields as the form made
    // them.
    on_checkDaily_stateChanged(m_ui.checkDaily->checkState());
    on_checkHourly_stateChanged(m_ui.checkHourly->checkState());
    if (m_host)
        connect(m_rss,
                &RssController::UpdateReady,
                this,
                [this](const QString &hashcode, const QString &folder, bool queueOnly) {
                    m_host->addDownload(hashcode, folder, queueOnly);
                });

    MyComboEdit *destination = m_ui.rssDestination;
    destination->addItems(DownloadFolders::history());
    destination->setCurrentIndex(0);
    destination->setCompleter(SettingsPage::newFolderCompleter(this));
    destination->setResetValue(DownloadFolders::defaultFolder());
    // Comes after the set-up of the destination, because filling the list selects row 0 and that
    // writes the first feed into the editors.
    fillRssList();
}

// Row n of the list is feed n of m_rss, and the new-entry row follows the last feed, at row
// feedCount(). The other methods tell a feed from the new entry by comparing the row with
// feedCount(), so this match has to hold after each change. With no feeds, the new entry is row 0.
void Settings::fillRssList()
{
    MyListWidget *list = m_ui.rssList;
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
    // Sorted or dragged rows would no longer match the feed indexes.
    list->setSortingEnabled(false);
    list->setDragDropEnabled(false);
    header->setCheckable(true);
    header->setCheckBoxOffset(QPoint(3, 0));
    {
        // Keeps onRssItemChanged and onRssSelectionChanged from running on a half-filled list. The
        // header is an object of its own, so its signals are not blocked.
        const QSignalBlocker blocker(list);
        connect(list, &QTreeWidget::itemChanged, this, &Settings::onRssItemChanged);
        connect(header,
                &MyHeaderView::checkBoxStateChanged,
                this,
                &Settings::onRssHeaderCheckStateChanged);
        connect(list, &QTreeWidget::itemSelectionChanged, this, &Settings::onRssSelectionChanged);
        for (int row = 0; row < m_rss->feedCount(); ++row)
            updateRssRow(row, m_rss->feedAt(row));
        updateRssHeader();
        auto *newEntry = new MyListWidgetItem(0);
        newEntry->setFlags(newEntry->flags() & ~Qt::ItemIsUserCheckable);
        newEntry->setData(0, NewEntryRole, true);
        newEntry->setText(1, tr("[New entry]") + QString(18, QLatin1Char(' ')));
        QFont italic = newEntry->font(1);
        italic.setItalic(true);
        newEntry->setFont(1, italic);
        newEntry->setTextAlignment(1, Qt::AlignCenter);
        newEntry->setForeground(1, QBrush(Qt::gray));
        list->addTopLevelItem(newEntry);
    }
    // Waits until the blocker is gone, so that onRssSelectionChanged runs and shows the first
    // feed, or clears the fields when there is none.
    list->selectRow(0);
}

// Inserts a row and replaces none: what stood at this place moves down by one, which keeps the new
// entry last. The item is filled before it joins the list, so its check box sets off no
// itemChanged.
void Settings::updateRssRow(int row, const Feed &feed)
{
    auto *item = new MyListWidgetItem(0);
    item->setCheckState(0, checkState(feed.active));
    item->setText(1, feed.source);
    m_ui.rssList->insertTopLevelItem(row, item);
}

// The header shows 0 for no active feed, 1 for all and 2 for some: of 3 feeds, 2 active ones give
// 2. The test for zero comes first, so an empty list gives 0 and not 1, although there active
// equals feedCount() too.
void Settings::updateRssHeader()
{
    int active = 0;
    for (int row = 0; row < m_rss->feedCount(); ++row)
        active += m_rss->feedAt(row).active ? 1 : 0;
    m_ui.rssList->headerView()->setCheckState(active == 0 ? 0
                                                          : (active == m_rss->feedCount() ? 1 : 2));
}

int Settings::selectedRssRow() const
{
    const QList<QTreeWidgetItem *> selected = m_ui.rssList->selectedItems();
    return selected.isEmpty() ? -1 : m_ui.rssList->indexOfTopLevelItem(selected.first());
}

void Settings::onRssItemChanged(QTreeWidgetItem *item, int column)
{
    const int row = m_ui.rssList->indexOfTopLevelItem(item);
    if (column != 0 || row < 0 || row >= m_rss->feedCount())
        return;
    const bool active = item->checkState(0) == Qt::Checked;
    m_rss->feedAt(row).active = active;
    // A change here fires on_rssItemGroupBox_toggled, which gives the row the check state it
    // already has. That changes nothing more, so the two slots do not call each other without end.
    if (row == selectedRssRow())
        m_ui.rssItemGroupBox->setChecked(active);
    updateRssHeader();
}

// A row whose box changes runs onRssItemChanged, which stores the flag and works out the header
// again, possibly as 2 halfway through. This loop goes on with the state it was given, so the rows
// all end up alike.
void Settings::onRssHeaderCheckStateChanged(int state)
{
    for (int row = 0; row < m_rss->feedCount(); ++row)
        m_ui.rssList->topLevelItem(row)->setCheckState(0, checkState(state > 0));
}

void Settings::onRssSelectionChanged()
{
    const int row = selectedRssRow();
    if (row < 0)
        return;
    if (row < m_rss->feedCount()) {
        const Feed &feed = m_rss->feedAt(row);
        showText(m_ui.rssSource, feed.source);
        showText(m_ui.rssDestination->lineEdit(), feed.destination);
        showText(m_ui.rssPassword, feed.password);
        showText(m_ui.rssFilter, feed.filter);
        m_ui.rssItemGroupBox->setChecked(feed.active);
        return;
    }
    // With signals on and m_ready set, clearing a field would reach editedRssRow and add a feed
    // just because the new entry was selected. The destination and the group box are left as they
    // are, and editedRssRow takes them over as the start values of the next feed.
    const QSignalBlocker source(m_ui.rssSource), password(m_ui.rssPassword), filter(m_ui.rssFilter);
    m_ui.rssSource->clear();
    m_ui.rssPassword->clear();
    m_ui.rssFilter->setText(QStringLiteral("*.*"));
}

// Gives the row an edit belongs to, or -1 when there is none or m_ready is false. An edit on the
// new entry first makes the feed: with 2 feeds the new entry is row 2, the feed's row is inserted
// at 2, the new entry moves to 3 and 2 is returned. The callers then use feedAt(row), so the feed
// has to be added at the end.
int Settings::editedRssRow()
{
    const int row = m_ready ? selectedRssRow() : -1;
    if (row < 0 || row < m_rss->feedCount())
        return row;
    Feed &feed = m_rss->addFeed(m_ui.rssSource->text(),
                                m_ui.rssDestination->currentText(),
                                m_ui.rssPassword->text(),
                                m_ui.rssFilter->text());
    // Only the group box can be unticked here, and its slot would untick the feed next.
    feed.active = m_ui.rssItemGroupBox->isChecked();
    updateRssRow(row, feed);
    updateRssHeader();
    // The selection moved down with the new entry and has to come back to the feed's row. That
    // runs onRssSelectionChanged, where showText skips fields whose text is the same, so the
    // cursor stays in place while the user types.
    m_ui.rssList->clearSelection();
    m_ui.rssList->selectRow(row);
    return row;
}

void Settings::on_rssSource_textChanged(const QString &text)
{
    const int row = editedRssRow();
    if (row < 0)
        return;
    m_rss->feedAt(row).source = text;
    m_ui.rssList->topLevelItem(row)->setText(1, text);
}

void Settings::on_rssDestination_editTextChanged(const QString &text)
{
    const int row = editedRssRow();
    if (row >= 0)
        m_rss->feedAt(row).destination = text;
}

void Settings::on_rssPassword_textChanged(const QString &text)
{
    const int row = editedRssRow();
    if (row >= 0)
        m_rss->feedAt(row).password = text;
}

void Settings::on_rssFilter_textChanged(const QString &text)
{
    const int row = editedRssRow();
    if (row >= 0)
        m_rss->feedAt(row).filter = text;
}

void Settings::on_rssItemGroupBox_toggled(bool on)
{
    const int row = editedRssRow();
    if (row < 0)
        return;
    m_rss->feedAt(row).active = on;
    m_ui.rssList->topLevelItem(row)->setCheckState(0, checkState(on));
}

void Settings::on_rssDestinationBrowse_clicked()
{
    const QString folder = FolderChooser::current()->getExistingDirectory(
            this,
            tr("Select directory for files from this feed"),
            m_ui.rssDestination->currentText());
    if (!folder.isEmpty())
        m_ui.rssDestination->setEditText(QDir::toNativeSeparators(Tools::normalizeDir(folder)));
}

void Settings::on_rssList_customContextMenuRequested(const QPoint &pos)
{
    MyListWidget *list = m_ui.rssList;
    const int row = list->rowAt(pos.y());
    // Neither the new entry nor the space outside the rows gets a menu.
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
    // This refers to the feed inside m_rss and must not be used once removeRssFeed has run.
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

void Settings::rssListKeyPress(QObject *obj, QKeyEvent *event)
{
    if (obj != m_ui.rssList || event->key() != Qt::Key_Delete)
        return;
    const int row = selectedRssRow();
    if (row >= 0 && row < m_rss->feedCount())
        removeRssFeed(row);
}

// Selecting the row that takes the place shows its fields. The header keeps its state until the
// next change of a check box.
void Settings::removeRssFeed(int row)
{
    MyListWidget *list = m_ui.rssList;
    {
        // Between the two removals the list has one row more than m_rss accounts for, and a
        // selection slot running then would show the wrong feed.
        const QSignalBlocker blocker(list);
        m_rss->removeFeed(row);
        list->removeRow(row);
    }
    // There is a row here even after the last feed is removed: with 3 feeds, removing row 2 brings
    // the new entry from 3 to 2.
    list->selectRow(row);
}

void Settings::on_rssCheckNow_clicked()
{
    QPushButton *button = m_ui.rssCheckNow;
    const QString text = button->text();
    button->setText(tr("Checking..."));
    // A second click handled during the wait would otherwise start a check inside the running one.
    button->setEnabled(false);
    // The check waits in local event loops, where a close would delete the dialog and its list.
    beginWait();
    m_rss->CheckFeeds(false);
    button->setText(text);
    button->setEnabled(true);
    endWait();
}

void Settings::on_rssDownloadAutomatically_stateChanged(int)
{
    storeChecked(Key::FeedDownloadAutomatically, m_ui.rssDownloadAutomatically);
}

void Settings::on_rssCheckWithProgramStart_stateChanged(int)
{
    storeChecked(Key::FeedCheckWithProgramStart, m_ui.rssCheckWithProgramStart);
}

void Settings::on_rssCheckWithSystemStart_stateChanged(int state)
{
    if (m_ready)
        runSchedulerJob(feedCheckEntry(BootEntry, state != 0, AutostartTrigger::AtLogon));
}

void Settings::on_rssCheckWhenIdle_stateChanged(int state)
{
    if (!m_ready)
        return;
    // Stored as well as registered, because fillFeedsPage reads this box from the store.
    Tools::store()->setValue(Key::FeedCheckOnSystemIdle, state != 0);
    runSchedulerJob(feedCheckEntry(IdleEntry, state != 0, AutostartTrigger::WhenIdle));
}

void Settings::on_checkHourly_stateChanged(int state)
{
    // Enabling stands outside the m_ready guard, which is inside storeSchedule, so the direct call
    // while the page is being filled still sets the fields.
    m_ui.rssHoursInterval->setEnabled(state != 0);
    m_ui.label_21->setEnabled(state != 0);
    storeSchedule(Key::FeedCheckHourly, state != 0);
}

void Settings::on_checkDaily_stateChanged(int state)
{
    for (QWidget *widget : {static_cast<QWidget *>(m_ui.checkDays),
                            static_cast<QWidget *>(m_ui.checkTime),
                            static_cast<QWidget *>(m_ui.label_20)})
        widget->setEnabled(state != 0);
    storeSchedule(Key::FeedCheckDaily, state != 0);
}

void Settings::on_rssHoursInterval_valueChanged(double value)
{
    storeSchedule(Key::FeedHoursInterval, value);
}

void Settings::on_checkTime_timeChanged(const QTime &time)
{
    storeSchedule(Key::FeedCheckTime, time);
}

void Settings::on_checkDays_checkedItemsChanged(const QStringList &items)
{
    storeSchedule(Key::FeedCheckDays, items);
}

void Settings::storeSchedule(const QString &key, const QVariant &value)
{
    if (!m_ready)
        return;
    Tools::store()->setValue(key, value);
    updateSystemScheduler();
}

// Reads the whole schedule from the widgets, whichever of them changed. The job captures a copy,
// so edits made after it was started do not alter it.
void Settings::updateSystemScheduler()
{
    if (!m_ready)
        return;
    FeedSchedule schedule;
    schedule.hourly = m_ui.checkHourly->isChecked();
    schedule.daily = m_ui.checkDaily->isChecked();
    schedule.hours = m_ui.rssHoursInterval->value();
    schedule.time = m_ui.checkTime->time();
    // Element n of days comes from item n of checkDays, so the two need the same order and the box
    // an item for each element.
    for (int day = 0; day < int(schedule.days.size()); ++day)
        schedule.days[day] = m_ui.checkDays->itemCheckState(day) == Qt::Checked;
    runSchedulerJob([schedule] { return scheduleFeedChecks(schedule); });
}
