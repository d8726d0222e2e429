/*
 * Triggers actions, sends keys and clicks and builds menus over rows made by hand, then compares
 * the boxes, clipboard text, menu entries and desktop requests that come of it. A test first
 * writes its settings, then calls buildWindow() for the whole window or buildAlone() for the
 * actions on a bare form, and only then addTask(), which needs the lists of whichever was built.
 * form() and listActions() hide the difference between the two. init() creates the recorders and a
 * temporary folder, and cleanup() takes tasks, window or form, and recorders down in a fixed
 * order.
 */
#include <QtTest>

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTextDocument>
#include <memory>

#include "app/kavro.h"
#include "app/listactions.h"
#include "core/hashcode.h"
#include "core/sessioninfo.h"
#include "core/task.h"
#include "core/tasks.h"
#include "core/tools.h"
#include "dialogs/adddownloaddialog.h"
#include "recordingdesktopservices.h"
#include "recordingmessages.h"
#include "recordingtrayservices.h"
#include "sharedstate.h"
#include "taskfixtures.h"
#include "widgets/hoverpixmap.h"
#include "widgets/myhovermenu.h"
#include "widgets/mylistwidget.h"
#include "widgets/mylistwidgetitem.h"
#include "windowfixtures.h"
#include "windowformfixture.h"

namespace {

const qint32 Premium = AccountFlag::Premium;
const qint32 AllRights = RightsFlag::CanDownload | RightsFlag::CanUpload | RightsFlag::Moderator;

QSettings *store()
{
    return Tools::instance()->settings();
}

// A box's text as the person reads it: markup is shown as what it renders to.
QString shownText(const QString &text)
{
    // Plain text is returned untouched because setHtml() would fold its line breaks into spaces,
    // and the bulk deletion question is compared with a line break between the names.
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// A menu as text: entries by "|", a separator as "-", a submenu's entries in brackets.
QString menuText(const QMenu *menu)
{
    QStringList entries;
    for (const QAction *action : menu->actions()) {
        // Submenus are written by recursion, so a Delete entry with two choices reads Delete[From
        // list|From list and disk] and the whole menu compares as one string.
        if (action->isSeparator())
            entries << QStringLiteral("-");
        else if (action->menu())
            entries << action->text() + '[' + menuText(action->menu()) + ']';
        else
            entries << action->text();
    }
    return entries.join('|');
}

// The tasks' file names, sorted.
QStringList rowNames(MyListWidget *list)
{
    QStringList names;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        names << list->topLevelItem(row)->text(Task::NameColumn);
    // Sorting keeps the comparison independent of the order in which the list shows its rows.
    names.sort();
    return names;
}

} // namespace

// The list actions, the keys and the context menus of the main window on tasks set from code;
// the transfers themselves run in tst_windowrun.
class TestKavroLists : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void checkTransferLimit_data();
    void checkTransferLimit();
    void resumeStopsAtTheLimit();
    void deleteQuestions_data();
    void deleteQuestions();
    void deleteKeyNeverTrashes();
    void escapeClearsTheSelection();
    void copyPutsWrappedKeys();
    void menus_data();
    void menus();
    void menuLeavesNothingBehind();
    void doubleClick_data();
    void doubleClick();
    void openFolders_data();
    void openFolders();

private:
    void buildWindow(qint32 flags, int page);
    // The list actions alone, on the window's form without the window.
    void buildAlone(qint32 flags, int page);
    // One of the two build methods must have run before this or list() is used: with neither,
    // m_form is null and is dereferenced here.
    const Ui::KavroClass &form() const { return m_window ? m_window->form() : m_form->form(); }
    MyListWidget *list(int page) const;
    Task *addTask(int page, const QString &name, int status);
    QString writeTaskFile(const Task *task);
    // The window's own actions object is found among its children; without a window the one made
    // by buildAlone() is used.
    ListActions *listActions() const
    {
        return m_window ? m_window->findChild<ListActions *>() : m_alone.get();
    }

