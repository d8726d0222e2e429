/*
 * Drives the program's main window through the ways a link, key or file reaches it (direct calls,
 * copied text, dropped files, messages and a second process) and checks the tasks, dialogs and
 * message boxes that result. A local peer process plays the service; one login in initTestCase
 * serves the tests, and init builds a fresh window, temporary folder and recording fakes for each
 * row. State is shared through singletons and the settings store, so init puts back the saved
 * session and clears the Main settings. The last test closes that window and runs the whole
 * program against a second peer, then has to point settings and login back at the first.
 */
#include <QtTest>

#include <QClipboard>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <limits>
#include <memory>

#include "app/commandline.h"
#include "app/kavro.h"
#include "app/runmainwindow.h"
#include "core/abstractprovider.h"
#include "core/fileserverentry.h"
#include "core/fileserverlist.h"
#include "core/filepasswords.h"
#include "core/hashcode.h"
#include "core/kavrohostclient.h"
#include "core/ratecontroller.h"
#include "core/sessioninfo.h"
#include "core/task.h"
#include "core/tasks.h"
#include "core/tools.h"
#include "core/userauth.h"
#include "dialogs/adddownloaddialog.h"
#include "dialogs/showhashcode.h"
#include "peerprocess.h"
#include "platform/singleapplication.h"
#include "queuefixtures.h"
#include "recordingdesktopservices.h"
#include "recordingmessages.h"
#include "recordingtrayservices.h"
#include "recordinguploadchooser.h"
#include "taskfixtures.h"
#include "testsupport.h"
#include "widgets/mylistwidget.h"
#include "widgets/programclipboard.h"
#include "windowfixtures.h"

using namespace QueueFixtures;

namespace {

// Upper bound in milliseconds for finished transfers and for a lost connection; a wait ends as
// soon as its condition holds.
constexpr int WaitMs = 60000;
// A failed wait is tried again at twice its length: the handed link's waits stay short, so
// that a failure is reported before the test's watchdog ends the program.
constexpr int HandOverWaitMs = 20000;
// A second server announced by the service next to server 11. Its free space is kept at 0, and a
// key that names it is expected to be refused for download.
constexpr qint32 DisabledServer = 12;
// Written to the rate controller before the handed-over download. It differs from the 65536
// expected for the limited account, so a limit left unset by the window shows up in the
// comparison.
constexpr int Untouched = 12345;

QSettings *store()
{
    return Tools::instance()->settings();
}

// A key on the service's server 11 (or another) for a file of that name, locked when a
// password is given.
QString lockedKey(const QString &name, const QString &password, qint32 server = 11)
{
    // Counts on over the whole run, so two keys never share a path even when their file names
    // match: the first call gives f223456781, the next f223456782. The test for a password is
    // isNull, so an empty but non-null password is still passed to setPassword.
    static int serial = 0;
    Hashcode key;
    key.setServerId(server);
    key.setFileName(name);
    key.setPath(QStringLiteral("KavroUploads/f%1").arg(223456780 + ++serial));
    key.setSize(1000);
    key.setHashModifier(99);
    if (!password.isNull())
        key.setPassword(password);
    return key.generate();
}

// The form a link parameter takes here: "&" becomes "%26" and then "%2526". After one decoding it
// is still "%26", so it cannot split the query.
QString twiceEncoded(const QString &text)
{
    return QString::fromLatin1(
            QUrl::toPercentEncoding(QString::fromLatin1(QUrl::toPercentEncoding(text))));
}

// Statuses in list order, so one comparison covers the number of tasks, their order and which of
// them started.
QList<int> statuses(const QList<Task *> &tasks)
{
    QList<int> found;
    for (const Task *task : tasks)
        found.append(task->status());
    return found;
}

// Direct children only: a dialog nested in another widget of the window is not counted.
template<typename Dialog>
QList<Dialog *> dialogsOf(QWidget *window)
{
    return window->findChildren<Dialog *>(QString(), Qt::FindDirectChildrenOnly);
}

// Looks only at lines from index from on, and returns a null string while none matches, which lets
// callers poll it until the announcement arrives.
QString lineWithDeleteKey(const PeerProcess &peer, int from, const QString &key)
{
    for (const QString &line : linesSince(peer, from, {"upload-registered "})) {
        if (field(line, "delete-key") == key)
            return line;
    }
    return QString();
}

// The key of a receipt, whose lines the receipt wraps.
QString receiptKey(const QString &path)
{
    QFile receipt(path);
    if (!receipt.open(QIODevice::ReadOnly))
        return QString();
    // Section 1 runs to the end of the text, so the wrapped pieces of the key are all in it;
    // joining them without the line breaks gives the key in one piece.
    const QString text = QString::fromUtf8(receipt.readAll());
    return text.section("Hashcode: ", 1).split("\r\n", Qt::SkipEmptyParts).join(QString());
}

// Sends enter, move and drop in the order a real drag has, since a view takes a drop as the end of
// a drag it has accepted. The events go to the viewport, where item views receive drags. sendEvent
// returns after handling, so the local mime data outlives its use.
void dropFiles(MyListWidget *list, const QStringList &paths)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    mime.setUrls(urls);
    const QPoint pos(20, 20);
    QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &enter);
    QDragMoveEvent move(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &move);
    QDropEvent drop(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &drop);
}

// The download limit the window hands over on the first pass of the event loop in which a
// download moves: on loopback an unlimited download may end before the window's own timer.
class LimitWatch : public QObject
{
public:
    // An interval of 0 makes the timer fire on every pass of the event loop, so a download that
    // lives only briefly can still be caught.
    explicit LimitWatch(Kavro *window)
        : m_window(window)
    {
        connect(&m_timer, &QTimer::timeout, this, &LimitWatch::sample);
        m_timer.start(0);
    }

