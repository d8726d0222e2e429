/*
 * Carries out the user's commands on the four task lists and builds their context menus. Commands
 * such as resume() and remove() find their target when they run: currentList() picks the list by
 * the visible page, and that list supplies its selected tasks. The menu builders therefore settle
 * the selection first, since the chosen entry acts on it afterwards. Starting transfers goes
 * through checkTransferLimit(), which also tells the user when there is no room. Where a question
 * or chooser runs an event loop in between, tasks are kept in QPointers.
 */
#include "app/listactions.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QTextDocument>
#include <QTreeWidgetItem>
#include <QUrl>
#include <QWidget>

#include "app/kavrotexts.h"
#include "core/downloadfolders.h"
#include "core/hashcode.h"
#include "core/sessioninfo.h"
#include "core/settingskeys.h"
#include "core/task.h"
#include "core/tasks.h"
#include "core/tools.h"
#include "dialogs/modpanel.h"
#include "dialogs/showhashcode.h"
#include "platform/desktopservices.h"
#include "platform/folderchooser.h"
#include "platform/messages.h"
#include "widgets/myhovermenu.h"
#include "widgets/mylistwidget.h"
#include "widgets/programclipboard.h"

// Only stores the reference: the form's pointers are not filled yet, so nothing here may look at a
// list or an action.
ListActions::ListActions(QWidget *window, const Ui::KavroClass &form)
    : QObject(window)
    , m_window(window)
    , m_form(form)
{
}

// The pages of the active lists are asked first, so they win over a finished page that is visible
// as well. isVisible() also needs every parent to be shown, so with the window hidden no page
// qualifies.
MyListWidget *ListActions::currentList(bool activeOnly) const
{
    if (m_form.tab->isVisible())
        return m_form.DownloadList;
    if (m_form.tab_2->isVisible())
        return m_form.UploadList;
    if (activeOnly)
        return nullptr;
    if (m_form.Downloaded_tab->isVisible())
        return m_form.DownloadedList;
    if (m_form.Uploaded_tab->isVisible())
        return m_form.UploadedList;
    // Callers that pass false use the result without a null check, so this path must always give a
    // list.
    return m_form.DownloadList;
}

bool ListActions::checkTransferLimit(bool download)
{
    // The two calls take opposite flags: countRunning() wants true for downloads, runningLimit()
    // true for uploads. With a limit of 2, one running transfer leaves room, while two bring up
    // the box.
    if (Tasks::instance()->countRunning(download) < Tasks::runningLimit(!download))
        return true;
    Messages::current()->show(Messages::Information, KavroTexts::tr("Limit"), limitText(download));
    return false;
}

QString ListActions::limitText(bool download)
{
    // Uploads get the general text below whatever the account, and so do Premium downloads.
    if (download && !sessionRecord.hasFlag(AccountFlag::Premium)) {
        // The second argument of tr() tells equal source words apart, so a language can inflect
        // "download" differently in the two sentences.
        const QString verb = KavroTexts::tr("download", "limit2");
        const QUrl home(QStringLiteral("http://%1/").arg(Tools::webHost()));
        const QString link
                = QStringLiteral("<a href=\"%1\">%2</a>")
                          .arg(home.toString().toHtmlEscaped(), home.host().toHtmlEscaped());
        // The link is joined on after arg() has run on each half, so a percent sign in the address
        // cannot be taken for a place marker.
        return KavroTexts::tr("Free accounts users can %1 only one file simultaneously. Buy "
                              "premium account "
                              "at ")
                       .arg(verb)
                + link + KavroTexts::tr(" to %1 more files simultaneously.").arg(verb);
    }
    // One arg() call fills all three places in a single pass. A download limit of 3 reads "You can
    // download max. 3 files at once."
    return KavroTexts::tr("You can %1 max. %2 %3 at once.")
            .arg(download ? KavroTexts::tr("download", "limit") : KavroTexts::tr("upload", "limit"),
                 QString::number(Tasks::runningLimit(!download)),
                 download ? KavroTexts::tr("files") : KavroTexts::tr("files", "5"));
}

