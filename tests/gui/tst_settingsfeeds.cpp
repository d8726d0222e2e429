/*
 * Drives the feed settings through their real widgets and checks what comes out in the widgets, in
 * the RssController behind the page, and in the settings store or the systemd and autostart
 * entries. Small helpers select rows, type, click and read the list back, so that the tests can
 * speak in rows and stored keys. Some tests set up the page alone through FeedsPage; those about
 * languages, closing and saving open the whole Settings dialog. The store and the two recorders
 * are shared by the tests, so cleanup() waits for background jobs and then empties them. A test
 * that needs stored values writes them before it builds the page or dialog.
 */
#include <functional>

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTime>
#include <QtTest>

#include "core/rsscontroller.h"
#include "core/tools.h"
#include "dialogs/schedulerjobs.h"
#include "dialogs/settings.h"
#include "dialogs/settingsfeedspage.h"
#include "platform/autostart.h"
#include "platform/systemdunits.h"
#include "platform/xdgautostart.h"
#include "popupchoice.h"
#include "recordingcommandrunner.h"
#include "recordingdesktopservices.h"
#include "recordingfolderchooser.h"
#include "settingshoststandin.h"
#include "settingspagefixture.h"
#include "silentport.h"
#include "widgets/checkcombobox.h"
#include "widgets/myheaderview.h"

namespace {

QSettings *store()
{
    return Tools::instance()->settings();
}

// A file that cannot be opened gives an empty list, so a missing file looks to the callers like
// one without the wanted line. A final newline leaves an empty last element, which their filter()
// and contains() pass over.
QStringList lines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

// The schedule texts of a timer in file order, without their key. A timer whose file is missing
// gives an empty list, which the schedule test takes as the sign that the timer is gone.
QStringList calendarOf(const QString &id)
{
    return lines(SystemdUnits::folder() + "/" + SystemdUnits::timerName(id))
            .filter(QRegularExpression("^OnCalendar="))
            .replaceInStrings("OnCalendar=", "");
}

// Selects the new-entry row and types the source there, as a user adds a feed.
void typeNewFeed(const Ui::SettingsClass &form, const QString &source)
{
    // The old selection goes first, so that the keys below cannot end up in the feed selected
    // before.
    form.rssList->clearSelection();
    // The new-entry row stays last: with two feeds there are three rows and it is row 2.
    form.rssList->selectRow(form.rssList->topLevelItemCount() - 1);
    QTest::keyClicks(form.rssSource, source);
}

// Shows the form and adds the feeds through the new-entry row; false when it never showed.
bool showWithFeeds(SettingsPageFixture &pages, const QStringList &sources)
{
    pages.host().show();
    if (!QTest::qWaitForWindowExposed(&pages.host()))
        return false;
    // The feed added last stays selected; callers rely on this when they type a password or look
    // at "Active" next.
    for (const QString &source : sources)
        typeNewFeed(pages.form(), source);
    return true;
}

// The form with the Feeds page set up, as the dialog's opening leaves it.
struct FeedsPage : SettingsPageFixture
{
    explicit FeedsPage(SettingsHost *host = nullptr)
    {
        // The host is set before setUp(), so the page already has it while it fills. Null serves
        // the tests in which no found file has to be passed on.
        form().page_6->setHost(host);
        setUp(form().page_6);
    }
};

// Column 1 holds the source. The new-entry row is included as the last text.
QStringList rowTexts(const Ui::SettingsClass &form)
{
    QStringList texts;
    for (int row = 0; row < form.rssList->topLevelItemCount(); ++row)
        texts << form.rssList->topLevelItem(row)->text(1);
    return texts;
}

// Reads the raw role instead of checkState(), which would report a row without a check box as
// Unchecked. Here such a row gives an invalid QVariant and can be told apart.
QList<QVariant> rowChecks(const Ui::SettingsClass &form)
{
    QList<QVariant> checks;
    for (int row = 0; row < form.rssList->topLevelItemCount(); ++row)
        checks << form.rssList->topLevelItem(row)->data(0, Qt::CheckStateRole);
    return checks;
}

// The index of the first selected row, or -1 when nothing is selected.
int selectedRow(const Ui::SettingsClass &form)
{
    const QList<QTreeWidgetItem *> selected = form.rssList->selectedItems();
    return selected.isEmpty() ? -1 : form.rssList->indexOfTopLevelItem(selected.first());
}

// The header paints its own box, so there is no child widget to click: the press goes to the
// viewport, 10 pixels into the first section and at half height.
void clickHeaderCheckBox(const Ui::SettingsClass &form)
{
    MyHeaderView *header = form.rssList->headerView();
    QTest::mouseClick(header->viewport(),
                      Qt::LeftButton,
                      Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(0) + 10, header->height() / 2));
}