    // Stays -1 until a moving download has been seen, which tells "never sampled" apart from a
    // limit that was read.
    int limit = -1;

private:
    void sample()
    {
        for (const Task *task : Tasks::instance()->tasks()) {
            if (task->isUpload() || !task->isActive())
                continue;
            // The window is made to set its limit now instead of at its next timer tick, and the
            // result is read straight afterwards. Stopping the timer then keeps this first
            // reading: later changes do not overwrite it.
            QMetaObject::invokeMethod(m_window, "UpdateSpeeds");
            limit = RateController::instance()->downloadLimit();
            m_timer.stop();
            return;
        }
    }

    // Not owned; the window has to outlive the watch, as it does where the watch is a local
    // variable of runHandOver.
    Kavro *m_window;
    QTimer m_timer;
};

} // namespace

// Qt Test runs the private slots in the order of their declaration, calling init and cleanup
// around every row that a _data slot supplies. The private helpers below are not slots, so they
// are not run as tests.
class TestKavroIntake : public QObject
{
    Q_OBJECT

public:
    explicit TestKavroIntake(SingleApplication &app)
        : m_app(app)
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void addDownloadTask_data();
    void addDownloadTask();
    void refusals_data();
    void refusals();
    void downloadFromText_data();
    void downloadFromText();
    void targetFolder_data();
    void targetFolder();
    void clipboard_data();
    void clipboard();
    void processMessage_data();
    void processMessage();
    void feedCheckAddsNewFiles();
    void droppedFiles();
    void uploadBatch_data();
    void uploadBatch();
    void uploadToAServerNoKeyCarries();
    void uploadsAnnouncedWithReceipts();
    void anonymousAnnouncesWithoutKey();
    void premiumDownloadOpensPayments();
    void premiumDownloadClosedWhileWaiting();
    void handedOverLink_data();
    void handedOverLink();

private:
    QList<Task *> tasks() const { return Tasks::instance()->tasks(); }
    QString writeFile(const QString &name, qint64 size);
    static void setFreeSpace(qint64 bytes);
    AddDownloadDialog *openDialog();
    void runHandOver(Kavro &window, bool automatic, bool limited);
    bool returnToService(PeerProcess &current);
    static bool dropConnection(PeerProcess &current);

    // Needed by the last test alone, which hands it to runMainWindow.
    SingleApplication &m_app;
    PeerProcess m_peer;
    // Read from the settings once the first service is up, so that returnToService can write it
    // back after another service has been used.
    int m_fileServerPort = 0;
    QString m_webHost;
    // The session as the login left it. Tests change rights, flags or the size limit in the global
    // sessionRecord, and init copies this one back.
    SessionInfo m_session;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RecordingDesktopServices> m_desktop;
    std::unique_ptr<RecordingMessages> m_messages;
    std::unique_ptr<RecordingUploadChooser> m_chooser;
    // Declared last and so destroyed first: the window goes while the fakes and the folder
    // declared above it still exist.
    std::unique_ptr<Kavro> m_window;
};

void TestKavroIntake::initTestCase()
{
    AbstractProvider::registerMetaTypes();
    // Without the fixtures' lists: the window's own lists hold the rows.
    QVERIFY(TransferFixtures::startService(
            m_peer,
            {"--file-server",
             QStringLiteral("%1:127.0.0.1:100000000::d").arg(DisabledServer),
             "--web-port",
             "0"}));
    m_fileServerPort = store()->value("Connection/FSPort").toInt();
    // Port 0 leaves the choice to the system, and the service reports the result on a line of its
    // own; the part after the first space is the port number.
    m_webHost = m_peer.address() + ':' + m_peer.waitFor("web-port ").section(' ', 1);
    store()->setValue("Connection/WebHost", m_webHost);
    // The copy has to follow the login, which is what fills sessionRecord.
    QVERIFY(logIn("free"));
    m_session = sessionRecord;
}

void TestKavroIntake::init()
{
    // After a failed init no cleanup ran: the old fakes go first, or their removal would
    // uninstall the new ones and a real chooser would wait for a click.
    m_chooser.reset();
    m_messages.reset();
    m_desktop.reset();
    m_desktop = std::make_unique<RecordingDesktopServices>();
    m_messages = std::make_unique<RecordingMessages>();
    m_chooser = std::make_unique<RecordingUploadChooser>();
    m_dir = std::make_unique<QTemporaryDir>();
    // Removing the group drops all keys below it, so a row starts without the choices of the row
    // before; the two folders are then set inside the temporary directory.
    store()->remove(QStringLiteral("Main"));
    store()->setValue(QStringLiteral("Main/UploadsFolder"), m_dir->filePath("receipts"));
    store()->setValue(QStringLiteral("Main/DownloadsFolder"), m_dir->filePath("downloads/"));
    sessionRecord = m_session;
    FileServerList::instance()->setLastSpaceRefresh(QDateTime::currentDateTime());
    setFreeSpace(100000000);
    // The window would load what the last test saved.
    QFile::remove(TaskFixtures::taskFilePath());
    // Collects warnings issued while the window is built; a single one fails the row before its
    // test body starts.
    QStringList warnings;
    m_window = WindowFixtures::buildWindow(
            m_session.accountFlags, RightsFlag::CanDownload | RightsFlag::CanUpload, &warnings);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
}