// QUrl::fromLocalFile: a '#', '?' or '%' in a name is part of the name, not URL syntax.
void ListActions::openTaskFile(const Task *task)
{
    // A file that has been moved or deleted since is passed over without a message.
    const QString path = task->localFilePath();
    if (QFile::exists(path))
        DesktopServices::current()->openUrl(QUrl::fromLocalFile(path));
}

void ListActions::openActiveFile(QTreeWidgetItem *item)
{
    // Rows without a task give null. The status test keeps a double click from opening a file
    // whose transfer has not finished.
    const Task *task = Tasks::taskFromItem(item);
    if (task && task->status() == Task::Done)
        openTaskFile(task);
}

void ListActions::openFinishedFile(QTreeWidgetItem *item)
{
    if (const Task *task = Tasks::taskFromItem(item))
        openTaskFile(task);
}

void ListActions::resume()
{
    MyListWidget *list = currentList(true);
    if (!list)
        return;
    const bool download = list == m_form.DownloadList;
    // Checked before looking at the selection, so a full direction gives one box and nothing else
    // happens.
    if (!checkTransferLimit(download))
        return;
    const QList<Task *> tasks = list->selectedTasks();
    if (tasks.isEmpty()) {
        // With nothing selected, Tasks chooses what to start; its flag is true for uploads, hence
        // the negation.
        Tasks::instance()->StartNext(!download, true);
        return;
    }
    // A task set to Starting counts as running for the next check.
    for (Task *task : tasks) {
        // Running rows are passed over before the limit is checked, or a selection that includes
        // one could bring up the box for a task that needs no start.
        if (task->status() == Task::Running)
            continue;
        // With a limit of 2, one task running and three paused ones selected, the first is
        // started, the second meets the limit and shows the box, and the loop ends there, so the
        // box appears once.
        if (!checkTransferLimit(download))
            break;
        task->scheduleStart();
    }
}

void ListActions::pause()
{
    MyListWidget *list = currentList(true);
    if (!list)
        return;
    QList<Task *> tasks = list->selectedTasks();
    // No selection means the whole list, but then queued tasks keep their place. With a running
    // and a queued row and none selected, only the running one is paused; selecting the queued row
    // pauses that one too.
    const bool wholeList = tasks.isEmpty();
    if (wholeList)
        tasks = list->tasks();
    for (Task *task : tasks) {
        if (!wholeList || task->status() != Task::Queued)
            task->Pause(Task::GracefulPause);
    }
}

// Only a visible active list: a hidden one may still hold a selection.
void ListActions::moveToQueue()
{
    if (MyListWidget *list = currentList(true)) {
        // Each selected task is passed on whatever its status; the task itself decides what
        // queueing means for it.
        for (Task *task : list->selectedTasks())
            task->Queue();
    }
}

// The questions list names from key texts: they must read as plain text.
bool ListActions::askDeletion(const QString &text)
{
    // Text that Qt would take for markup is escaped and converted, so a file name containing
    // something like a tag is shown literally. Other text goes through unchanged.
    return Tools::askQuestion(KavroTexts::tr("Confirm deletion"),
                              Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text) : text,
                              false,
                              true,
                              0);
}