// The point is in viewport coordinates, the ones in which an item view reports
// customContextMenuRequested().
QPoint rowPosition(const Ui::SettingsClass &form, int row)
{
    return form.rssList->visualItemRect(form.rssList->topLevelItem(row)).center();
}

// Feeds are numbered from 1 without gaps, and reading stops at the first missing number: with
// Feed-1, Feed-2 and Feed-4 stored, two sources come back. A wrong renumbering therefore shows up
// as a shorter list.
QStringList storedSources()
{
    QStringList sources;
    for (int n = 1; store()->contains(QString("Feed-%1/Source").arg(n)); ++n)
        sources << store()->value(QString("Feed-%1/Source").arg(n)).toString();
    return sources;
}

// The eighteen trailing spaces belong to the row's text, so a comparison with rowTexts() fails
// without them.
const QString NewEntryText = QStringLiteral("[New entry]") + QString(18, QLatin1Char(' '));

} // namespace

// The Feeds page: the feed list with its new-entry row, the editors that create and change
// feeds, the schedule handed to the scheduler's job, and the week-day box.
class TestSettingsFeeds : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs the slots in the order declared here. cleanup() follows each test and each data
    // row, and a slot ending in _data supplies the rows for the test it is named after.
    void initTestCase();
    void cleanup();
    void checkComboBoxKeepsItsPopUpOpen();
    void emptyListShowsTheNewEntryRow();
    void newEntryRowCreatesAFeed_data();
    void newEntryRowCreatesAFeed();
    void headerBoxTicksEveryFeedRow();
    void deletingTheLastFeedSelectsTheNewEntryRow();
    void contextMenuActsOnTheFeedRow_data();
    void contextMenuActsOnTheFeedRow();
    void foundFilesReachTheHost();
    void scheduleBoxesHandTheJobThePage();
    void bootAndIdleBoxesKeepTheirOwnEntries();
    void tickedDaysSurviveRetranslation();
    void openPageFollowsTheLanguage();
    void closeDuringACheckWaitsForIt();
    void everyEndOfTheDialogSavesTheEdits_data();
    void everyEndOfTheDialogSavesTheEdits();

private:
    // Both live as long as the test object and collect what the application opens or runs;
    // cleanup() empties them so that one test does not see the records of another.
    RecordingDesktopServices m_desktop;
    RecordingCommandRunner m_runner;
};

void TestSettingsFeeds::initTestCase()
{
    Tools::instance()->installTranslators();
}

void TestSettingsFeeds::cleanup()
{
    // The order matters: a job still running could add its commands to m_runner after it was
    // cleared, or work with a store that is already empty.
    SchedulerJobs::waitForDone();
    QCoreApplication::processEvents();
    // Two tests switch to Polish, while others compare English texts.
    Tools::instance()->loadTranslations(QLocale::English, QString());
    // Tests count on missing keys too, for example on the hourly check being off when nothing is
    // stored.
    store()->clear();
    m_runner.clear();
    m_desktop.urls.clear();
}