    // Declared in building order, so that destruction in reverse takes the actions, form and
    // window down before the recorders and the folder, as cleanup() does by hand.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RecordingDesktopServices> m_desktop;
    std::unique_ptr<RecordingMessages> m_messages;
    std::unique_ptr<RecordingTrayServices> m_tray;
    std::unique_ptr<Kavro> m_window;
    std::unique_ptr<WindowFormFixture> m_form;
    std::unique_ptr<ListActions> m_alone;
};

void TestKavroLists::init()
{
    resetSharedState();
    store()->clear();
    // Stored tasks would be loaded into the new window and add to the row and task counts that the
    // tests compare.
    QFile::remove(TaskFixtures::taskFilePath());
    WindowFixtures::resetCloseFlags();
    m_dir = std::make_unique<QTemporaryDir>();
    m_desktop = std::make_unique<RecordingDesktopServices>();
    m_messages = std::make_unique<RecordingMessages>();
    m_tray = std::make_unique<RecordingTrayServices>();
}

void TestKavroLists::cleanup()
{
    // A task removed by the test still has its rows' deletion queued; it must run while the
    // rows exist, before the lists are emptied under it.
    QCoreApplication::sendPostedEvents();
    TaskFixtures::clearTasks();
    WindowFixtures::closeWindow(m_window);
    // m_alone was built on the form and its host, so it goes before m_form.
    m_alone.reset();
    m_form.reset();
    m_tray.reset();
    m_messages.reset();
    m_desktop.reset();
    m_dir.reset();
}

void TestKavroLists::buildWindow(qint32 flags, int page)
{
    // The page is picked through the stored setting, so it has to be written before the window is
    // built. AllRights puts every page within the account's reach, so the stored one is kept and
    // not replaced by a fallback.
    store()->setValue(QStringLiteral("Main/ActiveTab"), page);
    m_window = WindowFixtures::buildQuietWindow(flags, AllRights);
    QVERIFY(m_window);
    // A failed check here returns from this helper only; the calling test goes on to its next
    // line.
    QCOMPARE(m_window->form().tabWidget->currentIndex(), page);
}

void TestKavroLists::buildAlone(qint32 flags, int page)
{
    // The session is filled in before the actions are built on it; menus() narrows the rights
    // again afterwards.
    sessionRecord.accountFlags = flags;
    sessionRecord.rights = AllRights;
    m_form = std::make_unique<WindowFormFixture>(page);
    m_form->open();
    m_alone = std::make_unique<ListActions>(&m_form->host(), m_form->form());
}

MyListWidget *TestKavroLists::list(int page) const
{
    // The order is that of the page numbers, the same as the tab indexes: 0 and 1 are the
    // unfinished downloads and uploads, 2 and 3 the finished ones. Any other page is out of range
    // for at().
    const QList<MyListWidget *> lists{
            form().DownloadList, form().UploadList, form().DownloadedList, form().UploadedList};
    return lists.at(page);
}

// A task of the page's direction in m_dir with its row on that page.
Task *TestKavroLists::addTask(int page, const QString &name, int status)
{
    // Both finished pages come after the active ones, so a single comparison tells which kind of
    // row the task needs.
    const bool finished = page >= FinishedDownloadsPage;
    auto *task = new Task(TaskFixtures::owner());
    // The key text carries the name and a size, and the task's file name is later read back from
    // the parsed key, as in writeTaskFile().
    task->hashcode()->parse(TaskFixtures::keyText(name, 4096));
    task->setUpload(page == ActiveUploadsPage || page == FinishedUploadsPage);
    task->setFolder(m_dir->path());
    Tasks *tasks = Tasks::instance();
    // Saving stays suspended from before the task joins the collection until its row exists, so no
    // save falls on a half-built task.
    tasks->setSaveSuspended(true);
    tasks->addTask(task);
    task->PrepareRow(list(page), finished ? Task::FinishedRow : Task::ActiveRow);
    tasks->setSaveSuspended(false);
    // The status is set last, once the task is in the collection and has the row that shows it.
    task->setStatus(Task::TaskStatus(status), true);
    return task;
}