// Also the Delete key; only "From list and disk" sends the files to the trash.
void ListActions::remove(bool fromDisk)
{
    MyListWidget *list = currentList(false);
    // Decides below which rows a finished task loses, and whether several tasks share one
    // question.
    const bool active = list == m_form.DownloadList || list == m_form.UploadList;
    const QList<Task *> selected = list->selectedTasks();
    bool confirmed = false;
    // Several rows of an active list get one common question. A single row, or rows of a finished
    // list, are asked about one by one in the loop when not done.
    if (active && selected.size() > 1) {
        QStringList names;
        for (const Task *task : selected) {
            if (task->status() != Task::Done)
                names.append(task->hashcode()->fileName());
        }
        // Finished tasks are not named, as only their rows go. Of three selected with one done,
        // the question lists two; if all are done, there is nothing to ask and the answer counts
        // as yes.
        confirmed = names.isEmpty()
                || askDeletion(KavroTexts::tr("Do you really want to remove following files:\n%1?")
                                       .arg(names.join(QStringLiteral(",\n"))));
        // A refusal leaves the whole selection alone, finished tasks included.
        if (!confirmed)
            return;
    }
    // The questions run event loops, in which a task may go.
    const QList<QPointer<Task>> tasks(selected.begin(), selected.end());
    // Holds back saving while the batch is removed, in favour of the one Save() at the end. The
    // loop must not return early, or the suspension would stay on.
    Tasks::instance()->setSaveSuspended(true);
    for (Task *task : tasks) {
        // The pointer is read from its QPointer at each turn, so a task lost during an earlier
        // question shows up here as null.
        if (!task)
            continue;
        // Passes false even when fromDisk is set, so a finished task's file is not sent to the
        // trash. From an active list only that row goes, from a finished list both.
        if (task->status() == Task::Done)
            task->Remove(active ? Task::RemoveActiveRow : Task::RemoveBothRows, false);
        else if (confirmed
                 || askDeletion(KavroTexts::tr("Do you really want to remove %1?")
                                        .arg(task->hashcode()->fileName())))
            task->Remove(Task::RemoveTask, fromDisk);
    }
    // Lifted before Save(), so that the final write does not fall under the suspension itself.
    Tasks::instance()->setSaveSuspended(false);
    Tasks::instance()->Save(false);
}

void ListActions::removeAllFinished()
{
    MyListWidget *list = currentList(true);
    if (!list)
        return;
    // Looks at all rows, selected or not, and takes away only the active row of each finished
    // task.
    for (Task *task : list->tasks()) {
        if (task->status() == Task::Done)
            task->Remove(Task::RemoveActiveRow, false);
    }
}

void ListActions::showHashcodes()
{
    for (Task *task : currentList(false)->selectedTasks()) {
        // One window per selected task, all open side by side, since show() returns at once.
        // WA_DeleteOnClose frees each when the user closes it.
        auto *dialog = new ShowHashcode(m_window, task->hashcode(), false);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
    }
}

void ListActions::changeFolder()
{
    MyListWidget *list = currentList(true);
    // Without an active list the selection counts as empty, so one test covers both cases.
    const QList<Task *> selected = list ? list->selectedTasks() : QList<Task *>();
    if (selected.isEmpty())
        return;
    // The chooser runs an event loop, in which a task may go.
    const QList<QPointer<Task>> tasks(selected.begin(), selected.end());
    // Opens at the first selected task's folder, but the choice applies to all of them. Cancelling
    // returns an empty string and changes nothing.
    const QString choice = FolderChooser::current()->getExistingDirectory(
            m_window, KavroTexts::tr("Select destination directory"), selected.first()->folder());
    if (choice.isEmpty())
        return;
    for (Task *task : tasks) {
        if (task)
            task->ChangeDownloadFolder(Tools::normalizeDir(choice));
    }
}

void ListActions::openDownloadFolder()
{
    const QList<Task *> tasks = currentList(false)->selectedTasks();
    // With no selection there is no task to take a folder from, so the default download folder
    // opens.
    if (tasks.isEmpty()) {
        Tools::openDirectory(Tools::normalizeDir(DownloadFolders::defaultFolder()));
        return;
    }
    for (const Task *task : tasks) {
        const QString path = task->localFilePath();
        // showItem() is tried only for a file that exists; when the file is missing or cannot be
        // shown, the task's folder opens instead. This is done per task, so two such tasks in one
        // folder request it twice.
        if (!QFile::exists(path) || !DesktopServices::current()->showItem(path))
            Tools::openDirectory(Tools::normalizeDir(task->folder()));
    }
}

void ListActions::openUploadsFolder()
{
    // Counts only while no uploads folder has been stored.
    const QString fallback = Tools::defaultUploadsFolder();
    Tools::openDirectory(Tools::normalizeDir(
            Tools::store()->value(Key::MainUploadsFolder, fallback).toString()));
}