// Clicks go to the pop-up's viewport at the place of an item, the way a user ticks days, and the
// box must collect them without closing.
void TestSettingsFeeds::checkComboBoxKeepsItsPopUpOpen()
{
    CheckComboBox box;
    box.addItems({"Monday", "Tuesday", "Wednesday"});
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QSignalSpy changed(&box, &CheckComboBox::checkedItemsChanged);
    box.showPopup();
    QAbstractItemView *view = box.view();
    QTRY_VERIFY(view->isVisible());
    const auto click = [view](int row) {
        QTest::mouseClick(view->viewport(),
                          Qt::LeftButton,
                          Qt::NoModifier,
                          view->visualRect(view->model()->index(row, 0)).center());
    };
    // Wednesday is clicked before Monday, yet the results below list Monday first: the order is
    // that of the rows, not of the clicks.
    click(2);
    click(0);
    QVERIFY2(view->isVisible(), "a click on an item leaves the pop-up open");
    QCOMPARE(box.checkedItems(), (QStringList{"Monday", "Wednesday"}));
    QCOMPARE(box.displayText(), QString("Monday, Wednesday"));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.last().first().toStringList(), (QStringList{"Monday", "Wednesday"}));
    click(2);
    QCOMPARE(box.checkedItems(), QStringList{"Monday"});
    // The release of the press that opened the pop-up toggles nothing.
    QTest::mouseRelease(view->viewport(),
                        Qt::LeftButton,
                        Qt::NoModifier,
                        view->visualRect(view->model()->index(1, 0)).center());
    QCOMPARE(box.checkedItems(), QStringList{"Monday"});
    box.hidePopup();

    changed.clear();
    // "Sunday" is not among the items and is dropped. Three rows change, Monday off and the other
    // two on, but the call as a whole gives one signal.
    box.setCheckedItems({"Tuesday", "Sunday", "Wednesday"});
    QCOMPARE(box.checkedItems(), (QStringList{"Tuesday", "Wednesday"}));
    QCOMPARE(changed.count(), 1);
    // The same days in another order are no change, so the count stays at 1.
    box.setCheckedItems({"Wednesday", "Tuesday"});
    QCOMPARE(changed.count(), 1);
    QCOMPARE(box.displayText(), QString("Tuesday, Wednesday"));
}

void TestSettingsFeeds::emptyListShowsTheNewEntryRow()
{
    FeedsPage pages;
    const Ui::SettingsClass &form = pages.form();
    QCOMPARE(rowTexts(form), QStringList{NewEntryText});
    QTreeWidgetItem *newEntry = form.rssList->topLevelItem(0);
    // This role marks the new-entry row, and the missing check state below keeps it out of the
    // ticking of feeds.
    QCOMPARE(newEntry->data(0, Qt::UserRole), QVariant(true));
    QVERIFY(!newEntry->data(0, Qt::CheckStateRole).isValid());
    QCOMPARE(newEntry->foreground(1).color(), QColor(Qt::gray));
    QVERIFY(newEntry->font(1).italic());
    QCOMPARE(selectedRow(form), 0);
    QVERIFY(form.rssSource->text().isEmpty());
    QVERIFY(form.rssPassword->text().isEmpty());
    QCOMPARE(form.rssFilter->text(), QString("*.*"));
    // The header's state is 0 with no feed ticked, 1 with all ticked and 2 with some; a list
    // without feeds counts as 0.
    QCOMPARE(form.rssList->headerView()->checkState(), 0);
    QCOMPARE(form.page_6->rss()->feedCount(), 0);
}

using Edit = std::function<void(const Ui::SettingsClass &)>;
// Lets a function travel in a test-data column, so that a data row can bring its own edit.
Q_DECLARE_METATYPE(Edit)

void TestSettingsFeeds::newEntryRowCreatesAFeed_data()
{
    // Each row holds one edit that must create a feed by itself, then the feed expected from it.
    // "focus" is the object name of the field typed in, or empty when the edit needs no keyboard.
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QString>("focus");
    QTest::newRow("a character of the source")
            << Edit([](const Ui::SettingsClass &f) { QTest::keyClick(f.rssSource, Qt::Key_H); })
            << "h"
            << "/srv/last/"
            << "*.*" << true << "rssSource";
    QTest::newRow("a character of the filter") << Edit([](const Ui::SettingsClass &f) {
        // With the cursor after the first character, typing "a" turns "*.*" into "*a.*". The
        // expected filter thus shows that the key landed in the text shown and did not replace it.
        f.rssFilter->setCursorPosition(1);
        QTest::keyClick(f.rssFilter, Qt::Key_A);
    }) << ""
                                               << "/srv/last/"
                                               << "*a.*" << true << "rssFilter";
    QTest::newRow("Active ticked off")
            << Edit([](const Ui::SettingsClass &f) { f.rssItemGroupBox->setChecked(false); }) << ""
            << "/srv/last/"
            << "*.*" << false << "";
    QTest::newRow("destination chosen") << Edit([](const Ui::SettingsClass &f) {
        // The chooser has to exist, with its answer ready, before the click that asks for a
        // folder. The answer has no trailing slash, while the feed's destination below has one.
        RecordingFolderChooser chooser;
        chooser.answers << "/srv/feeds";
        f.rssDestinationBrowse->click();
        QCOMPARE(chooser.captions, QStringList{"Select directory for files from this feed"});
        QCOMPARE(chooser.folders, QStringList{"/srv/last/"});
    }) << ""
                                        << "/srv/feeds/"
                                        << "*.*" << true << "";
}