QString TestKavroLists::writeTaskFile(const Task *task)
{
    // Creates the file where the task expects it: addTask() gave the task m_dir as its folder, and
    // the name goes through the same cleaning helper the application offers. The result is empty
    // when the file can't be opened or fewer than four bytes are written, so callers check for
    // that.
    const QString path = m_dir->filePath(Tools::sanitizeFileName(task->hashcode()->fileName()));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("data") == 4 ? path : QString();
}

void TestKavroLists::checkTransferLimit_data()
{
    QTest::addColumn<qint32>("flags");
    QTest::addColumn<bool>("download");
    QTest::addColumn<int>("running");
    QTest::addColumn<QString>("box");
    const QString freeText = QStringLiteral(
            "Free accounts users can download only one file simultaneously. Buy premium account "
            "at files.kavro.test to download more files simultaneously.");
    // The running count is taken before the new start. A premium account may have three downloads,
    // so with 2 running a third fits and with 3 it is refused; uploads stop at five. A free
    // account is refused its second download, while four running uploads still leave room.
    QTest::newRow("premium, 2 downloads") << Premium << true << 2 << QString();
    QTest::newRow("premium, 3 downloads")
            << Premium << true << 3 << "You can download max. 3 files at once.";
    QTest::newRow("free, none") << 0 << true << 0 << QString();
    QTest::newRow("free, 1 download") << 0 << true << 1 << freeText;
    QTest::newRow("free, 4 uploads") << 0 << false << 4 << QString();
    QTest::newRow("premium, 5 uploads")
            << Premium << false << 5 << "You can upload max. 5 files at once.";
}

void TestKavroLists::checkTransferLimit()
{
    QFETCH(qint32, flags);
    QFETCH(bool, download);
    QFETCH(int, running);
    QFETCH(QString, box);
    // The stored host carries a port: the text the person reads names the host without it, while
    // the link behind that text keeps it. It is set before the actions are built.
    store()->setValue(QStringLiteral("Connection/WebHost"), QStringLiteral("files.kavro.test:80"));
    buildAlone(flags, ActiveDownloadsPage);
    const int page = download ? ActiveDownloadsPage : ActiveUploadsPage;
    for (int i = 0; i < running; ++i)
        addTask(page, QStringLiteral("r%1.bin").arg(i), Task::Running);
    // The other direction does not count.
    addTask(download ? ActiveUploadsPage : ActiveDownloadsPage, "other.bin", Task::Running);
    // True means the transfer may start, and then no box appears; false comes with exactly one
    // box.
    QCOMPARE(listActions()->checkTransferLimit(download), box.isEmpty());
    QCOMPARE(m_messages->messages.size(), box.isEmpty() ? 0 : 1);
    if (box.isEmpty())
        return;
    const RecordingMessages::Message message = m_messages->messages.first();
    QCOMPARE(message.title, QStringLiteral("Limit"));
    QCOMPARE(shownText(message.text), box);
    // shownText() drops the link's target, so the raw markup is searched for it.
    if (flags == 0)
        QVERIFY(message.text.contains("<a href=\"http://files.kavro.test:80/\">"));
}