void TestKavroIntake::cleanup()
{
    // Tasks go first, as they are children of the window. The window goes before the fakes, so
    // that anything it asks or opens while closing still reaches them, and the folder goes after
    // its users.
    clearTasks();
    WindowFixtures::closeWindow(m_window);
    m_chooser.reset();
    m_messages.reset();
    m_desktop.reset();
    m_dir.reset();
    setFreeSpace(100000000);
}

// Uploads go to server 11 only: the other one is not where the service listens.
void TestKavroIntake::setFreeSpace(qint64 bytes)
{
    // The results of find are used directly, so both servers must be in the list under these ids
    // when this runs.
    FileServerList::instance()->find(TransferFixtures::ServerId)->freeSpace = bytes;
    FileServerList::instance()->find(DisabledServer)->freeSpace = 0;
}

QString TestKavroIntake::writeFile(const QString &name, qint64 size)
{
    // The name may carry a subfolder such as "a/x.bin", which is created first. The content
    // depends on the size through pattern, so a downloaded copy can be compared later; on failure
    // the returned path is null.
    const QString path = m_dir->filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    return QueueFixtures::writeFile(path, pattern(size)) ? path : QString();
}

void TestKavroIntake::addDownloadTask_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("queueOnly");
    QTest::addColumn<int>("status");
    QTest::newRow("nothing running") << false << false << int(Task::Starting);
    QTest::newRow("one download running") << true << false << int(Task::Queued);
    QTest::newRow("queue only") << false << true << int(Task::Queued);
}

void TestKavroIntake::addDownloadTask()
{
    QFETCH(bool, running);
    QFETCH(bool, queueOnly);
    QFETCH(int, status);
    if (running)
        WindowFixtures::addRunningTask(m_window->form().DownloadList, "running.bin", false);
    const QString folder = m_dir->filePath("new/deeper");
    m_window->AddDownloadTask(lockedKey("a.bin", QString()), folder, queueOnly);
    // A new task is appended, so it is the last one even in the row where a running task was added
    // before it.
    Task *task = tasks().last();
    QCOMPARE(task->status(), status);
    QCOMPARE(task->folder(), folder);
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(task->activeRow());
    QCOMPARE(task->parent(), m_window.get());
    // The status above is compared before the event loop runs again, while the task is still
    // starting. Here the loop runs until the start has moved on, which shows that the task was
    // really started and not just marked.
    if (status == Task::Starting)
        QTRY_VERIFY(task->status() != Task::Starting);
}

void TestKavroIntake::refusals_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("rights");
    QTest::addColumn<QStringList>("boxes");
    const int all = RightsFlag::CanDownload | RightsFlag::CanUpload;
    QTest::newRow("invalid key") << "<-hnothing->" << all << QStringList{"Invalid hashcode!"};
    QTest::newRow("downloads disabled") << lockedKey("d.bin", QString(), DisabledServer) << all
                                        << QStringList{"Cannot download this file!"};
    // A missing right is refused silently, unlike the two rows above, which show a box.
    QTest::newRow("no download right")
            << lockedKey("r.bin", QString()) << int(RightsFlag::CanUpload) << QStringList();
}

void TestKavroIntake::refusals()
{
    QFETCH(QString, key);
    QFETCH(int, rights);
    QFETCH(QStringList, boxes);
    sessionRecord.rights = rights;
    m_window->AddDownloadTask(key, m_dir->path(), false);
    QCOMPARE(m_messages->titles(), boxes);
    QVERIFY(tasks().isEmpty());
    // The list alone would not show a task that was created for the window and then left out of
    // the queue; it would still be found here as a child.
    QVERIFY(m_window->findChildren<Task *>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
}

void TestKavroIntake::downloadFromText_data()
{
    // passwords makes one key per entry, a null entry giving a key without a password. left holds
    // indexes into those keys, naming the ones expected in the dialog, and saves is how often the
    // task list may be saved.
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<QStringList>("passwords");
    QTest::addColumn<QList<int>>("started");
    QTest::addColumn<QList<int>>("left");
    QTest::addColumn<int>("saves");
    QTest::newRow("two matching keys")
            << true << QStringList{QString(), "pw"} << QList<int>{Task::Starting, Task::Queued}
            << QList<int>{} << 1;
    // The remembered password is "pw": key 0 matches it and starts, key 1 is locked with "other"
    // and is left, so the dialog shows key 1 alone.
    QTest::newRow("one wrong password") << true << QStringList{"pw", "other"}
                                        << QList<int>{Task::Starting} << QList<int>{1} << 1;
    QTest::newRow("automatic download off")
            << false << QStringList{QString(), "pw"} << QList<int>{} << QList<int>{0, 1} << 0;
}

void TestKavroIntake::downloadFromText()
{
    QFETCH(bool, automatic);
    QFETCH(QStringList, passwords);
    QFETCH(QList<int>, started);
    QFETCH(QList<int>, left);
    QFETCH(int, saves);
    store()->setValue("Main/ClipboardAutoDownload", automatic);
    store()->setValue("Main/LastDownloadPassword", "pw");
    QStringList keys;
    for (const QString &password : passwords)
        keys.append(lockedKey(QStringLiteral("t%1.bin").arg(keys.size()), password));
    // Counts saves for the whole text: two keys added together are expected to give one save, not
    // two.
    QSignalSpy saved(Tasks::instance(), &Tasks::saved);
    QMetaObject::invokeMethod(m_window.get(),
                              "downloadFromText",
                              Q_ARG(QString, "some text " + keys.join(" and ") + " around"));
    QCOMPARE(saved.size(), saves);
    QCOMPARE(statuses(tasks()), started);
    const QList<AddDownloadDialog *> dialogs = dialogsOf<AddDownloadDialog>(m_window.get());
    QCOMPARE(dialogs.size(), left.isEmpty() ? 0 : 1);
    if (left.isEmpty())
        return;
    // The dialog lists the remaining keys one per line, in the order they had in the text.
    QStringList expected;
    for (int index : left)
        expected.append(keys.at(index));
    QCOMPARE(dialogs.first()->hashcodeEdit()->toPlainText(), expected.join("\n"));
}

void TestKavroIntake::targetFolder_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QVariant>("history");
    QTest::addColumn<QString>("folder");
    // An invalid variant means that the history is not stored at all, a different case from a
    // stored but empty list. Both are expected to fall back to the downloads folder.
    const QVariant none;
    QTest::newRow("default") << "Default" << QVariant(QStringList{"/tmp/last/"}) << "downloads/";
    QTest::newRow("last") << "Last" << QVariant(QStringList{"/tmp/last/", "/tmp/older/"})
                          << "/tmp/last/";
    QTest::newRow("last, empty history") << "Last" << QVariant(QStringList()) << "downloads/";
    QTest::newRow("last, no history") << "Last" << none << "downloads/";
}