// Delete goes to whatever list is shown; the other keys act on the list that has them.
void ListActions::keyPressed(QObject *object, QKeyEvent *event)
{
    // Handled before the cast, so it works whatever object had the key, and it leaves files on
    // disk.
    if (event->key() == Qt::Key_Delete) {
        remove(false);
        return;
    }
    auto *list = qobject_cast<MyListWidget *>(object);
    if (!list)
        return;
    if (event->key() == Qt::Key_Escape) {
        list->clearSelection();
    } else if (event->key() == Qt::Key_C && (event->modifiers() & Qt::ControlModifier)) {
        // Each hashcode is wrapped and closed with a CRLF, the last one too. Other modifiers held
        // along with Ctrl do not prevent the copy.
        QString text;
        for (const Task *task : list->selectedTasks())
            text += wrapHashcodeText(task->hashcode()->toString()) + QStringLiteral("\r\n");
        ProgramClipboard::setText(text);
    }
}

// On empty space the selection goes; a row is added to it. True on a row.
bool ListActions::selectForMenu(MyListWidget *list, const QPoint &pos)
{
    // Only the height counts, so a click anywhere along a row hits it; below the last row rowAt()
    // gives -1.
    const int row = list->rowAt(pos.y());
    if (row < 0) {
        list->clearSelection();
        return false;
    }
    list->selectRow(row);
    return true;
}

// A copy is made under the window, the source's parent: the menu takes it, so that every menu
// opened does not leave one behind.
void ListActions::addClone(MyHoverMenu *menu, QAction *action, const QString &text)
{
    QAction *copy = MyHoverMenu::cloneAction(action);
    copy->setParent(menu);
    // An empty text keeps the label of the copied action; the "From list" entry is the one that
    // passes its own.
    if (!text.isEmpty())
        copy->setText(text);
    menu->addHoverAction(copy);
}

void ListActions::addModerate(MyHoverMenu *menu)
{
    // Only decides whether the entry is offered; moderate() checks the right again when it is
    // triggered.
    if (sessionRecord.hasRight(RightsFlag::Moderator))
        menu->addHoverAction(m_form.actionModerate);
}

// The form's own text comes back when the menu closes, or goes without having been shown.
void ListActions::retitleHashcodeAction(MyHoverMenu *menu)
{
    QAction *action = m_form.actionPoka_hashcode;
    // This is the form's shared action, not a copy, so the new text shows wherever else the action
    // appears until it is restored.
    action->setText(KavroTexts::tr("Show/edit hashcode"));
    const auto restore = [action] {
        // The form's texts are translated in the "KavroClass" context, not in the one KavroTexts
        // uses.
        action->setText(QCoreApplication::translate("KavroClass", "Show hashcode"));
    };
    // The action is the context object, so both connections end if it is destroyed first. A menu
    // that was shown triggers both, which merely sets the same text twice.
    connect(menu, &QMenu::aboutToHide, action, restore);
    connect(menu, &QObject::destroyed, action, restore);
}

std::unique_ptr<MyHoverMenu> ListActions::downloadListMenu(const QPoint &pos)
{
    MyListWidget *list = m_form.DownloadList;
    // The list is the Qt parent, but the returned pointer owns the menu and deletes it.
    auto menu = std::make_unique<MyHoverMenu>(list);
    // On empty space no task is meant, so only entries that need no selection are offered.
    if (!selectForMenu(list, pos)) {
        menu->addHoverAction(m_form.actionDelAllDone);
        addClone(menu.get(), m_form.actionDodaj_plik);
        menu->addHoverAction(m_form.actionOtw_rz_folder_pobierania);
        addClone(menu.get(), m_form.actionUstawienia);
        return menu;
    }
    const QList<Task *> selected = list->selectedTasks();
    // Only the first selected task is looked at: a done one further down does not bring up this
    // entry.
    if (!selected.isEmpty() && selected.first()->status() == Task::Done) {
        menu->addHoverAction(m_form.actionDelAllDone);
        menu->addSeparator();
    }
    addClone(menu.get(), m_form.actionWznow);
    addClone(menu.get(), m_form.actionWstrzymaj);
    menu->addHoverAction(m_form.actionPrzenie_do_kolejki);
    // Removal is a submenu here because a download can go from the list alone or from disk as
    // well; the upload menu has a single entry.
    MyHoverMenu *removal = menu->addHoverMenu(QIcon(QStringLiteral(":/Kavro/menu_delete")),
                                              m_form.actionUsun->text(),
                                              QStringLiteral("menu_delete"));
    addClone(removal, m_form.actionUsun, KavroTexts::tr("From list"));
    removal->addHoverAction(m_form.actionUsu_z_dysku);
    menu->addSeparator();
    menu->addHoverAction(m_form.actionPoka_hashcode);
    addModerate(menu.get());
    menu->addHoverAction(m_form.actionZmie_folder_docelowy);
    menu->addHoverAction(m_form.actionOtw_rz_folder_pobierania);
    return menu;
}