void TestKavroLists::resumeStopsAtTheLimit()
{
    buildWindow(Premium, ActiveUploadsPage);
    // These two are set to running directly and not through the action, so they count towards the
    // limit without being checked against it.
    addTask(ActiveUploadsPage, "running-1.bin", Task::Running);
    addTask(ActiveUploadsPage, "running-2.bin", Task::Running);
    QList<Task *> paused;
    for (int i = 0; i < 5; ++i) {
        paused << addTask(ActiveUploadsPage, QStringLiteral("p%1.bin").arg(i), Task::Paused);
        paused.last()->activeRow()->setSelected(true);
    }
    m_window->form().actionWznow->trigger();
    // The selection's order is the rows' order.
    QList<int> statuses;
    for (Task *task : paused)
        statuses << task->status();
    // Two uploads run already and the limit is five, so three of the five selected tasks start and
    // two stay paused. Though two are left over, only one box appears: the first refusal ends the
    // round.
    QCOMPARE(statuses.count(Task::Starting), 3);
    QCOMPARE(statuses.count(Task::Paused), 2);
    QCOMPARE(m_messages->titles(), QStringList{"Limit"});
    // Calls the starts off: these tasks have no service to reach.
    for (Task *task : paused)
        task->setStatus(Task::Paused);
}

void TestKavroLists::deleteQuestions_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("statuses");
    // An empty list leaves the recorder to its default, which counts as a yes: the rows without
    // answers expect their files to be removed.
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QStringList>("kept");
    const int active = ActiveDownloadsPage;
    const int paused = Task::Paused;
    const int done = Task::Done;
    const QStringList two{"a.bin", "b.bin"};
    const QString bulk = QStringLiteral("Do you really want to remove following files:\n%1?");
    QTest::newRow("two unfinished, one question")
            << active << two << QList<int>{paused, Task::Queued} << QList<bool>{}
            << QStringList{bulk.arg("a.bin,\nb.bin")} << QStringList{};
    // Only the unfinished b.bin is named in the question, yet a yes removes both selected rows.
    QTest::newRow("finished and unfinished")
            << active << two << QList<int>{done, paused} << QList<bool>{}
            << QStringList{bulk.arg("b.bin")} << QStringList{};
    QTest::newRow("two finished, no question") << active << two << QList<int>{done, done}
                                               << QList<bool>{} << QStringList{} << QStringList{};
    // The no covers the whole selection: a.bin stays too, although it was finished and the
    // question did not name it.
    QTest::newRow("no to the bulk question keeps all")
            << active << two << QList<int>{done, paused} << QList<bool>{false}
            << QStringList{bulk.arg("b.bin")} << two;
    QTest::newRow("single question")
            << active << QStringList{"a.bin"} << QList<int>{paused} << QList<bool>{}
            << QStringList{"Do you really want to remove a.bin?"} << QStringList{};
    QTest::newRow("no to a single question")
            << active << QStringList{"a.bin"} << QList<int>{paused} << QList<bool>{false}
            << QStringList{"Do you really want to remove a.bin?"} << QStringList{"a.bin"};
    // If the name went into the box unescaped, it would render as bold text and shownText() would
    // return x.bin without the tags.
    QTest::newRow("markup in a name reads as text")
            << active << QStringList{"<b>x</b>.bin"} << QList<int>{paused} << QList<bool>{}
            << QStringList{"Do you really want to remove <b>x</b>.bin?"} << QStringList{};
    QTest::newRow("finished list asks nothing")
            << int(FinishedDownloadsPage) << two << QList<int>{done, done} << QList<bool>{}
            << QStringList{} << QStringList{};
}

void TestKavroLists::deleteQuestions()
{
    QFETCH(int, page);
    QFETCH(QStringList, names);
    QFETCH(QList<int>, statuses);
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, questions);
    QFETCH(QStringList, kept);
    buildWindow(Premium, page);
    for (int i = 0; i < names.size(); ++i) {
        Task *task = addTask(page, names.at(i), statuses.at(i));
        (page == ActiveDownloadsPage ? task->activeRow() : task->finishedRow())->setSelected(true);
    }
    m_messages->answers = answers;
    // trigger() returns only after the questions have been put to the recorder, so the messages
    // can be read right away.
    m_window->form().actionUsun->trigger();
    QStringList asked;
    for (const RecordingMessages::Message &message : m_messages->messages) {
        QCOMPARE(message.title, QStringLiteral("Confirm deletion"));
        QVERIFY(message.allowRemember);
        asked << shownText(message.text);
    }
    QCOMPARE(asked, questions);
    // The rows' deletion is queued and needs the event loop, so the list is polled; a plain
    // compare could still see the old rows.
    QTRY_COMPARE(rowNames(list(page)), kept);
}