// The new feed takes the texts shown, gets its row above the new-entry row, is selected, and
// the field typed in keeps the focus, so that typing goes on into the feed.
void TestSettingsFeeds::newEntryRowCreatesAFeed()
{
    QFETCH(Edit, edit);
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(QString, filter);
    QFETCH(bool, active);
    QFETCH(QString, focus);
    // The first entry of the history becomes the destination of a new feed and the folder where
    // browsing starts; the second is there to show that it is not taken.
    store()->setValue("Main/DownloadDirHistory", QStringList{"/srv/last/", "/srv/older/"});
    FeedsPage pages;
    const Ui::SettingsClass &form = pages.form();
    QDialog &dialog = pages.host();
    dialog.show();
    // Being exposed is not enough here: a widget gets the keyboard focus only in an active window.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    if (!focus.isEmpty()) {
        dialog.findChild<QWidget *>(focus)->setFocus();
        QTRY_VERIFY(dialog.findChild<QWidget *>(focus)->hasFocus());
    }
    edit(form);

    RssController *rss = form.page_6->rss();
    QCOMPARE(rss->feedCount(), 1);
    const Feed &feed = rss->feedAt(0);
    QCOMPARE(feed.source, source);
    QCOMPARE(feed.destination, destination);
    QCOMPARE(feed.password, QString());
    QCOMPARE(feed.filter, filter);
    QCOMPARE(feed.active, active);
    QCOMPARE(rowTexts(form), (QStringList{source, NewEntryText}));
    QCOMPARE(rowChecks(form).first(), QVariant(active ? Qt::Checked : Qt::Unchecked));
    QCOMPARE(selectedRow(form), 0);
    QCOMPARE(form.rssItemGroupBox->isChecked(), active);
    if (!focus.isEmpty())
        QCOMPARE(QApplication::focusWidget(), dialog.findChild<QWidget *>(focus));

    // Unticking "Active" disables the source field, so nothing more can be typed into that feed.
    if (!active)
        return;
    // Still one feed: "h" grows to "http", and a feed created with an empty source gets "ttp".
    QTest::keyClicks(form.rssSource, "ttp");
    QCOMPARE(rss->feedCount(), 1);
    QCOMPARE(rss->feedAt(0).source, source + "ttp");
    QCOMPARE(form.rssList->topLevelItem(0)->text(1), source + "ttp");
}

// A partial header unticks on a click; the new-entry row never gets a check box; a row's box
// and "Active" follow each other.
void TestSettingsFeeds::headerBoxTicksEveryFeedRow()
{
    FeedsPage pages;
    const Ui::SettingsClass &form = pages.form();
    QVERIFY(showWithFeeds(pages, {"http://a", "http://b"}));
    MyHeaderView *header = form.rssList->headerView();
    // New feeds start ticked, so the header shows all ticked.
    QCOMPARE(header->checkState(), 1);

    // Row 1 is the feed added last and so the selected one, which is why "Active" has to follow
    // its box.
    form.rssList->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    QVERIFY2(!form.rssItemGroupBox->isChecked(), "the selected row's box unticks Active");
    QCOMPARE(header->checkState(), 2);
    // From the partial state the first click unticks both feeds, and the second click further down
    // ticks them again.
    clickHeaderCheckBox(form);
    QCOMPARE(rowChecks(form), (QList<QVariant>{Qt::Unchecked, Qt::Unchecked, QVariant()}));
    QVERIFY(!form.page_6->rss()->feedAt(0).active);
    QCOMPARE(header->checkState(), 0);
    clickHeaderCheckBox(form);
    QCOMPARE(rowChecks(form), (QList<QVariant>{Qt::Checked, Qt::Checked, QVariant()}));
    QVERIFY(form.page_6->rss()->feedAt(0).active && form.page_6->rss()->feedAt(1).active);
    QVERIFY(form.rssItemGroupBox->isChecked());
    QCOMPARE(header->checkState(), 1);

    // The other direction: "Active" changes the box of the selected row 1, and with row 0 still
    // ticked the header becomes partial.
    form.rssItemGroupBox->setChecked(false);
    QCOMPARE(rowChecks(form).at(1), QVariant(Qt::Unchecked));
    QVERIFY(!form.rssSource->isEnabled());
    QCOMPARE(header->checkState(), 2);
}