void TestKavroIntake::targetFolder()
{
    QFETCH(QString, location);
    QFETCH(QVariant, history);
    QFETCH(QString, folder);
    store()->setValue("Main/ClipboardAutoDownload", true);
    store()->setValue("Main/ClipboardAutoLocation", location);
    if (history.isValid())
        store()->setValue("Main/DownloadDirHistory", history);
    QMetaObject::invokeMethod(
            m_window.get(), "downloadFromText", Q_ARG(QString, lockedKey("f.bin", QString())));
    QCOMPARE(tasks().size(), 1);
    // A row with a relative folder means one inside the temporary directory, whose path is known
    // only once init has run.
    const QString expected = folder.startsWith('/') ? folder : m_dir->filePath(folder);
    QCOMPARE(tasks().first()->folder(), expected);
}

void TestKavroIntake::clipboard_data()
{
    QTest::addColumn<QVariant>("watch");
    QTest::addColumn<bool>("ownCopy");
    QTest::addColumn<bool>("dialog");
    QTest::newRow("watched") << QVariant(true) << false << true;
    // Without a stored value the clipboard is not watched.
    QTest::newRow("setting absent") << QVariant() << false << false;
    QTest::newRow("the program's own copy") << QVariant(true) << true << false;
}

// Set as another program sets it; the program's own copy is ignored also when a clipboard
// manager sets the same text again afterwards.
void TestKavroIntake::clipboard()
{
    QFETCH(QVariant, watch);
    QFETCH(bool, ownCopy);
    QFETCH(bool, dialog);
    // The status bar's toggle stores its own default when the window is built.
    store()->remove("Main/LookForHashcodeInClipboard");
    if (watch.isValid())
        store()->setValue("Main/LookForHashcodeInClipboard", watch);
    const QString key = lockedKey("c.bin", QString());
    if (ownCopy)
        ProgramClipboard::setText(key);
    QApplication::clipboard()->setText(key);
    // Lets the clipboard's change notice and anything queued by it run first. Without this the
    // rows that expect no dialog could pass simply because nothing had happened yet.
    QCoreApplication::processEvents();
    const QList<AddDownloadDialog *> dialogs = dialogsOf<AddDownloadDialog>(m_window.get());
    QCOMPARE(dialogs.size(), dialog ? 1 : 0);
    if (dialog)
        QCOMPARE(dialogs.first()->hashcodeEdit()->toPlainText(), key);
}

void TestKavroIntake::processMessage_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("chooserPasswords");
    QTest::addColumn<QString>("dialogKey");
    // Holds a space, letters outside ASCII and the characters that separate parts of a query, so a
    // password decoded too early or too seldom would come out different.
    const QString password = QString::fromUtf8("zaż ółć&?=");
    const QString key = lockedKey("m.bin", QString());
    QTest::newRow("check-feed") << "check-feed" << QStringList() << QString();
    QTest::newRow("upload, password encoded twice")
            << "kavro://upload/?password=" + twiceEncoded(password) << QStringList{password}
            << QString();
    QTest::newRow("Upload in capitals") << "kavro://Upload/?password=" + twiceEncoded(password)
                                        << QStringList{password} << QString();
    // A link without a password falls back to the stored default, which the test sets to "default
    // pw".
    QTest::newRow("upload without password")
            << "kavro://upload/" << QStringList{"default pw"} << QString();
    QTest::newRow("download") << "kavro://download/?hashcode=" + twiceEncoded(key) << QStringList()
                              << key;
    QTest::newRow("edit, bad key")
            << "kavro://edit/?hashcode=" + twiceEncoded("<-hbad->") << QStringList() << QString();
    // A key without the link scheme is ignored when it comes as a message, although the same text
    // in the clipboard may open the dialog.
    QTest::newRow("bare hashcode") << key << QStringList() << QString();
}

