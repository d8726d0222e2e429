#include <QtTest>

#include <QClipboard>
#include <QRegularExpression>
#include <memory>

#include "app/kavro.h"
#include "core/abstractprovider.h"
#include "core/fileserverlist.h"
#include "core/hashcode.h"
#include "core/sessioninfo.h"
#include "core/task.h"
#include "core/tasks.h"
#include "core/tools.h"
#include "dialogs/adddownloaddialog.h"
#include "dialogs/showhashcode.h"
#include "peerprocess.h"
#include "queuefixtures.h"
#include "recordingdesktopservices.h"
#include "recordingmessages.h"
#include "recordinguploadchooser.h"
#include "taskfixtures.h"
#include "widgets/programclipboard.h"
#include "windowfixtures.h"

using namespace QueueFixtures;

namespace {

constexpr int WaitMs = 60000;
constexpr qint32 DisabledServer = 12;

QSettings *store()
{
    return Tools::instance()->settings();
}

// A key on the service's server 11 (or another) for a file of that name, locked when a
// password is given.
QString lockedKey(const QString &name, const QString &password, qint32 server = 11)
{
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

QString twiceEncoded(const QString &text)
{
    return QString::fromLatin1(
            QUrl::toPercentEncoding(QString::fromLatin1(QUrl::toPercentEncoding(text))));
}

QList<int> statuses(const QList<Task *> &tasks)
{
    QList<int> found;
    for (const Task *task : tasks)
        found.append(task->status());
    return found;
}

template<typename Dialog>
QList<Dialog *> dialogsOf(QWidget *window)
{
    return window->findChildren<Dialog *>(QString(), Qt::FindDirectChildrenOnly);
}

QString lineWithDeleteKey(const PeerProcess &peer, int from, const QString &key)
{
    for (const QString &line : linesSince(peer, from, {"upload-registered "})) {
        if (field(line, "delete-key") == key)
            return line;
    }
    return QString();
}

} // namespace

class TestKavroIntake : public QObject
{
    Q_OBJECT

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
    void droppedFiles();
    void uploadBatch_data();
    void uploadBatch();
    void uploadsAnnouncedWithReceipts();
    void anonymousAnnouncesWithoutKey();

private:
    QList<Task *> tasks() const { return Tasks::instance()->tasks(); }
    QString writeFile(const QString &name, qint64 size);
    static void setFreeSpace(qint64 bytes);