// Delete acts on the list only; the fields show the row selected after the deletion.
void TestSettingsFeeds::deletingTheLastFeedSelectsTheNewEntryRow()
{
    FeedsPage pages;
    const Ui::SettingsClass &form = pages.form();
    QVERIFY(showWithFeeds(pages, {"http://a", "http://b"}));
    // Gives the selected feed a password, so that the empty field after the deletion proves that
    // the fields were filled anew.
    QTest::keyClicks(form.rssPassword, "secret");
    // With the key sent to another widget of the dialog, both feeds must stay.
    QTest::keyClick(form.language, Qt::Key_Delete);
    QCOMPARE(form.page_6->rss()->feedCount(), 2);

    QTest::keyClick(form.rssList, Qt::Key_Delete);
    QCOMPARE(rowTexts(form), (QStringList{"http://a", NewEntryText}));
    QCOMPARE(selectedRow(form), 1);
    QCOMPARE(form.rssFilter->text(), QString("*.*"));
    QVERIFY(form.rssSource->text().isEmpty());
    QVERIFY(form.rssPassword->text().isEmpty());
    QCOMPARE(form.page_6->rss()->feedCount(), 1);
    QCOMPARE(form.page_6->rss()->feedAt(0).source, QString("http://a"));

    // Now the new-entry row is selected, and it cannot be deleted: one feed and two rows remain.
    QTest::keyClick(form.rssList, Qt::Key_Delete);
    QCOMPARE(form.page_6->rss()->feedCount(), 1);
    QCOMPARE(form.rssList->topLevelItemCount(), 2);
}

void TestSettingsFeeds::contextMenuActsOnTheFeedRow_data()
{
    // "rows" is the list after the choice and "opened" what was passed to the desktop. Deleting
    // opens nothing, and opening leaves the list as it was.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QList<QUrl>>("opened");
    QTest::newRow("Delete") << "Delete" << QStringList{"http://b", NewEntryText} << QList<QUrl>();
    QTest::newRow("Open in browser")
            << "Open in browser" << QStringList{"http://a/feed", "http://b", NewEntryText}
            << QList<QUrl>{QUrl("http://a/feed")};
    QTest::newRow("Open target directory")
            << "Open target directory" << QStringList{"http://a/feed", "http://b", NewEntryText}
            << QList<QUrl>{QUrl::fromLocalFile("/srv/a/")};
}

// The new-entry row and empty space show no menu.
void TestSettingsFeeds::contextMenuActsOnTheFeedRow()
{
    QFETCH(QString, entry);
    QFETCH(QStringList, rows);
    QFETCH(QList<QUrl>, opened);
    // The feeds typed below take this folder as their destination, which "Open target directory"
    // then opens.
    store()->setValue("Main/DownloadDirHistory", QStringList{"/srv/a/"});
    FeedsPage pages;
    const Ui::SettingsClass &form = pages.form();
    QVERIFY(showWithFeeds(pages, {"http://a/feed", "http://b"}));
    // With two feeds, row 2 is the new-entry row; the second point lies near the lower edge of the
    // list, below the rows.
    for (const QPoint &pos : {rowPosition(form, 2), QPoint(5, form.rssList->height() - 5)}) {
        bool menuShown = false;
        // Queued before the signal, because an open menu could hold up the code after it. The
        // timer then fires while the menu is up, notes it and closes it.
        QTimer::singleShot(0, [&] {
            if (QMenu *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                menuShown = true;
                menu->close();
            }
        });
        emit form.rssList->customContextMenuRequested(pos);
        // With no menu, the timer fires here, while the variable it refers to still exists.
        QCoreApplication::processEvents();
        QVERIFY(!menuShown);
    }

    // The choice is prepared in advance for the same reason. Row 0 is not the selected row, so the
    // entry has to act on the feed under the pointer.
    PopupChoice::chooseFromNextMenu(entry);
    emit form.rssList->customContextMenuRequested(rowPosition(form, 0));
    QCOMPARE(rowTexts(form), rows);
    QCOMPARE(m_desktop.urls, opened);
}

// Files chosen after a check from the page go to the main window's queue.
void TestSettingsFeeds::foundFilesReachTheHost()
{
    // Declared before the page, so that it is destroyed after the page that points to it.
    SettingsHostStandIn host;
    FeedsPage pages(&host);
    // The signal is emitted by hand in place of a check, which keeps the network out of the test.
    emit pages.form().page_6->rss()->UpdateReady("<-hkey->", "/srv/in/", true);
    QCOMPARE(host.downloads.size(), 1);
    QCOMPARE(host.downloads.first().hashcode, QString("<-hkey->"));
    QCOMPARE(host.downloads.first().folder, QString("/srv/in/"));
    QVERIFY(host.downloads.first().queueOnly);
}