void TestKavroIntake::processMessage()
{
    QFETCH(QString, message);
    QFETCH(QStringList, chooserPasswords);
    QFETCH(QString, dialogKey);
    store()->setValue("Main/DefaultPassword", "default pw");
    m_window->ProcessMessage(message);
    // Deletes objects already handed to deleteLater, so that a dialog which was opened and closed
    // within the message is not counted as open.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(m_chooser->passwords, chooserPasswords);
    QVERIFY(tasks().isEmpty());
    QVERIFY(dialogsOf<ShowHashcode>(m_window.get()).isEmpty());
    const QList<AddDownloadDialog *> dialogs = dialogsOf<AddDownloadDialog>(m_window.get());
    QCOMPARE(dialogs.size(), dialogKey.isEmpty() ? 0 : 1);
    if (!dialogKey.isEmpty())
        QCOMPARE(dialogs.first()->hashcodeEdit()->toPlainText(), dialogKey);
    QVERIFY(m_messages->messages.isEmpty());
}

// The feed check ends within the message: the feed's new key is a task in the feed's folder, and
// the cache it saved keeps the next check from offering the key again.
void TestKavroIntake::feedCheckAddsNewFiles()
{
    const QString key = lockedKey("feed.bin", QString());
    const QString body = m_dir->filePath("feed.html");
    QVERIFY(QueueFixtures::writeFile(body,
                                     "<html><body><p>" + key.toUtf8() + "</p></body></html>"));
    // The service must serve the page under this path before the check asks for it.
    m_peer.command("feed /intake " + body);
    const QString folder = m_dir->filePath("feeds/");
    store()->setValue("Feed-1/Source", "http://" + m_webHost + "/intake");
    store()->setValue("Feed-1/Active", true);
    store()->setValue("Feed-1/Destination", folder);
    // Queued, so that nothing is transferred.
    store()->setValue("Feed/DownloadAutomatically", false);

    m_window->ProcessMessage("check-feed");
    QCOMPARE(tasks().size(), 1);
    QCOMPARE(tasks().first()->hashcode()->fileName(), QStringLiteral("feed.bin"));
    QCOMPARE(tasks().first()->folder(), folder);
    QCOMPARE(tasks().first()->status(), int(Task::Queued));
    // The source still offers the same key, so an unchanged count shows that it was recognised as
    // known.
    m_window->ProcessMessage("check-feed");
    QCOMPARE(tasks().size(), 1);
    QVERIFY(m_messages->messages.isEmpty());
    // These groups lie outside Main, which is the one init clears, so they are removed here to
    // keep later windows free of this feed.
    store()->remove("Feed-1");
    store()->remove("Feed");
}

// Only the local, existing, regular files become uploads, in one batch.
void TestKavroIntake::droppedFiles()
{
    const QString first = writeFile("one.bin", 100);
    const QString second = writeFile("two.bin", 100);
    QDir().mkpath(m_dir->filePath("folder"));
    // The three entries to be skipped stand before the two real files, so the test also shows that
    // a rejected entry does not end the batch.
    QMetaObject::invokeMethod(m_window.get(),
                              "processDroppedFiles",
                              Q_ARG(QList<QUrl>,
                                    (QList<QUrl>{QUrl("http://example.test/x.bin"),
                                                 QUrl::fromLocalFile(m_dir->filePath("gone.bin")),
                                                 QUrl::fromLocalFile(m_dir->filePath("folder")),
                                                 QUrl::fromLocalFile(first),
                                                 QUrl::fromLocalFile(second)})));
    QCOMPARE(tasks().size(), 2);
    QCOMPARE(tasks().at(0)->hashcode()->fileName(), QString("one.bin"));
    QCOMPARE(tasks().at(1)->hashcode()->fileName(), QString("two.bin"));
    // One upload runs at a time: the first file starts and the second waits in the queue.
    QCOMPARE(statuses(tasks()), (QList<int>{Task::Starting, Task::Queued}));
    QVERIFY(m_chooser->passwords.isEmpty());
}

void TestKavroIntake::uploadBatch_data()
{
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::addColumn<qint64>("maximum");
    QTest::addColumn<qint64>("freeSpace");
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<QStringList>("boxes");
    // One GiB, far above the sizes used, so that the maximum plays no part in the rows that test
    // something else.
    const qint64 big = qint64(1) << 30;
    QTest::newRow("three files") << QList<qint64>{100, 100, 100} << big << qint64(100000000)
                                 << QList<int>{Task::Starting, Task::Queued, Task::Queued}
                                 << QStringList();
    // The limit itself is already too big: with a maximum of 1000, a file of 1000 bytes is refused
    // and the 999 bytes of the next row pass.
    QTest::newRow("exactly the maximum") << QList<qint64>{1000} << qint64(1000) << qint64(100000000)
                                         << QList<int>{} << QStringList{"File is too big!"};
    QTest::newRow("one byte less") << QList<qint64>{999} << qint64(1000) << qint64(100000000)
                                   << QList<int>{Task::Starting} << QStringList();
    // Zero does not mean unlimited. Each file is refused with a box of its own, so the first
    // refusal does not stop the batch.
    QTest::newRow("maximum 0") << QList<qint64>{10, 10} << qint64(0) << qint64(100000000)
                               << QList<int>{}
                               << QStringList{"File is too big!", "File is too big!"};
    // The first file takes 1000 of the 1500 bytes as soon as it is added, before it is
    // transferred. The 500 left are too few for the second, which gets the box.
    QTest::newRow("space taken by the first")
            << QList<qint64>{1000, 1000} << big << qint64(1500) << QList<int>{Task::Starting}
            << QStringList{"Cannot upload."};
}