void TestKavroLists::deleteKeyNeverTrashes()
{
    buildWindow(Premium, ActiveDownloadsPage);
    Task *task = addTask(ActiveDownloadsPage, "kept-on-disk.bin", Task::Paused);
    // A real file is put on disk, since without one the last check would have nothing to prove.
    const QString path = writeTaskFile(task);
    QVERIFY(!path.isEmpty());
    task->activeRow()->setSelected(true);
    // The key goes to the list itself and not to the action, so the list's own key handling is
    // covered.
    QTest::keyClick(list(ActiveDownloadsPage), Qt::Key_Delete);
    QCOMPARE(m_messages->messages.size(), 1);
    QTRY_VERIFY(Tasks::instance()->tasks().isEmpty());
    // Two separate checks: the recorder shows that nothing was sent to the trash, and the look at
    // the disk catches a direct removal, which the recorder would not see.
    QVERIFY(m_desktop->trashed.isEmpty());
    QVERIFY(QFile::exists(path));
}

void TestKavroLists::escapeClearsTheSelection()
{
    buildWindow(Premium, FinishedDownloadsPage);
    MyListWidget *finished = list(FinishedDownloadsPage);
    addTask(FinishedDownloadsPage, "a.bin", Task::Done)->finishedRow()->setSelected(true);
    addTask(FinishedDownloadsPage, "b.bin", Task::Done)->finishedRow()->setSelected(true);
    QTest::keyClick(finished, Qt::Key_Escape);
    QVERIFY(finished->selectedItems().isEmpty());
    // Escape drops the selection only; both rows stay in the list.
    QCOMPARE(finished->topLevelItemCount(), 2);
}

// The watcher sees its own copy and starts nothing.
void TestKavroLists::copyPutsWrappedKeys()
{
    // Both settings are on, the case in which a key found in the clipboard would start a download,
    // and they are written before the window is built.
    store()->setValue(QStringLiteral("Main/LookForHashcodeInClipboard"), true);
    store()->setValue(QStringLiteral("Main/ClipboardAutoDownload"), true);
    buildWindow(Premium, ActiveDownloadsPage);
    MyListWidget *downloads = list(ActiveDownloadsPage);
    // The first copy has nothing selected: the clipboard must read as empty after it, without even
    // a line end.
    QTest::keyClick(downloads, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QString());
    Task *first = addTask(ActiveDownloadsPage, "a.bin", Task::Paused);
    Task *second = addTask(ActiveDownloadsPage, "b.bin", Task::Queued);
    first->activeRow()->setSelected(true);
    second->activeRow()->setSelected(true);
    QTest::keyClick(downloads, Qt::Key_C, Qt::ControlModifier);
    // Each key is wrapped by itself and ends in its own CR LF, the last one included, so two tasks
    // give two complete lines.
    QCOMPARE(QApplication::clipboard()->text(),
             wrapHashcodeText(first->hashcode()->toString()) + "\r\n"
                     + wrapHashcodeText(second->hashcode()->toString()) + "\r\n");
    // Clipboard changes can reach the window through the event loop, so pending events run before
    // the test concludes that no task or dialog was added.
    QCoreApplication::processEvents();
    QCOMPARE(Tasks::instance()->tasks().size(), 2);
    QVERIFY(m_window->findChildren<AddDownloadDialog *>().isEmpty());
}