    PeerProcess m_peer;
    SessionInfo m_session;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RecordingDesktopServices> m_desktop;
    std::unique_ptr<RecordingMessages> m_messages;
    std::unique_ptr<RecordingUploadChooser> m_chooser;
    std::unique_ptr<Kavro> m_window;
};

void TestKavroIntake::initTestCase()
{
    AbstractProvider::registerMetaTypes();
    // Without the fixtures' lists: the window's own lists hold the rows.
    QVERIFY(TransferFixtures::startService(
            m_peer,
            {"--file-server", QStringLiteral("%1:127.0.0.1:100000000::d").arg(DisabledServer)}));
    QVERIFY(logIn("free"));
    m_session = sessionRecord;
}

void TestKavroIntake::init()
{
    m_desktop = std::make_unique<RecordingDesktopServices>();
    m_messages = std::make_unique<RecordingMessages>();
    m_chooser = std::make_unique<RecordingUploadChooser>();
    m_dir = std::make_unique<QTemporaryDir>();
    store()->remove(QStringLiteral("Main"));
    store()->setValue(QStringLiteral("Main/UploadsFolder"), m_dir->filePath("receipts"));
    store()->setValue(QStringLiteral("Main/DownloadsFolder"), m_dir->filePath("downloads/"));
    sessionRecord = m_session;
    FileServerList::instance()->setLastSpaceRefresh(QDateTime::currentDateTime());
    setFreeSpace(100000000);
    // The window would load what the last test saved.
    QFile::remove(TaskFixtures::taskFilePath());
    QStringList warnings;
    m_window = WindowFixtures::buildWindow(
            m_session.accountFlags, RightsFlag::CanDownload | RightsFlag::CanUpload, &warnings);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
}

void TestKavroIntake::cleanup()
{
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
    FileServerList::instance()->find(TransferFixtures::ServerId)->freeSpace = bytes;
    FileServerList::instance()->find(DisabledServer)->freeSpace = 0;
}

QString TestKavroIntake::writeFile(const QString &name, qint64 size)
{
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
    Task *task = tasks().last();
    QCOMPARE(task->status(), status);
    QCOMPARE(task->folder(), folder);
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(task->activeRow());
    QCOMPARE(task->parent(), m_window.get());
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
    QVERIFY(m_window->findChildren<Task *>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
}

void TestKavroIntake::downloadFromText_data()
{
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<QStringList>("passwords");
    QTest::addColumn<QList<int>>("started");
    QTest::addColumn<QList<int>>("left");
    QTest::newRow("two matching keys") << true << QStringList{QString(), "pw"}
                                       << QList<int>{Task::Starting, Task::Queued} << QList<int>{};
    QTest::newRow("one wrong password")
            << true << QStringList{"pw", "other"} << QList<int>{Task::Starting} << QList<int>{1};
    QTest::newRow("automatic download off")
            << false << QStringList{QString(), "pw"} << QList<int>{} << QList<int>{0, 1};
}

void TestKavroIntake::downloadFromText()
{
    QFETCH(bool, automatic);
    QFETCH(QStringList, passwords);
    QFETCH(QList<int>, started);
    QFETCH(QList<int>, left);
    store()->setValue("Main/ClipboardAutoDownload", automatic);
    store()->setValue("Main/LastDownloadPassword", "pw");
    QStringList keys;
    for (const QString &password : passwords)
        keys.append(lockedKey(QStringLiteral("t%1.bin").arg(keys.size()), password));
    QMetaObject::invokeMethod(m_window.get(),
                              "downloadFromText",
                              Q_ARG(QString, "some text " + keys.join(" and ") + " around"));
    QCOMPARE(statuses(tasks()), started);
    const QList<AddDownloadDialog *> dialogs = dialogsOf<AddDownloadDialog>(m_window.get());
    QCOMPARE(dialogs.size(), left.isEmpty() ? 0 : 1);
    if (left.isEmpty())
        return;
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
    const QString expected = folder.startsWith('/') ? folder : m_dir->filePath(folder);
    QCOMPARE(tasks().first()->folder(), expected);
}

void TestKavroIntake::clipboard_data()
{
    QTest::addColumn<QVariant>("watch");
    QTest::addColumn<bool>("ownCopy");
    QTest::addColumn<bool>("dialog");
    QTest::newRow("watched") << QVariant(true) << false << true;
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
    const QString password = QString::fromUtf8("zaż ółć&?=");
    const QString key = lockedKey("m.bin", QString());
    QTest::newRow("check-feed") << "check-feed" << QStringList() << QString();
    QTest::newRow("upload, password encoded twice")
            << "kavro://upload/?password=" + twiceEncoded(password) << QStringList{password}
            << QString();
    QTest::newRow("Upload in capitals") << "kavro://Upload/?password=" + twiceEncoded(password)
                                        << QStringList{password} << QString();
    QTest::newRow("upload without password")
            << "kavro://upload/" << QStringList{"default pw"} << QString();
    QTest::newRow("download") << "kavro://download/?hashcode=" + twiceEncoded(key) << QStringList()
                              << key;
    QTest::newRow("edit, bad key")
            << "kavro://edit/?hashcode=" + twiceEncoded("<-hbad->") << QStringList() << QString();
    QTest::newRow("bare hashcode") << key << QStringList() << QString();
}

void TestKavroIntake::processMessage()
{
    QFETCH(QString, message);
    QFETCH(QStringList, chooserPasswords);
    QFETCH(QString, dialogKey);
    store()->setValue("Main/DefaultPassword", "default pw");
    m_window->ProcessMessage(message);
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

// Only the local, existing, regular files become uploads, in one batch.
void TestKavroIntake::droppedFiles()
{
    const QString first = writeFile("one.bin", 100);
    const QString second = writeFile("two.bin", 100);
    QDir().mkpath(m_dir->filePath("folder"));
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
    const qint64 big = qint64(1) << 30;
    QTest::newRow("three files") << QList<qint64>{100, 100, 100} << big << qint64(100000000)
                                 << QList<int>{Task::Starting, Task::Queued, Task::Queued}
                                 << QStringList();
    QTest::newRow("exactly the maximum") << QList<qint64>{1000} << qint64(1000) << qint64(100000000)
                                         << QList<int>{} << QStringList{"File is too big!"};
    QTest::newRow("one byte less") << QList<qint64>{999} << qint64(1000) << qint64(100000000)
                                   << QList<int>{Task::Starting} << QStringList();
    QTest::newRow("maximum 0") << QList<qint64>{10, 10} << qint64(0) << qint64(100000000)
                               << QList<int>{}
                               << QStringList{"File is too big!", "File is too big!"};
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
    for (int i = 0; i < sizes.size(); ++i)
        m_chooser->files.append(writeFile(QStringLiteral("u%1.bin").arg(i), sizes.at(i)));
    m_window->form().actionWyslij_plik->trigger();
    QCOMPARE(m_chooser->titles, QStringList{"Select file to upload"});
    QCOMPARE(statuses(tasks()), expected);
    QCOMPARE(m_messages->titles(), boxes);
}

// Two files of one name: both announced, both with a receipt of their own, both uploaded, and
// a receipt's key brings the file back.
void TestKavroIntake::uploadsAnnouncedWithReceipts()
{
    const QString name = QString::fromUtf8("ręka.dat");
    const QString first = writeFile("a/" + name, 3000);
    const QString second = writeFile("b/" + name, 5000);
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
        QTRY_VERIFY(!(line = lineWithDeleteKey(m_peer, from, task->password())).isEmpty());
        lines.append(line);
    }
    for (int i = 0; i < 2; ++i) {
        const QString &line = lines.at(i);
        QCOMPARE(field(line, "server"), QString("11"));
        QVERIFY2(QRegularExpression("^(?=(?:[^0-9]*[0-9]){9}[^0-9]*$)[A-Za-z0-9]+\\.bin$")
                         .match(field(line, "path"))
                         .hasMatch(),
                 qPrintable(line));
        QVERIFY(!field(line, "key").isEmpty());
        QCOMPARE(field(line, "password"), QString("secret"));
        QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(field(line, "delete-key")).hasMatch());
        QCOMPARE(field(line, "fields"), QString("ok"));
    }

    const QString receipts = m_dir->filePath("receipts/");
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
        QVERIFY(keyLines.first().size() == 60 || keyLines.size() == 1);
        QCOMPARE(keyLines.join(QString()), task->hashcode()->toString());
    }

    Hashcode key(tasks().at(0)->hashcode()->toString());
    QVERIFY(!key.checkPassword("wrong"));
    const QString target = m_dir->filePath("back/");
    m_window->AddDownloadTask(key.toString(), target, false);
    Task *download = tasks().last();
    QVERIFY(waitAllDone({download}, WaitMs));
    QCOMPARE(readFile(target + name), pattern(3000));
}

// The anonymous account has no password to lock the key with, and still announces the upload.
void TestKavroIntake::anonymousAnnouncesWithoutKey()
{
    sessionRecord.accountFlags = AccountFlag::Anonymous;
    const int from = m_peer.lines().size();
    m_chooser->files = QStringList{writeFile("anon.bin", 100)};
    m_window->form().actionWyslij_plik->trigger();
    QCOMPARE(tasks().size(), 1);
    QString line;
    QTRY_VERIFY(!(line = lineWithDeleteKey(m_peer, from, tasks().first()->password())).isEmpty());
    QCOMPARE(field(line, "key"), QString());
    QCOMPARE(field(line, "fields"), QString("ok"));
}

QTEST_MAIN(TestKavroIntake)
#include "tst_kavrointake.moc"