// The boxes enable their fields also while the page fills; every change writes its key and
// hands the job what the page shows at that moment.
void TestSettingsFeeds::scheduleBoxesHandTheJobThePage()
{
    store()->setValue("Feed/CheckDaily", true);
    store()->setValue("Feed/HoursInterval", 8);
    store()->setValue("Feed/CheckTime", QTime(10, 30));
    // Stored out of order on purpose: the box gives the days back in the order of the week.
    store()->setValue("Feed/CheckDays", QStringList{"Friday", "Monday"});
    FeedsPage pages;
    const Ui::SettingsClass &form = pages.form();
    // Without the wait, a job started by opening the page could record its commands only after the
    // check below.
    SchedulerJobs::waitForDone();
    QVERIFY2(m_runner.calls().isEmpty(), "opening schedules nothing");
    QVERIFY(!form.rssHoursInterval->isEnabled() && !form.label_21->isEnabled());
    QVERIFY(form.checkDays->isEnabled() && form.checkTime->isEnabled());
    QCOMPARE(form.rssHoursInterval->value(), 8.0);
    QCOMPARE(form.checkTime->time(), QTime(10, 30));
    QCOMPARE(form.checkDays->checkedItems(), (QStringList{"Monday", "Friday"}));

    // Row 2 is Wednesday, which goes into the stored list between the two days already there.
    form.checkDays->setItemCheckState(2, Qt::Checked);
    QCOMPARE(store()->value("Feed/CheckDays").toStringList(),
             (QStringList{"Monday", "Wednesday", "Friday"}));
    form.checkHourly->setChecked(true);
    QVERIFY(form.rssHoursInterval->isEnabled() && form.label_21->isEnabled());
    QCOMPARE(store()->value("Feed/CheckHourly"), QVariant(true));
    form.rssHoursInterval->setValue(12);
    QCOMPARE(store()->value("Feed/HoursInterval"), QVariant(12.0));
    // The timer is written by a background job, so its file can be read only after the wait.
    SchedulerJobs::waitForDone();
    // A check every 12 hours from 10:30 falls at 10:30 and 22:30, and the next one is the
    // following day's 10:30. Hence two lines, both limited to the three ticked days.
    QCOMPARE(calendarOf("kavro-feed-check-weekly"),
             (QStringList{"Mon,Wed,Fri *-*-* 10:30:00", "Mon,Wed,Fri *-*-* 22:30:00"}));

    // Without the days the weekly timer must go, and the plain one takes over with the same two
    // times a day. A leftover weekly timer would check twice.
    form.checkDaily->setChecked(false);
    QVERIFY(!form.checkDays->isEnabled() && !form.checkTime->isEnabled()
            && !form.label_20->isEnabled());
    QCOMPARE(store()->value("Feed/CheckDaily"), QVariant(false));
    SchedulerJobs::waitForDone();
    QVERIFY(calendarOf("kavro-feed-check-weekly").isEmpty());
    QCOMPARE(calendarOf("kavro-feed-check").size(), 2);
    // The field is disabled now, but a time set from code is still stored.
    form.checkTime->setTime(QTime(7, 0));
    QCOMPARE(store()->value("Feed/CheckTime"), QVariant(QTime(7, 0)));
    // With both boxes off no schedule is left, so the unit itself has to disappear.
    form.checkHourly->setChecked(false);
    SchedulerJobs::waitForDone();
    QVERIFY(!SystemdUnits::exist("kavro-feed-check"));
}

