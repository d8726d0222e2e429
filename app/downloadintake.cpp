/*
 * Turns hashcodes from several sources into download tasks. Text from the clipboard or a link is
 * searched for keys; with the automatic download on, those that the last password opens go through
 * addKeys() to addTask(), and whatever is left fills a dialog. Feed results reach addTask() by a
 * signal. addTask() itself checks the user's right, the key and its server before it registers a
 * task, so its callers need not.
 */
#include "app/downloadintake.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QUrl>
#include <QUrlQuery>
#include <QWidget>

#include "app/kavrotexts.h"
#include "app/taskintake.h"
#include "core/downloadfolders.h"
#include "core/filepasswords.h"
#include "core/fileserverlist.h"
#include "core/hashcode.h"
#include "core/rsscontroller.h"
#include "core/sessioninfo.h"
#include "core/settingskeys.h"
#include "core/task.h"
#include "core/tasks.h"
#include "core/tools.h"
#include "dialogs/adddownloaddialog.h"
#include "dialogs/showhashcode.h"
#include "platform/messages.h"
#include "widgets/mylistwidget.h"
#include "widgets/programclipboard.h"

DownloadIntake::DownloadIntake(QWidget *window, const Ui::KavroClass &form)
    : QObject(window)
    , m_window(window)
    , m_form(form)
{
}

void DownloadIntake::addTask(const QString &hashcode, const QString &folder, bool queue)
{
    if (!sessionRecord.hasRight(RightsFlag::CanDownload) || hashcode.isEmpty() || folder.isEmpty())
        return;
    // The window is the task's parent from here on, so a refusal below has to delete it, or it
    // would stay among the window's children until the window goes.
    auto *task = new Task(m_window);
    if (!task->hashcode()->parse(hashcode)) {
        Messages::current()->show(Messages::Information,
                                  KavroTexts::tr("Invalid hashcode!"),
                                  KavroTexts::tr("Invalid hashcode!"));
        delete task;
        return;
    }
    const FileServerEntry *server = task->hashcode()->server();
    if (!server || !server->downloadEnabled) {
        Messages::current()->show(
                Messages::Information,
                KavroTexts::tr("Cannot download this file!"),
                KavroTexts::tr("Unfortunately downloads from this server were disabled."));
        delete task;
        return;
    }
    QDir().mkpath(folder);
    task->setFolder(folder);
    task->setUpload(false);
    TaskIntake::registerTask(
            task,
            m_form.DownloadList,
            Tools::fileIcon(Tools::sanitizeFileName(task->hashcode()->fileName()), false));
    // The flag is true when the caller asks for it or the running count is above zero: with queue
    // false and one task running it is true, with none it is false.
    TaskIntake::startOrQueue(task, queue || Tasks::instance()->countRunning(true) > 0);
}

void DownloadIntake::downloadFromText(const QString &text)
{
    QStringList keys = extractHashcodes(text);
    if (keys.isEmpty())
        return;
    if (Tools::store()->value(Key::MainClipboardAutoDownload, false).toBool()) {
        // The first entry wins: a history of A, B gives A for "Last" and, with the default folder
        // D put in front, D for "Default". An empty history ends at D either way.
        QStringList history = DownloadFolders::history();
        if (Tools::store()->value(Key::MainClipboardAutoLocation, QStringLiteral("Last")).toString()
            == QLatin1String("Default"))
            history.prepend(DownloadFolders::defaultFolder());
        const QString folder
                = history.isEmpty() ? DownloadFolders::defaultFolder() : history.first();
        // keys is input and output at once: it comes back holding the keys that were not added,
        // which the dialog below then offers.
        addKeys(keys, folder, FilePasswords::lastDownloadPassword(), &keys);
    }
    if (!keys.isEmpty())
        openDialog(keys.join(QStringLiteral("\r\n")));
}

// Adds the keys that parse and open with password; left receives the others.
void DownloadIntake::addKeys(const QStringList &keys,
                             const QString &folder,
                             const QString &password,
                             QStringList *left)
{
    Tasks *tasks = Tasks::instance();
    // Saving and sorting stay off for the whole batch, so both must be switched on again after the
    // loop; the one Save() then covers all the tasks added.
    tasks->setSaveSuspended(true);
    m_form.DownloadList->setSortingEnabled(false);
    // Collected apart because left may point at the very list the loop walks, as it does in
    // downloadFromText().
    QStringList rest;
    for (const QString &key : keys) {
        Hashcode hashcode;
        if (!hashcode.parse(key) || !hashcode.checkPassword(password)) {
            rest.append(key);
            continue;
        }
        addTask(key, folder, false);
    }
    m_form.DownloadList->setSortingEnabled(true);
    tasks->setSaveSuspended(false);
    tasks->Save(false);
    *left = rest;
}

// The program's own copies come back through a clipboard manager: they are no new text.
void DownloadIntake::checkClipboard()
{
    if (!Tools::store()->value(Key::MainLookForHashcodeInClipboard, false).toBool())
        return;
    const QString text = QApplication::clipboard()->text(QClipboard::Clipboard);
    if (!ProgramClipboard::isOwnText(text))
        downloadFromText(text);
}

void DownloadIntake::openDialog(const QString &text)
{
    auto *dialog = new AddDownloadDialog(m_window, text);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void DownloadIntake::processMessage(const QString &message)
{
    if (message == QLatin1String("check-feed"))
        checkFeeds();
    else
        openLink(message);
}

void DownloadIntake::checkFeeds()
{
    // Lives on the stack, so the connection to addTask() ends with it when this returns.
    RssController feeds(m_window);
    connect(&feeds, &RssController::UpdateReady, this, &DownloadIntake::addTask);
    feeds.CheckFeeds(true);
    if (feeds.hasNewFiles())
        feeds.Download();
    feeds.SaveFeeds();
}

void DownloadIntake::openLink(const QString &message)
{
    const QUrl url(message, QUrl::TolerantMode);
    const QUrlQuery query(url);
    // Links carry their values percent-encoded twice.
    const auto item = [&query](const QString &key) {
        // The query lookup undoes one layer and fromPercentEncoding() the other: "a%2520b" becomes
        // "a%20b" and then "a b".
        return QString::fromUtf8(QByteArray::fromPercentEncoding(
                query.queryItemValue(key, QUrl::FullyDecoded).toLatin1()));
    };
    const QString host = url.host(QUrl::FullyDecoded).toLower();
    if (host == QLatin1String("upload")) {
        const QString password = item(QStringLiteral("password"));
        emit uploadRequested(password.isEmpty() ? FilePasswords::defaultPassword() : password);
    } else if (host == QLatin1String("download")) {
        downloadFromText(item(QStringLiteral("hashcode")));
    } else if (host == QLatin1String("edit")) {
        auto *dialog = new ShowHashcode(m_window, item(QStringLiteral("hashcode")), false);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // A dialog found disabled is not shown, so no close would ever delete it; deleteLater()
        // frees it instead.
        if (dialog->isEnabled())
            dialog->show();
        else
            dialog->deleteLater();
    }
}