void TestKavroLists::menus_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("rowStatus");
    QTest::addColumn<bool>("moderator");
    QTest::addColumn<QString>("entries");
    // -1 asks for the menu on empty space. Those cases all run as moderator, which shows that the
    // Moderate entry depends on a row and not only on the right.
    const int none = -1;
    // The placeholder takes either nothing or the Moderate entry together with its bar, so one
    // text serves both kinds of account.
    const QString downloadRow = QStringLiteral(
            "Resume|Pause|Move to queue|Delete[From list|From list and disk]|-|Show hashcode|%1"
            "Change destination folder|Open download folder");
    QTest::newRow("downloads, empty space")
            << 0 << none << true
            << "Remove all finished|Download file|Open download folder|Settings";
    QTest::newRow("downloads, row") << 0 << int(Task::Paused) << false << downloadRow.arg("");
    QTest::newRow("downloads, row, moderator")
            << 0 << int(Task::Paused) << true << downloadRow.arg("Moderate|");
    // A finished row on the active page puts Remove all finished and a separator in front of the
    // usual row menu.
    QTest::newRow("downloads, finished row")
            << 0 << int(Task::Done) << false << "Remove all finished|-|" + downloadRow.arg("");
    QTest::newRow("uploads, empty space")
            << 1 << none << true << "Remove all finished|Upload file|Settings|Open uploads folder";
    QTest::newRow("uploads, row") << 1 << int(Task::Paused) << false
                                  << "Resume|Pause|Move to queue|Delete|Show/edit hashcode";
    QTest::newRow("uploads, row, moderator")
            << 1 << int(Task::Paused) << true
            << "Resume|Pause|Move to queue|Delete|Show/edit hashcode|Moderate";
    QTest::newRow("finished downloads, empty space") << 2 << none << true << "Open download folder";
    QTest::newRow("finished downloads, row")
            << 2 << int(Task::Done) << false << "Delete|Show hashcode|Open download folder";
    QTest::newRow("finished downloads, row, moderator")
            << 2 << int(Task::Done) << true << "Delete|Show hashcode|Moderate|Open download folder";
    QTest::newRow("finished uploads, empty space") << 3 << none << true << "Open uploads folder";
    QTest::newRow("finished uploads, row")
            << 3 << int(Task::Done) << false << "Delete|Show/edit hashcode";
    QTest::newRow("finished uploads, row, moderator")
            << 3 << int(Task::Done) << true << "Delete|Show/edit hashcode|Moderate";
}

// A request on a row adds it to the selection; one on empty space clears the selection.
void TestKavroLists::menus()
{
    QFETCH(int, page);
    QFETCH(int, rowStatus);
    QFETCH(bool, moderator);
    QFETCH(QString, entries);
    buildAlone(Premium, page);
    // buildAlone() has just granted all rights; they are narrowed before the menu is built, and
    // the menu has to follow the rights of that moment.
    sessionRecord.rights = moderator ? AllRights : AllRights & ~RightsFlag::Moderator;
    MyListWidget *shown = list(page);
    const bool finished = page >= FinishedDownloadsPage;
    // The row selected beforehand takes the target's status, or, on empty space, one that suits
    // the page: Done on a finished list, Paused on an active one.
    const int selectedStatus = rowStatus >= 0 ? rowStatus : finished ? Task::Done : Task::Paused;
    Task *selected = addTask(page, "selected.bin", selectedStatus);
    (finished ? selected->finishedRow() : selected->activeRow())->setSelected(true);
    // Two pixels above the bottom edge of the view, well below the single row at the top, so the
    // point lies on empty space.
    QPoint pos(10, shown->viewport()->height() - 2);
    QTreeWidgetItem *target = nullptr;
    if (rowStatus >= 0) {
        Task *task = addTask(page, "target.bin", rowStatus);
        target = finished ? task->finishedRow() : task->activeRow();
        // Measured after both rows exist, because adding a row can move the others.
        pos = shown->visualItemRect(target).center();
    }
    using Builder = std::unique_ptr<MyHoverMenu> (ListActions::*)(const QPoint &);
    // Indexed by page number, so the order must stay that of list().
    const Builder builders[] = {&ListActions::downloadListMenu,
                                &ListActions::uploadListMenu,
                                &ListActions::downloadedListMenu,
                                &ListActions::uploadedListMenu};
    // The menu has the list as its parent but is owned here; it is destroyed at the end of the
    // test, while the list still exists, and so leaves the list's children before cleanup().
    const std::unique_ptr<MyHoverMenu> menu = (listActions()->*builders[page])(pos);
    QCOMPARE(menu->parent(), shown);
    QCOMPARE(menuText(menu.get()), entries);
    // Two rows means the one selected before plus the one under the request; on empty space even
    // the earlier one is no longer selected.
    QCOMPARE(shown->selectedItems().size(), target ? 2 : 0);
    if (target)
        QVERIFY(target->isSelected());
}