// Each box keeps its own entry only; the idle box also keeps its key.
void TestSettingsFeeds::bootAndIdleBoxesKeepTheirOwnEntries()
{
    // Two entries exist before the page opens: the program's own, which the feed boxes must leave
    // alone, and the one of the boot box.
    QVERIFY(setAutostart("Kavro", "/opt/Kavro", QString(), AutostartTrigger()));
    QVERIFY(setAutostart(
            "Kavro feed check (boot)", "/opt/Kavro", "check-feed", AutostartTrigger()));
    FeedsPage pages;
    const Ui::SettingsClass &form = pages.form();
    // The store is empty at this point, so the tick can only come from the entry found.
    QVERIFY(form.rssCheckWithSystemStart->isChecked());
    QVERIFY(!form.rssCheckWhenIdle->isChecked());

    form.rssCheckWithSystemStart->setChecked(false);
    SchedulerJobs::waitForDone();
    QVERIFY(!autostartExists("Kavro feed check (boot)"));
    QVERIFY(autostartExists("Kavro"));
    form.rssCheckWithSystemStart->setChecked(true);
    SchedulerJobs::waitForDone();
    // The new entry starts the program now running, not the "/opt/Kavro" of the old one. The whole
    // line has to match, quotes included.
    QVERIFY(lines(XdgAutostart::filePath("kavro-feed-check-boot"))
                    .contains(QString("Exec=\"%1\" check-feed")
                                      .arg(QCoreApplication::applicationFilePath())));

    form.rssCheckWhenIdle->setChecked(true);
    QCOMPARE(store()->value("Feed/CheckOnSystemIdle"), QVariant(true));
    SchedulerJobs::waitForDone();
    QVERIFY(SystemdUnits::exist("kavro-system-idle"));
    QVERIFY(m_runner.calls().contains(
            QStringList{"systemctl", "--user", "enable", "--now", "kavro-system-idle.timer"}));
    form.rssCheckWhenIdle->setChecked(false);
    QCOMPARE(store()->value("Feed/CheckOnSystemIdle"), QVariant(false));
    SchedulerJobs::waitForDone();
    QVERIFY(!SystemdUnits::exist("kavro-system-idle"));
    QVERIFY(autostartExists("Kavro feed check (boot)"));
    // Autostart entries live outside the store, so cleanup() does not remove them.
    removeAutostart("Kavro");
    removeAutostart("Kavro feed check (boot)");
}

// The days stay ticked in the new language; the store keeps the names it had.
void TestSettingsFeeds::tickedDaysSurviveRetranslation()
{
    store()->setValue("Feed/CheckDays", QStringList{"Monday", "Wednesday"});
    Settings dialog(nullptr, false);
    const Ui::SettingsClass &form = dialog.form();
    // Loading changes the language, and retranslate() below brings it to the texts of the open
    // dialog.
    Tools::instance()->loadTranslations(QLocale::Polish, QString());
    dialog.retranslate();
    QCOMPARE(form.checkDays->itemText(0), QString("Poniedziałek"));
    // The ticks belong to the rows, not to the names: rows 0 and 2 stay ticked under their Polish
    // names.
    QCOMPARE(form.checkDays->checkedItems(), (QStringList{"Poniedziałek", "Środa"}));
    QCOMPARE(form.checkDays->displayText(), QString("Poniedziałek, Środa"));
    // Renaming the days must not count as an edit, or the Polish names would be stored and a job
    // started. Neither may happen.
    QCOMPARE(store()->value("Feed/CheckDays").toStringList(), (QStringList{"Monday", "Wednesday"}));
    SchedulerJobs::waitForDone();
    QVERIFY(m_runner.calls().isEmpty());
}

// Chosen on the General page, a language reaches the new-entry row and the check's time of the
// open dialog at once.
void TestSettingsFeeds::openPageFollowsTheLanguage()
{
    Settings dialog(nullptr, false);
    const Ui::SettingsClass &form = dialog.form();
    typeNewFeed(form, "http://feeds.invalid/a");
    // Index 1 is Polish, as the texts below show.
    form.language->setCurrentIndex(1);
    // The one feed typed is row 0, so the new-entry row is row 1. Its text is translated while the
    // feed's source stays as typed.
    QTreeWidgetItem *newEntry = form.rssList->topLevelItem(1);
    QCOMPARE(newEntry->text(1).trimmed(), QString("[Nowy wpis]"));
    QCOMPARE(form.rssList->topLevelItem(0)->text(1), QString("http://feeds.invalid/a"));
    QCOMPARE(form.checkTime->text(), QString("00:00"));
}

