/*
 * Drives the ShowHashcode dialog through its widgets and slots and checks what it shows, which key
 * text it produces and what reaches the file service. Message boxes are recorded instead of shown,
 * so a test can compare their titles in order and supply typed answers beforehand. The tests share
 * one running service and the global sessionRecord, whose login some of them change to act as
 * another user. The session is therefore copied once after login and put back before each test or
 * data row.
 */
#include <QtTest>

#include <QClipboard>
#include <cstring>
#include <memory>

#include "core/abstractprovider.h"
#include "core/fileserverlist.h"
#include "core/hashcode.h"
#include "core/sessioninfo.h"
#include "core/task.h"
#include "core/tasks.h"
#include "core/tools.h"
#include "dialogs/showhashcode.h"
#include "peerprocess.h"
#include "queuefixtures.h"
#include "recordingdesktopservices.h"
#include "recordingmessages.h"
#include "widgets/programclipboard.h"

using namespace QueueFixtures;

namespace {

constexpr int WaitMs = 60000;

// Joins the 32 key bytes and the 16 IV bytes into one 48-byte value for comparison. The lengths
// are given explicitly because the raw bytes may contain zeros, and the bytes are copied, so the
// result does not depend on the key's lifetime.
QByteArray keyBytes(const Hashcode &key)
{
    return QByteArray(reinterpret_cast<const char *>(key.key()), 32)
            + QByteArray(reinterpret_cast<const char *>(key.iv()), 16);
}

} // namespace

class TestShowHashcode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void visibility_data();
    void visibility();
    void save_data();
    void save();
    void deleteWithTaskKey();
    void deleteAsksForKey();
    void deleteWithoutServers();
    void closesWithItsTask();
    void copyIsNoNewText();

private:
    QString upload(const QString &name, const QByteArray &data);

    PeerProcess m_peer;
    // Holds the files to upload and the downloaded copies; it is removed from disk together with
    // the test object.
    QTemporaryDir m_dir;
    SessionInfo m_session;
    // Both recorders are made anew for each test, so message counts start at zero.
    std::unique_ptr<RecordingDesktopServices> m_desktop;
    std::unique_ptr<RecordingMessages> m_messages;
};

void TestShowHashcode::initTestCase()
{
    AbstractProvider::registerMetaTypes();
    QVERIFY(startService(m_peer));
    QVERIFY(logIn("free"));
    // Copied only after the login, since this is the state that init() restores.
    m_session = sessionRecord;
}

void TestShowHashcode::init()
{
    m_desktop = std::make_unique<RecordingDesktopServices>();
    m_messages = std::make_unique<RecordingMessages>();
    // Undoes a login name changed by the previous test or row.
    sessionRecord = m_session;
}

void TestShowHashcode::cleanup()
{
    clearTasks();
    // Objects released with deleteLater() normally wait for the event loop. Destroying them here,
    // for all receivers, ends them while the recorders still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_messages.reset();
    m_desktop.reset();
}

// Stores the data on the service and returns the text of the key under which they can be fetched.
QString TestShowHashcode::upload(const QString &name, const QByteArray &data)
{
    const QString key = TransferFixtures::uploadFile(m_dir.path(), name, data);
    return key;
}

// The edit button is expected for the uploader or a moderator, in either form. The edit group
// starts open only if the dialog was also given text: for an uploader with a key object the button
// is there but the group is closed.
void TestShowHashcode::visibility_data()
{
    QTest::addColumn<bool>("uploader");
    QTest::addColumn<bool>("moderator");
    QTest::addColumn<bool>("textForm");
    QTest::addColumn<bool>("editButton");
    QTest::addColumn<bool>("editGroup");
    QTest::newRow("uploader, text") << true << false << true << true << true;
    QTest::newRow("uploader, key object") << true << false << false << true << false;
    QTest::newRow("other, text") << false << false << true << false << false;
    QTest::newRow("other, key object") << false << false << false << false << false;
    QTest::newRow("other, moderator, text") << false << true << true << true << true;
    QTest::newRow("other, moderator, key object") << false << true << false << true << false;
}