// Every menu opened makes copies and cross-fades; none may stay behind it, and the upload lists'
// title goes back.
void TestKavroLists::menuLeavesNothingBehind()
{
    buildWindow(Premium, ActiveUploadsPage);
    Task *task = addTask(ActiveUploadsPage, "row.bin", Task::Paused);
    MyListWidget *uploads = list(ActiveUploadsPage);
    const QPoint row = uploads->visualItemRect(task->activeRow()).center();
    const QAction *hashcode = m_window->form().actionPoka_hashcode;
    // findChildren() searches the whole tree below the window, so copies hanging on a menu or a
    // list are counted as well.
    const auto actions = [this] { return m_window->findChildren<QAction *>().size(); };
    const auto fades = [this] { return m_window->findChildren<HoverPixmap *>().size(); };
    // Each menu is built and dropped once before the counting, so objects made once on first use
    // belong to the baseline and only growth per menu shows up later.
    listActions()->uploadListMenu(row).reset();
    // The downloads list has no rows in this test, so the point is empty space.
    listActions()->downloadListMenu(QPoint(10, 200)).reset();
    const int actionCount = actions();
    const int fadeCount = fades();
    QCOMPARE(hashcode->text(), QStringLiteral("Show hashcode"));

    std::unique_ptr<MyHoverMenu> menu = listActions()->uploadListMenu(row);
    QSignalSpy resumed(m_window->form().actionWznow, &QAction::triggered);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("Resume"));
    // The entry is a copy, so triggering it must reach the form's own action, and exactly once;
    // the spy watches the form's action.
    menu->actions().first()->trigger();
    QCOMPARE(resumed.count(), 1);
    // popup() returns at once, unlike exec(), so the title can be read while the menu is open.
    menu->popup(uploads->mapToGlobal(row));
    QCOMPARE(hashcode->text(), QStringLiteral("Show/edit hashcode"));
    menu->hide();
    // The title goes back when the menu hides and not only when it is destroyed. The downloads
    // menu shows the same entry under the plain title, so the change must not last.
    QCOMPARE(hashcode->text(), QStringLiteral("Show hashcode"));
    menu.reset();
    // The same two menus as in the baseline, so both counts must match exactly.
    listActions()->downloadListMenu(QPoint(10, 200)).reset();
    listActions()->uploadListMenu(row).reset();
    QCOMPARE(actions(), actionCount);
    QCOMPARE(fades(), fadeCount);
    // The Resume triggered above reached the real action with this row selected, so the task may
    // have been started; it is paused again before the teardown.
    task->setStatus(Task::Paused);
}

void TestKavroLists::doubleClick_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("fileThere");
    QTest::addColumn<bool>("opened");
    // A double click opens a file only when the task is done and the file is there; a done
    // download opens from the active list as well as from the finished one.
    QTest::newRow("finished download") << 0 << int(Task::Done) << true << true;
    QTest::newRow("running download") << 0 << int(Task::Running) << true << false;
    QTest::newRow("file gone") << 0 << int(Task::Done) << false << false;
    QTest::newRow("finished list") << 2 << int(Task::Done) << true << true;
}