void TestKavroIntake::uploadBatch()
{
    QFETCH(QList<qint64>, sizes);
    QFETCH(qint64, maximum);
    QFETCH(qint64, freeSpace);
    QFETCH(QList<int>, expected);
    QFETCH(QStringList, boxes);
    sessionRecord.maxUploadSize = maximum;
    setFreeSpace(freeSpace);
    // The fake chooser answers with these files, in this order, when the action below asks for a
    // selection.
    for (int i = 0; i < sizes.size(); ++i)
        m_chooser->files.append(writeFile(QStringLiteral("u%1.bin").arg(i), sizes.at(i)));
    m_window->form().actionWyslij_plik->trigger();
    QCOMPARE(m_chooser->titles, QStringList{"Select file to upload"});
    // Not the program's folder, which may be a build folder or not the user's at all.
    QCOMPARE(m_chooser->folders, QStringList{QDir::homePath()});
    QCOMPARE(statuses(tasks()), expected);
    QCOMPARE(m_messages->titles(), boxes);
}

// A server id from the login host that a key's record cannot carry makes no key and no task.
void TestKavroIntake::uploadToAServerNoKeyCarries()
{
    FileServerEntry *entry = FileServerList::instance()->find(TransferFixtures::ServerId);
    entry->id = std::numeric_limits<qint32>::max();
    m_chooser->files.append(writeFile(QStringLiteral("far.bin"), 100));
    m_window->form().actionWyslij_plik->trigger();
    // Put back through the kept pointer, as a search for the old id would not find the entry now.
    // It comes before the comparisons because a failing one leaves the function, and cleanup looks
    // the server up by this id.
    entry->id = TransferFixtures::ServerId;
    QCOMPARE(statuses(tasks()), QList<int>());
    QCOMPARE(m_messages->titles(), QStringList{"Cannot upload."});
}

// Two files of one name: both announced, both with a receipt of their own, both uploaded, and
// a receipt's key brings the file back.
void TestKavroIntake::uploadsAnnouncedWithReceipts()
{
    const QString name = QString::fromUtf8("ręka.dat");
    const QString first = writeFile("a/" + name, 3000);
    const QString second = writeFile("b/" + name, 5000);
    // Taken before the upload starts, so that lines of earlier tests are skipped and none of this
    // one's can be missed.
    const int from = m_peer.lines().size();
    m_chooser->files = QStringList{first, second};
    m_chooser->typed = "secret";
    m_window->form().actionWyslij_plik->trigger();
    QCOMPARE(statuses(tasks()), (QList<int>{Task::Starting, Task::Queued}));
    QVERIFY(waitAllDone(tasks(), WaitMs));

    // Earlier tests' announcements may still arrive: each task finds its own by its key.
    QStringList lines;
    for (const Task *task : tasks()) {
        QString line;
        // The assignment is part of the polled condition: the lines are searched again at every
        // try, and the last result stays in line for the checks below.
        QTRY_VERIFY(!(line = lineWithDeleteKey(m_peer, from, task->password())).isEmpty());
        lines.append(line);
    }
    for (int i = 0; i < 2; ++i) {
        const QString &line = lines.at(i);
        QCOMPARE(field(line, "server"), QString("11"));
        // The lookahead counts exactly nine digits anywhere in the name, and the rest allows just
        // letters and digits before ".bin". For example "ab123456789c.bin" matches, while the same
        // name with eight digits does not. The ending is .bin although the uploaded file ends in
        // .dat.
        QVERIFY2(QRegularExpression("^(?=(?:[^0-9]*[0-9]){9}[^0-9]*$)[A-Za-z0-9]+\\.bin$")
                         .match(field(line, "path"))
                         .hasMatch(),
                 qPrintable(line));
        QVERIFY(!field(line, "key").isEmpty());
        QCOMPARE(field(line, "password"), QString("secret"));
        // The task's password serves as the delete key and has 32 lowercase hexadecimal digits; it
        // is not the password typed in the chooser.
        QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(field(line, "delete-key")).hasMatch());
        QCOMPARE(field(line, "fields"), QString("ok"));
    }

    const QString receipts = m_dir->filePath("receipts/");
    // The second receipt gets a number instead of replacing the first, which would lose the first
    // upload's delete key.
    const QStringList names{name + ".txt", name + " (2).txt"};
    for (int i = 0; i < 2; ++i) {
        QFile receipt(receipts + names.at(i));
        QVERIFY2(receipt.open(QIODevice::ReadOnly), qPrintable(receipt.fileName()));
        // User-only: nothing for the group or others.
        QCOMPARE(int(receipt.permissions() & 0x0077), 0);
        QVERIFY(receipt.permissions().testFlag(QFileDevice::WriteOwner));
        const QString text = QString::fromUtf8(receipt.readAll());
        const Task *task = tasks().at(i);
        QVERIFY(text.startsWith("File name: " + name + "\r\nFile size: "));
        QVERIFY(text.contains("\r\nPassword to file: secret\r\nDelete key: " + task->password()
                              + "\r\nHashcode: "));
        const QStringList keyLines
                = text.section("Hashcode: ", 1).split("\r\n", Qt::SkipEmptyParts);
        // A key that needs several lines is broken after 60 characters, while a shorter one stays
        // on a single line of its own length.
        QVERIFY(keyLines.first().size() == 60 || keyLines.size() == 1);
        QCOMPARE(keyLines.join(QString()), task->hashcode()->toString());
    }

    // Built from the text form, as a receipt's reader would have it. The refused password shows
    // that the key is locked with the one typed.
    Hashcode key(tasks().at(0)->hashcode()->toString());
    QVERIFY(!key.checkPassword("wrong"));
    const QString target = m_dir->filePath("back/");
    m_window->AddDownloadTask(key.toString(), target, false);
    Task *download = tasks().last();
    QVERIFY(waitAllDone({download}, WaitMs));
    // Both uploads have the same name, so the 3000 bytes prove that the key led to the first file
    // and not to the 5000 of the second.
    QCOMPARE(readFile(target + name), pattern(3000));
}