void TestShowHashcode::visibility()
{
    QFETCH(bool, uploader);
    QFETCH(bool, moderator);
    QFETCH(bool, textForm);
    QFETCH(bool, editButton);
    QFETCH(bool, editGroup);
    const QString text = newKey("v.bin", 100);
    // The login changes only after the key was made, so key and session name different users.
    if (!uploader)
        sessionRecord.login = "someone else";
    Hashcode key(text);
    // Given a pointer, the dialog shows the caller's key, which is declared earlier and so
    // outlives it. Given text, it makes its own key, and the parent check below shows that it owns
    // it.
    std::unique_ptr<ShowHashcode> dialog(textForm ? new ShowHashcode(nullptr, text, moderator)
                                                  : new ShowHashcode(nullptr, &key, moderator));
    // isVisible() is false for children of a window that is not shown, so this has to come before
    // the checks.
    dialog->show();
    QVERIFY(dialog->isEnabled());
    QCOMPARE(dialog->windowTitle(), QString("Hashcode of file \"v.bin\""));
    QCOMPARE(dialog->editButton()->isVisible(), editButton);
    QCOMPARE(dialog->editGroup()->isVisible(), editGroup);
    // The wrapped text has CRLF line ends, while a text edit gives back plain line feeds.
    QCOMPARE(dialog->textEdit()->toPlainText(), wrapHashcodeText(text).replace("\r\n", "\n"));
    if (textForm)
        QCOMPARE(dialog->hashcode()->parent(), dialog.get());
    if (editButton) {
        QTest::mouseClick(dialog->editButton(), Qt::LeftButton);
        // One click flips the group: open becomes closed in the text form, closed becomes open
        // with a key object.
        QCOMPARE(dialog->editGroup()->isVisible(), !editGroup);
    }
}

// "opens" is the password that must fit the saved key, "refused" one that must not; where
// "refused" is empty, the test tries "wrong" instead.
void TestShowHashcode::save_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("removePassword");
    QTest::addColumn<bool>("moderatorOfOther");
    QTest::addColumn<QString>("opens");
    QTest::addColumn<QString>("refused");
    QTest::newRow("empty box keeps the password") << QString() << false << false << "old"
                                                  << "";
    // The typed text must have no effect while the removal box is ticked: afterwards the empty
    // password fits.
    QTest::newRow("remove password") << "ignored" << true << false << ""
                                     << "old";
    QTest::newRow("new password") << "new" << false << false << "new"
                                  << "old";
    QTest::newRow("moderator, key of another") << "mod" << false << true << "mod"
                                               << "old";
}

// The saved key keeps its file key, IV and uploader, so the stored data still come back.
void TestShowHashcode::save()
{
    QFETCH(QString, typed);
    QFETCH(bool, removePassword);
    QFETCH(bool, moderatorOfOther);
    QFETCH(QString, opens);
    QFETCH(QString, refused);
    const QByteArray data = pattern(70000, 3);
    Hashcode original(upload("s.bin", data));
    original.setPassword("old");
    original.setFileName("s.bin");
    // A first dialog saves the key with the password "old", so that every row starts from a locked
    // key.
    ShowHashcode locker(nullptr, &original, false);
    locker.passwordEdit()->setText("old");
    QMetaObject::invokeMethod(&locker, "on_saveHashcode_clicked");
    // Without this check the rows could pass on a key that was never locked.
    QVERIFY(original.checkPassword("old") && !original.checkPassword(""));

    // The session must name the moderator before the dialog is built.
    if (moderatorOfOther)
        sessionRecord.login = "moderator";
    ShowHashcode dialog(nullptr, original.toString(), moderatorOfOther);
    const QByteArray before = keyBytes(*dialog.hashcode());
    dialog.passwordEdit()->setText(typed);
    dialog.removePasswordBox()->setChecked(removePassword);
    QVERIFY(dialog.passwordEdit()->isEnabled() != removePassword);
    dialog.fileNameEdit()->setText("renamed.bin");
    QTest::mouseClick(dialog.findChild<QPushButton *>("saveHashcode"), Qt::LeftButton);
    QVERIFY(m_messages->messages.isEmpty());

    // Parsed from the displayed text, which is what a user would copy, and not taken from the
    // dialog's key object.
    const Hashcode saved(dialog.textEdit()->toPlainText());
    QCOMPARE(saved.fileName(), QString("renamed.bin"));
    QCOMPARE(keyBytes(saved), before);
    // Holds for the moderator's row too: saving does not make the moderator the uploader.
    QCOMPARE(saved.uploader(), QString("free"));
    QCOMPARE(saved.path(), original.path());
    QVERIFY(saved.checkPassword(opens));
    QVERIFY(!saved.checkPassword(refused.isEmpty() ? "wrong" : refused));

    // Each row downloads a file called renamed.bin, so each gets a folder of its own, named after
    // the row.
    const QString folder = m_dir.filePath(QTest::currentDataTag());
    QVERIFY(QDir().mkpath(folder));
    // The file arrives under its new name with the original 70000 bytes, although nothing was
    // uploaded again.
    Task *download = addTask(saved.toString(), false, folder);
    QVERIFY(waitAllDone({download}, WaitMs));
    QCOMPARE(readFile(folder + "/renamed.bin"), data);
}