// The check waits in a local event loop, where a close would delete the dialog and its list.
void TestSettingsFeeds::closeDuringACheckWaitsForIt()
{
    SilentPort silent("127.0.0.1");
    QVERIFY(silent.port());
    // The timeout ends the check, as no answer comes from the port. It must stay well above the 50
    // ms after which the close is tried, or the check would be over by then.
    RssController::setFetchTimeout(300);
    // The pointer turns null when the dialog is deleted, which is how the test tells whether it
    // outlived the close.
    QPointer<Settings> dialog = new Settings(nullptr, false);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    const QString source = QString("http://127.0.0.1:%1/feed").arg(silent.port());
    typeNewFeed(dialog->form(), source);
    QString buttonText;
    bool buttonEnabled = true;
    bool outlivesTheClose = false;
    // Set before the click, which returns only after the check: the timer fires in the event loop
    // in which the check waits.
    QTimer::singleShot(50, [&] {
        buttonText = dialog->form().rssCheckNow->text();
        buttonEnabled = dialog->form().rssCheckNow->isEnabled();
        dialog->close();
        // Carries out a deletion at once if the close has asked for one. Otherwise the dialog
        // might seem to survive only because its deletion was still pending.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        outlivesTheClose = !dialog.isNull();
    });
    bool listShown = false;
    // The check ends with a modal list, which has to be dismissed for the click below to return.
    PopupChoice::onNextModal<QDialog>([&](QDialog *feeds) {
        listShown = true;
        feeds->reject();
    });
    dialog->form().rssCheckNow->click();
    // The timeout is static and outlasts this test. It is raised again before the first
    // comparison, since a failed one returns at once and would leave later tests with 300 ms.
    RssController::setFetchTimeout(30000);
    QCOMPARE(buttonText, QString("Checking..."));
    QVERIFY(!buttonEnabled);
    QVERIFY(outlivesTheClose);
    QVERIFY(listShown);
    QCOMPARE(dialog->form().rssCheckNow->text(), QString("Check for new files"));
    QVERIFY(dialog->form().rssCheckNow->isEnabled());
    // The close that was held back takes effect once events run again, and it must save the feed
    // like an ordinary one.
    QTRY_VERIFY(dialog.isNull());
    QCOMPARE(store()->value("Feed-1/Source").toString(), source);
}

void TestSettingsFeeds::everyEndOfTheDialogSavesTheEdits_data()
{
    // The value picks the branch in the test; "parent" is the one that deletes the host instead of
    // closing the dialog.
    QTest::addColumn<QString>("end");
    QTest::newRow("close") << "close";
    QTest::newRow("Escape") << "Escape";
    QTest::newRow("main window gone") << "parent";
}

// Escape and the end of the main window give no close event. A deleted feed renumbers those
// after it, which keep their caches.
void TestSettingsFeeds::everyEndOfTheDialogSavesTheEdits()
{
    QFETCH(QString, end);
    const QStringList sources = {"http://a", "http://b", "http://c"};
    for (int i = 0; i < sources.size(); ++i) {
        store()->setValue(QString("Feed-%1/Source").arg(i + 1), sources.at(i));
        store()->setValue(QString("Feed-%1/Active").arg(i + 1), true);
        store()->setValue(QString("Feed-%1/DownloadCache").arg(i + 1), QString("000%1").arg(i));
    }
    // On the heap, because one of the endings deletes it while the dialog is still open.
    auto *host = new SettingsHostStandIn;
    QPointer<Settings> dialog = new Settings(host, false);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    const Ui::SettingsClass &form = dialog->form();
    QCOMPARE(rowTexts(form), (QStringList{"http://a", "http://b", "http://c", NewEntryText}));
    form.rssList->clearSelection();
    form.rssList->selectRow(1);
    QTest::keyClick(form.rssList, Qt::Key_Delete);
    typeNewFeed(form, "http://d");

    const QStringList expected = {"http://a", "http://c", "http://d"};
    if (end == "Escape") {
        QTest::keyClick(dialog, Qt::Key_Escape);
    } else if (end == "close") {
        dialog->close();
        // Checked before the dialog is deleted: an ordinary close has stored the feeds by the time
        // close() returns.
        QCOMPARE(storedSources(), expected);
    } else {
        // Takes the dialog with it, so the edits have to be saved during its destruction.
        delete host;
    }
    // After a close or Escape the deletion is only queued; this carries it out, so that the
    // pointer can be checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(dialog.isNull());
    QCOMPARE(storedSources(), expected);
    QCOMPARE(store()->value("Feed-2/DownloadCache").toString(), QString("0002"));
    QCOMPARE(store()->value("Feed-3/DownloadCache").toString(), QString());
    // In the "parent" case the host is already gone.
    if (end != "parent")
        delete host;
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSettingsFeeds)

#include "tst_settingsfeeds.moc"