// The anonymous account has no password to lock the key with, and still announces the upload.
void TestKavroIntake::anonymousAnnouncesWithoutKey()
{
    // Changed after the window was built, so the flag is read when the upload is made; init
    // restores the session for the next test.
    sessionRecord.accountFlags = AccountFlag::Anonymous;
    const int from = m_peer.lines().size();
    m_chooser->files = QStringList{writeFile("anon.bin", 100)};
    m_window->form().actionWyslij_plik->trigger();
    QCOMPARE(tasks().size(), 1);
    QString line;
    QTRY_VERIFY(!(line = lineWithDeleteKey(m_peer, from, tasks().first()->password())).isEmpty());
    // With no key in the announcement, the line can be told from others by the delete key alone,
    // which is why the search above uses it.
    QCOMPARE(field(line, "key"), QString());
    QCOMPARE(field(line, "fields"), QString("ok"));
}

AddDownloadDialog *TestKavroIntake::openDialog()
{
    auto *dialog = new AddDownloadDialog(m_window.get(), lockedKey("p.bin", QString()));
    // The dialog deletes itself when closed, so callers must not keep the pointer beyond that. One
    // that is never closed goes with the window, its parent.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    return dialog;
}

void TestKavroIntake::premiumDownloadOpensPayments()
{
    // Present just for the click and cleared before the first check, so that a failing check
    // cannot leave the credentials to later tests.
    storedUserData = UserAuth("free", "free").encodeStoredCredentials();
    openDialog()->premiumButton()->click();
    storedUserData.clear();
    QCOMPARE(m_desktop->urls.size(), 1);
    const QUrl url = m_desktop->urls.first();
    // The authority is host and port together, so this also shows that the page is opened on the
    // configured web host.
    QCOMPARE(url.authority(), m_webHost);
    QCOMPARE(url.path(), QString("/payments.html"));
    QVERIFY2(QUrlQuery(url).queryItemValue("guid").startsWith("guid-1001-"),
             qPrintable(url.toString()));
}

// The fetch waits in an event loop of its own, in which the dialog goes; the silent host's end
// then ends the fetch.
void TestKavroIntake::premiumDownloadClosedWhileWaiting()
{
    // Held by a pointer so that the process can be ended from inside the click below, at a moment
    // the test chooses.
    auto silent = std::make_unique<PeerProcess>();
    QVERIFY(silent->start({"--login-ports", "0", "--web-port", "0", "--web-silent"}));
    store()->setValue("Connection/WebHost",
                      silent->address() + ':' + silent->waitFor("web-port ").section(' ', 1));
    AddDownloadDialog *dialog = openDialog();
    bool asked = false;
    bool gone = false;
    // The host is released by a timer and not in this handler, which runs in the middle of the
    // dialog's destruction. The fetch therefore ends after the dialog is completely gone, the case
    // under test.
    QObject::connect(dialog, &QObject::destroyed, [&] {
        gone = true;
        QTimer::singleShot(0, [&] { silent.reset(); });
    });
    // Set up before the click, because the click does not return while the fetch waits. The timer
    // fires in the fetch's own event loop, waits until the request has reached the host, and then
    // closes the dialog.
    QTimer::singleShot(0, [&] {
        asked = !silent->waitFor("web POST /login.html").isEmpty();
        dialog->close();
    });
    dialog->premiumButton()->click();
    // Restored before the checks, since a failing one would return and leave later tests pointed
    // at the silent host.
    store()->setValue("Connection/WebHost", m_webHost);
    QVERIFY(asked);
    QVERIFY(gone);
    // No event loop runs between the click and this line, so an empty pointer shows that the host
    // went while the click was still waiting.
    QVERIFY(!silent);
    QVERIFY(m_desktop->urls.isEmpty());
}

void TestKavroIntake::handedOverLink_data()
{
    QTest::addColumn<QString>("account");
    // Extra arguments for the service. An empty list also tells runHandOver to expect no download
    // limit and no speed in the title.
    QTest::addColumn<QStringList>("limits");
    QTest::addColumn<bool>("automatic");
    QTest::newRow("free account, through the dialog")
            << "free" << QStringList{"--limits", "64,0"} << false;
    QTest::newRow("premium account, at once") << "premium" << QStringList() << true;
}

// The program as it runs, against a service of the row's account kind: dropped uploads leave
// receipts, and a second program hands the first receipt's key over as a link.
void TestKavroIntake::handedOverLink()
{
    QFETCH(QString, account);
    QFETCH(QStringList, limits);
    QFETCH(bool, automatic);
    // runMainWindow builds a window of its own, and the two must not share the task list.
    WindowFixtures::closeWindow(m_window);
    RecordingTrayServices tray;
    PeerProcess peer;
    QVERIFY(TransferFixtures::startService(peer, limits + QStringList{"--web-port", "0"}));
    // The client stays connected to the first service until told otherwise; without this the
    // program would not log in to the new one.
    QVERIFY(dropConnection(m_peer));
    store()->setValue("Connection/WebHost",
                      peer.address() + ':' + peer.waitFor("web-port ").section(' ', 1));
    store()->setValue("Main/UserData", UserAuth(account, account).encodeStoredCredentials());
    store()->setValue("Main/ClipboardAutoDownload", automatic);
    // The first password locks the dropped uploads, which ask for none. The second is the one
    // tried on an incoming key, so in the automatic row the link's key opens without the dialog.
    FilePasswords::setDefaultPassword("secret");
    FilePasswords::setLastDownloadPassword("secret");
    // The callback runs before the program's event loop, so the steps are put on a timer and start
    // once the loop runs. A failed check leaves runHandOver alone, and the close after it still
    // happens; otherwise the loop would go on and runMainWindow would not return.
    const int result = runMainWindow(m_app, CommandLine({"Kavro"}), nullptr, [&](Kavro &window) {
        QTimer::singleShot(0, &window, [&] {
            runHandOver(window, automatic, !limits.isEmpty());
            window.close();
        });
    });
    WindowFixtures::resetCloseFlags();
    QCOMPARE(result, 0);
    QVERIFY(returnToService(peer));
}