std::unique_ptr<MyHoverMenu> ListActions::uploadListMenu(const QPoint &pos)
{
    MyListWidget *list = m_form.UploadList;
    auto menu = std::make_unique<MyHoverMenu>(list);
    if (!selectForMenu(list, pos)) {
        menu->addHoverAction(m_form.actionDelAllDone);
        addClone(menu.get(), m_form.actionWyslij_plik);
        addClone(menu.get(), m_form.actionUstawienia);
        menu->addHoverAction(m_form.actionOtw_rz_folder_z_danymi_upload_W);
        return menu;
    }
    // Comes after the empty-space return, so the action is renamed only for a menu that offers it.
    retitleHashcodeAction(menu.get());
    addClone(menu.get(), m_form.actionWznow);
    addClone(menu.get(), m_form.actionWstrzymaj);
    menu->addHoverAction(m_form.actionPrzenie_do_kolejki);
    addClone(menu.get(), m_form.actionUsun);
    menu->addHoverAction(m_form.actionPoka_hashcode);
    addModerate(menu.get());
    return menu;
}

std::unique_ptr<MyHoverMenu> ListActions::downloadedListMenu(const QPoint &pos)
{
    auto menu = std::make_unique<MyHoverMenu>(m_form.DownloadedList);
    if (selectForMenu(m_form.DownloadedList, pos)) {
        addClone(menu.get(), m_form.actionUsun);
        menu->addHoverAction(m_form.actionPoka_hashcode);
        addModerate(menu.get());
    }
    // Offered on a row and on empty space alike, since openDownloadFolder() copes with an empty
    // selection.
    menu->addHoverAction(m_form.actionOtw_rz_folder_pobierania);
    return menu;
}

std::unique_ptr<MyHoverMenu> ListActions::uploadedListMenu(const QPoint &pos)
{
    auto menu = std::make_unique<MyHoverMenu>(m_form.UploadedList);
    if (!selectForMenu(m_form.UploadedList, pos)) {
        menu->addHoverAction(m_form.actionOtw_rz_folder_z_danymi_upload_W);
        return menu;
    }
    retitleHashcodeAction(menu.get());
    addClone(menu.get(), m_form.actionUsun);
    menu->addHoverAction(m_form.actionPoka_hashcode);
    addModerate(menu.get());
    return menu;
}

// The offset puts the menu's corner under the pointer, below the header.
void ListActions::showMenu(MyListWidget *list, const QPoint &pos)
{
    // Any list other than the first three gets the menu of the finished uploads.
    std::unique_ptr<MyHoverMenu> menu = list == m_form.DownloadList ? downloadListMenu(pos)
            : list == m_form.UploadList                             ? uploadListMenu(pos)
            : list == m_form.DownloadedList                         ? downloadedListMenu(pos)
                                                                    : uploadedListMenu(pos);
    // exec() returns after the chosen action has been triggered, so the menu and its copies last
    // long enough and are deleted on leaving.
    menu->exec(list->mapToGlobal(pos + QPoint(4, 17)));
}

void ListActions::openModeratorPanel()
{
    if (!sessionRecord.hasRight(RightsFlag::Moderator))
        return;
    // Has no parent, so it is a window of its own and starts with an empty text, unlike the panel
    // moderate() opens.
    auto *panel = new ModPanel(nullptr, QString());
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->show();
}

void ListActions::moderate()
{
    if (!sessionRecord.hasRight(RightsFlag::Moderator))
        return;
    // One hashcode per line, without the wrapping that copying to the clipboard adds.
    QString text;
    for (const Task *task : currentList(false)->selectedTasks())
        text += task->hashcode()->toString() + QLatin1Char('\n');
    auto *panel = new ModPanel(m_window, text);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->show();
}