// A '#' in a name is no fragment of a link.
void TestKavroLists::doubleClick()
{
    QFETCH(int, page);
    QFETCH(int, status);
    QFETCH(bool, fileThere);
    QFETCH(bool, opened);
    buildWindow(Premium, page);
    // The name also holds a literal %20, which must not turn into a space: fromLocalFile() escapes
    // the percent sign, and the task's file is written under the same name.
    Task *task = addTask(page, "take #1 %20.bin", status);
    // Without this check a failed write would look like the case of a missing file.
    QVERIFY(!fileThere || !writeTaskFile(task).isEmpty());
    MyListWidget *shown = list(page);
    QTreeWidgetItem *row = page == 0 ? task->activeRow() : task->finishedRow();
    const QPoint centre = shown->visualItemRect(row).center();
    // The view accepts a double click only on the index that was pressed before it, which this
    // click sets up.
    QTest::mouseClick(shown->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(shown->viewport(), Qt::LeftButton, {}, centre);
    QCOMPARE(m_desktop->urls,
             opened ? QList<QUrl>{QUrl::fromLocalFile(m_dir->filePath("take #1 %20.bin"))}
                    : QList<QUrl>{});
}

void TestKavroLists::openFolders_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("fileThere");
    // Exactly one of the last two columns is filled in each row: either a file is shown in its
    // folder or a folder is opened.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("opened");
    const QString downloads = "actionOtw_rz_folder_pobierania";
    QTest::newRow("file shown") << downloads << 2 << true << true << "a #1.bin" << QString();
    // With the file missing there is nothing to point at, so the task's own folder is opened
    // instead of the downloads folder.
    QTest::newRow("file gone, its folder")
            << downloads << 2 << true << false << QString() << "tasks/";
    QTest::newRow("nothing selected, downloads folder")
            << downloads << 0 << false << false << QString() << "downloads/";
    // A task is selected and its file exists, but this action ignores both and opens the uploads
    // folder.
    QTest::newRow("uploads folder") << "actionOtw_rz_folder_z_danymi_upload_W" << 1 << true << true
                                    << QString() << "uploads/";
}

void TestKavroLists::openFolders()
{
    QFETCH(QString, action);
    QFETCH(int, page);
    QFETCH(bool, selected);
    QFETCH(bool, fileThere);
    QFETCH(QString, shown);
    QFETCH(QString, opened);
    // The downloads, uploads and task folders all differ, so the result tells which one was used.
    store()->setValue(QStringLiteral("Main/DownloadsFolder"), m_dir->filePath("downloads"));
    store()->setValue(QStringLiteral("Main/UploadsFolder"), m_dir->filePath("uploads"));
    buildWindow(Premium, page);
    Task *task = addTask(page, "a #1.bin", page == 2 ? Task::Done : Task::Paused);
    // Replaces the folder set by addTask(), and the folder is created even where the file is to be
    // missing, so only the file's absence is tested.
    task->setFolder(m_dir->filePath("tasks"));
    QVERIFY(QDir().mkpath(task->folder()));
    if (fileThere) {
        QFile file(m_dir->filePath("tasks/a #1.bin"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    if (selected)
        (page == 2 ? task->finishedRow() : task->activeRow())->setSelected(true);
    // The action is looked up by the object name given in the data; a misspelled name yields null
    // and crashes here.
    m_window->findChild<QAction *>(action)->trigger();
    QCOMPARE(m_desktop->shownItems,
             shown.isEmpty() ? QStringList() : QStringList{m_dir->filePath("tasks/" + shown)});
    // Both recorders are compared every time, so a file shown together with a folder opened would
    // fail too.
    QCOMPARE(m_desktop->urls,
             opened.isEmpty() ? QList<QUrl>()
                              : QList<QUrl>{QUrl::fromLocalFile(m_dir->filePath(opened))});
}

QTEST_MAIN(TestKavroLists)
#include "tst_kavrolists.moc"