void TestKavroIntake::runHandOver(Kavro &window, bool automatic, bool limited)
{
    const QString name = QString::fromUtf8("łącze.bin");
    // Over 6 s at the free account's limit: the title shows a speed from the second sample on,
    // and the window samples every 2 s.
    const qint64 size = 400 * 1024;
    dropFiles(window.form().UploadList,
              {writeFile("a/" + name, size), writeFile("b/" + name, size / 2)});
    // Compared right after the drop, before the event loop can move the first upload on.
    QCOMPARE(statuses(tasks()), (QList<int>{Task::Starting, Task::Queued}));
    QVERIFY(waitAllDone(tasks(), WaitMs));
    QVERIFY(QFileInfo::exists(m_dir->filePath("receipts/" + name + " (2).txt")));
    // The link is made from the receipt on disk, as a user would do it; the next line makes sure
    // that it equals the task's key.
    const QString key = receiptKey(m_dir->filePath("receipts/" + name + ".txt"));
    QCOMPARE(key, tasks().first()->hashcode()->toString());

    RateController::instance()->setDownloadLimit(Untouched);
    // Started before the second program, so that the download cannot begin unseen. The two uploads
    // are finished by now and would be skipped in any case.
    LimitWatch watch(&window);
    QProcess second;
    // The second process carries the same application id, so it passes the link to this one and
    // ends instead of opening a window.
    second.start(kavroProgram(), {"kavro://download/?hashcode=" + twiceEncoded(key)});
    const QString folder = automatic ? m_dir->filePath("downloads/") : m_dir->filePath("link/");
    if (!automatic) {
        QTRY_COMPARE_WITH_TIMEOUT(dialogsOf<AddDownloadDialog>(&window).size(), 1, HandOverWaitMs);
        AddDownloadDialog *dialog = dialogsOf<AddDownloadDialog>(&window).first();
        QCOMPARE(dialog->hashcodeEdit()->toPlainText(), key);
        // A folder other than the default, so that the file's place at the end shows that the
        // dialog's entry was used.
        dialog->folderEdit()->setEditText(folder);
        dialog->passwordEdit()->setText("secret");
        QTest::mouseClick(dialog->downloadButton(), Qt::LeftButton);
    }
    // Two uploads and the new download.
    QTRY_COMPARE_WITH_TIMEOUT(tasks().size(), 3, HandOverWaitMs);
    QTRY_VERIFY(dialogsOf<AddDownloadDialog>(&window).isEmpty());
    Task *download = tasks().last();
    QVERIFY(!download->isUpload());
    // Skipped for the unlimited account, whose download may be over before the window takes a
    // speed sample.
    if (limited)
        QTRY_VERIFY_WITH_TIMEOUT(window.windowTitle().startsWith("[D: "), HandOverWaitMs);
    QVERIFY(waitAllDone({download}, WaitMs));
    QCOMPARE(readFile(folder + name), pattern(size));
    // 64 shifted by 10 is 65536 bytes per second, at which the 409600 bytes of the file take 6.25
    // seconds.
    QCOMPARE(watch.limit, limited ? 64 << 10 : RateController::NoLimit);
    QTRY_COMPARE(window.windowTitle(), QString("Kavro v2.0"));
    // The second program has to end by itself after handing over, and report success.
    QTRY_COMPARE(second.state(), QProcess::NotRunning);
    QCOMPARE(second.exitCode(), 0);
}

// The login host's connection outlives the window: the next login goes where the settings
// point only once it is gone.
bool TestKavroIntake::dropConnection(PeerProcess &current)
{
    // The service closes its side, and the client notices some time later in its event loop, hence
    // the wait. The result is false when that takes too long, and callers check it.
    current.command("drop");
    return QTest::qWaitFor(
            [] { return KavroHostClient::instance()->state() != KavroHostClient::Connected; },
            WaitMs);
}

// The fixture's service and account again, after a window that logged in elsewhere.
bool TestKavroIntake::returnToService(PeerProcess &current)
{
    store()->remove("Main/UserData");
    store()->setValue("Connection/LoginHost", m_peer.address());
    store()->setValue("Connection/LSPort", m_peer.port(0));
    store()->setValue("Connection/FSPort", m_fileServerPort);
    store()->setValue("Connection/WebHost", m_webHost);
    // The settings must be back before this line, because the login uses them. If the old
    // connection does not go away, no login is tried and the test fails here.
    return dropConnection(current) && logIn("free");
}

// Written out instead of using Qt Test's macro, because the test object needs the application
// object for its last test. The exit code is the one from qExec, which is 0 when no test failed.
int main(int argc, char *argv[])
{
    // The program's own id: a second program hands its link over to this one.
    SingleApplication app(QStringLiteral("Kavro"), argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestKavroIntake test(app);
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kavrointake.moc"