void TestShowHashcode::deleteWithTaskKey()
{
    const QString text = upload("d.bin", pattern(500));
    // Queued and never started, so that it does not send the file again between the two
    // deletions.
    Task *task = addTask(text, true, m_dir.path(), false);
    // The deletion has to use this password without asking: no input box appears among the titles
    // below.
    task->setPassword("0123456789abcdef0123456789abcdef");
    ShowHashcode dialog(nullptr, task->hashcode(), false);
    const int from = m_peer.lines().size();
    for (int attempt = 1; attempt <= 2; ++attempt) {
        QMetaObject::invokeMethod(&dialog, "on_deleteFile_clicked");
        // Each attempt adds a question and a result, so the count is 2 after the first and 4 after
        // the second.
        QTRY_COMPARE_WITH_TIMEOUT(m_messages->messages.size(), attempt * 2, WaitMs);
        // Gives a surplus message box the chance to arrive, so that the comparison of titles would
        // notice it.
        QCoreApplication::processEvents();
    }
    const QStringList lines = linesSince(m_peer, from, {"fs-delete "});
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.first().section(' ', 1, 1), QString("1"));
    QCOMPARE(lines.first().section(' ', 3, 3), "0123456789abcdef0123456789abcdef|11");
    // A question, then exactly one box for each attempt's own result.
    QCOMPARE(m_messages->titles(),
             (QStringList{"Are you sure?", "File has been removed", "Are you sure?", "Error"}));
    // The first deletion succeeded, so the second one finds nothing to remove; its result is the
    // fourth message.
    QCOMPARE(m_messages->messages.at(3).text, QString("Cannot delete this file!"));
}

void TestShowHashcode::deleteAsksForKey()
{
    const QString text = upload("k.bin", pattern(500));
    ShowHashcode dialog(nullptr, text, false);
    // The answer for the input box titled "Deleting"; it must turn up in the service's line.
    m_messages->texts = QStringList{"typed-key"};
    const int from = m_peer.lines().size();
    QMetaObject::invokeMethod(&dialog, "on_deleteFile_clicked");
    QTRY_COMPARE_WITH_TIMEOUT(m_messages->messages.size(), 3, WaitMs);
    QCOMPARE(m_messages->titles(),
             (QStringList{"Are you sure?", "Deleting", "File has been removed"}));
    QCOMPARE(linesSince(m_peer, from, {"fs-delete "}).first().section(' ', 3, 3),
             QString("typed-key|11"));
}

// A window left open while the server list empties (a logout) refuses the deletion.
void TestShowHashcode::deleteWithoutServers()
{
    Hashcode key(newKey("n.bin", 100));
    ShowHashcode dialog(nullptr, &key, false);
    m_messages->texts = QStringList{"typed-key"};
    FileServerList::instance()->load(QByteArray());
    QMetaObject::invokeMethod(&dialog, "on_deleteFile_clicked");
    // Logs in again before the comparisons, because a failed QCOMPARE returns at once and would
    // leave the following tests with an empty server list.
    QVERIFY(logIn("free"));
    QCOMPARE(m_messages->titles(), (QStringList{"Are you sure?", "Deleting", "Error"}));
    QCOMPARE(m_messages->messages.last().text, QString("Cannot connect to server!"));
}

void TestShowHashcode::closesWithItsTask()
{
    Task *task = addTask(newKey("c.bin", 100), false, m_dir.path());
    auto *dialog = new ShowHashcode(nullptr, task->hashcode(), false);
    // The dialog deletes itself when closed, which is why it is made with new and watched through
    // a QPointer that turns null.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    const QPointer<ShowHashcode> guard(dialog);
    // Removes the task whose key the open dialog is showing; the dialog must go with it.
    clearTasks();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_VERIFY(!guard);
}

void TestShowHashcode::copyIsNoNewText()
{
    ShowHashcode dialog(nullptr, newKey("p.bin", 100), false);
    dialog.textEdit()->setPlainText("typed text");
    // Set up before the click, so that a signal sent during the copy would be counted.
    QSignalSpy changes(QApplication::clipboard(), &QClipboard::dataChanged);
    QTest::mouseClick(dialog.findChild<QPushButton *>("pushButton"), Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), QString("typed text"));
    QCOMPARE(changes.count(), 0);
    // The copied text reaches the clipboard without a dataChanged signal and is known as the
    // program's own, even though it was typed and is no key.
    QVERIFY(ProgramClipboard::isOwnText("typed text"));
}

// Widgets need a QApplication, which this macro creates when the widgets module is in use.
QTEST_MAIN(TestShowHashcode)
#include "tst_showhashcode.moc"
