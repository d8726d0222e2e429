/*
 * Drives the moderator panel against a service running as a separate process, and compares the
 * rows, header box, info text and dialogs with what that service holds. Login happens once, and
 * its session is saved. Before each test the session is restored and two files are uploaded, one
 * of which is then cut short. Keys go in as text, button clicks send the requests, and helpers
 * poll the status column until no row is busy. Session, task queue and service are shared by the
 * tests, so what a test changes in them has to be put back.
 */
#include <QtTest>

#include <QTextDocument>
#include <ctime>
#include <memory>

#include "app/kavro.h"
#include "core/abstractprovider.h"
#include "core/hashcode.h"
#include "core/sessioninfo.h"
#include "core/task.h"
#include "dialogs/modpanel.h"
#include "dialogs/showhashcode.h"
#include "peerprocess.h"
#include "queuefixtures.h"
#include "recordingdesktopservices.h"
#include "recordingmessages.h"
#include "widgets/myheaderview.h"
#include "widgets/mylistwidget.h"
#include "windowfixtures.h"

using namespace QueueFixtures;

namespace {

constexpr int WaitMs = 60000;
constexpr qint64 DeleteKey = 4242;
// Whole 16-byte blocks less one, so the server holds exactly 128 KB with the padding.
constexpr qint64 FileSize = 131056;
const char UploadEnded[] = "1700000000";
const char Downloaded[] = "1700003600";

// The receipt's lines and the page's words around the keys.
QString noiseAround(const QString &first, const QString &second)
{
    // The first key stands in wrapped form and the second inline between other words, so both ways
    // of finding a key are tried by one text.
    return "File name: whole.bin\r\nHashcode: " + wrapHashcodeText(first)
            + "\r\nDelete key: 0123\n<p>see also</p> " + second + " (thanks)";
}

QStringList column(const ModPanel &panel, int column)
{
    QStringList texts;
    for (QTreeWidgetItem *row : panel.form().hcList->topLevelItems(true))
        texts << row->text(column);
    return texts;
}

QList<bool> checks(const ModPanel &panel)
{
    QList<bool> states;
    for (QTreeWidgetItem *row : panel.form().hcList->topLevelItems(true))
        states << (row->checkState(0) == Qt::Checked);
    return states;
}

// The header's box sums up the rows: 0 when none is checked, 1 when all are, 2 when only some are.
// An empty list also gives 1.
int headerState(const ModPanel &panel)
{
    return panel.form().hcList->headerView()->checkState();
}

// The label as a reader sees it.
QString shownInfo(const ModPanel &panel)
{
    QTextDocument document;
    // A round trip through a document drops the tags, decodes the entities and turns line breaks
    // into newlines, so tests can compare whole lines. Tests about colours or escaping read the
    // label's raw text instead.
    document.setHtml(panel.form().label->text());
    return document.toPlainText();
}

QStringList repeated(int count, const QString &text)
{
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts << text;
    return texts;
}

// Making a row current is what brings its details into the label, so call this before reading
// shownInfo() for a row other than the first.
void select(ModPanel &panel, int row)
{
    panel.form().hcList->setCurrentItem(panel.form().hcList->topLevelItem(row));
}

} // namespace

// The recorders are created and dropped around each test, while the peer process, the source
// folder and the saved session last for the whole run.
class TestModPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void listsTheKeys_data();
    void listsTheKeys();
    void checkShowsWhatTheServerHolds();
    void deleteTakesTheIncompleteFile();
    void wrongDeleteKeyIsRefused();
    void rebuildDuringSlowCheck();
    void namesAreShownAsText();
    void editHashcodeIsModal();
    void needsTheModeratorRight();
    void openersCheckTheRight();

private:
    QString upload(const QString &name, qint64 size);
    bool waitForStatuses(const ModPanel &panel, const QStringList &busy);

    PeerProcess m_peer;
    QTemporaryDir m_dir;
    SessionInfo m_session;
    std::unique_ptr<RecordingDesktopServices> m_desktop;
    std::unique_ptr<RecordingMessages> m_messages;
    // A complete file and one the service cut short, uploaded again for every test.
    QString m_whole;
    QString m_broken;
};

void TestModPanel::initTestCase()
{
    // The panel's dates are compared as fixed text, so the zone must not depend on the machine:
    // 1700000000 reads 2023-11-14 22:13:20 in UTC only. tzset() makes the C library take up the
    // changed variable.
    qputenv("TZ", "UTC");
    tzset();
    AbstractProvider::registerMetaTypes();
    // The account carries the delete key, and the login hands it to the session. The last check
    // here proves that it arrived, since the delete tests rely on it.
    QVERIFY(startService(m_peer,
                         {"--account", QStringLiteral("mod:mod:1005:2:7:::::%1").arg(DeleteKey)}));
    QVERIFY(logIn("mod"));
    m_session = sessionRecord;
    QCOMPARE(m_session.moderatorDeleteKey, DeleteKey);
}

// The order matters: the clock is set before the uploads so that they get the first time, and
// moved an hour on before the download so that the two stamps differ. Only the whole file is
// downloaded.
void TestModPanel::init()
{
    m_desktop = std::make_unique<RecordingDesktopServices>();
    m_messages = std::make_unique<RecordingMessages>();
    // Tests change the login, the rights and the delete key in the global record, so each one
    // starts from the saved copy.
    sessionRecord = m_session;
    m_peer.command(QStringLiteral("fs-clock ") + UploadEnded);
    m_whole = upload("whole.bin", FileSize);
    m_broken = upload("broken.bin", FileSize);
    // Half of the stored 131072 bytes remain, which makes this the file that a check has to report
    // as incomplete.
    m_peer.command("fs-cut " + Hashcode(m_broken).path() + " 65536");
    // A download stamps the file it reads.
    m_peer.command(QStringLiteral("fs-clock ") + Downloaded);
    QTemporaryDir downloads;
    QVERIFY(waitAllDone({addTask(m_whole, false, downloads.path())}, WaitMs));
    // The finished task goes before the temporary folder it downloaded into is removed at the end
    // of this function.
    clearTasks();
}

void TestModPanel::cleanup()
{
    clearTasks();
    // Objects released with deleteLater() normally wait for an event loop. Delivering their
    // deletion here keeps them from living on into the next test, and has them gone before the
    // recorders are.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_messages.reset();
    m_desktop.reset();
}

// The client is done once it has sent the file; the service, once it has stored it all.
QString TestModPanel::upload(const QString &name, qint64 size)
{
    const QString key = TransferFixtures::uploadFile(m_dir.path(), name, pattern(size, 7));
    // Waiting here lets the caller cut or hide the file straight away. An empty result means that
    // the service did not report the file in time.
    return m_peer.waitFor("fs-stored ", WaitMs).isEmpty() ? QString() : key;
}

// Until no row shows one of the busy texts.
bool TestModPanel::waitForStatuses(const ModPanel &panel, const QStringList &busy)
{
    // This says only that the work has ended, not how, so callers compare the final texts
    // themselves. A list without rows passes at once.
    return QTest::qWaitFor(
            [&] {
                const QStringList statuses = column(panel, 4);
                return std::none_of(statuses.begin(), statuses.end(), [&](const QString &s) {
                    return busy.contains(s);
                });
            },
            WaitMs);
}

// Qt Test calls this before init(), when the keys of the coming test don't exist yet. The rows
// therefore hold a word, which the test turns into text once the uploads are done.
void TestModPanel::listsTheKeys_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("two keys among noise") << "noise" << QStringList{"whole.bin", "broken.bin"};
    QTest::newRow("a key twice") << "twice" << QStringList{"whole.bin", "whole.bin"};
    QTest::newRow("a bare key") << "bare" << QStringList{"whole.bin"};
    QTest::newRow("no key, nor one as a whole") << "none" << QStringList{};
}

void TestModPanel::listsTheKeys()
{
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    const QHash<QString, QString> texts{{"noise", noiseAround(m_whole, m_broken)},
                                        {"twice", m_whole + "\n" + m_whole},
                                        {"bare", m_whole},
                                        {"none", "no key in here"}};
    ModPanel panel(nullptr, texts.value(text));
    QCOMPARE(column(panel, 1), names);
    QCOMPARE(column(panel, 3), repeated(names.size(), "mod"));
    QCOMPARE(column(panel, 4), repeated(names.size(), "Not checked"));
    QVERIFY(!checks(panel).contains(false));
    QCOMPARE(headerState(panel), 1);
    // The first row is selected from the start, so the label has content without a click. With no
    // keys there is nothing to select.
    QCOMPARE(panel.form().hcList->selectedItems().size(), names.isEmpty() ? 0 : 1);
    QVERIFY(!panel.form().deleteFile->isEnabled());
}

void TestModPanel::checkShowsWhatTheServerHolds()
{
    const QString gone = upload("gone.bin", 100);
    // The upload gives a valid key, and only then is its file hidden, so the row fails for want of
    // the file and not for a bad key.
    m_peer.command("fs-missing " + Hashcode(gone).path());
    ModPanel panel(nullptr, noiseAround(m_whole, m_broken) + "\n" + gone);
    QTest::mouseClick(panel.form().sprawdz, Qt::LeftButton);
    QCOMPARE(column(panel, 4), repeated(3, "Checking..."));
    QVERIFY(waitForStatuses(panel, {"Checking..."}));
    m_peer.command("fs-missing");
    QCOMPARE(column(panel, 4), (QStringList{"OK", "INCOMPLETE", "File doesn't exist!"}));
    // A check unticks the row that is in order and leaves the incomplete and the absent file
    // ticked, so a delete that follows takes just those two. One of three rows unticked puts the
    // header at 2.
    QCOMPARE(checks(panel), (QList<bool>{false, true, true}));
    QCOMPARE(headerState(panel), 2);
    QVERIFY(panel.form().deleteFile->isEnabled() && panel.form().save->isEnabled());
    QCoreApplication::processEvents();

    select(panel, 0);
    const QString address = TransferFixtures::currentFileServer();
    QString info = shownInfo(panel);
    // The two sizes differ by the padding: 131056 bytes are 127.98 KB, and one more block of 16
    // makes the 131072 bytes stored. The panel must count that as a match, hence the green below.
    QVERIFY2(info
                     == ("File name: whole.bin\nFile size in hashcode: 127.98 KB (131056 "
                         "bytes)\nFile size on server: 128.00 KB (131072 bytes)\nUpload "
                         "finished on: 2023-11-14 22:13:20\nLast download: 2023-11-14 "
                         "23:13:20\nUploaded from account: mod\nPath to file on server: "
                         + address + Hashcode(m_whole).path()),
             qPrintable(info));
    QVERIFY(panel.form().label->text().contains("<b style=\"color: green;\">128.00 KB"));

    select(panel, 1);
    info = shownInfo(panel);
    QVERIFY2(info.contains("File size on server: 64.00 KB (65536 bytes)\nUpload finished "
                           "on: ---- \nLast download: ---- \n"),
             qPrintable(info));
    QVERIFY(panel.form().label->text().contains("<b style=\"color: red;\">64.00 KB"));
}

void TestModPanel::deleteTakesTheIncompleteFile()
{
    ModPanel panel(nullptr, m_whole + "\n" + m_broken);
    QTest::mouseClick(panel.form().sprawdz, Qt::LeftButton);
    QVERIFY(waitForStatuses(panel, {"Checking..."}));
    // Taken before the click, so that the later search covers only what this deletion caused.
    const int from = m_peer.lines().size();
    QTest::mouseClick(panel.form().deleteFile, Qt::LeftButton);
    QCOMPARE(m_messages->titles(), QStringList{"Are you sure?"});
    QVERIFY(waitForStatuses(panel, {"Deleting..."}));
    QCOMPARE(column(panel, 4), (QStringList{"OK", "File has been removed from server."}));
    QCOMPARE(checks(panel), (QList<bool>{false, false}));
    QCOMPARE(headerState(panel), 0);
    // The service's line comes from another process and may trail the panel's status, so it is
    // polled for. The prefix also matches refused deletions, and the single line shows that the
    // whole file was never asked for.
    QTRY_COMPARE(linesSince(m_peer, from, {"fs-delete"}),
                 QStringList{QStringLiteral("fs-delete 3 %1  %2")
                                     .arg(Hashcode(m_broken).path())
                                     .arg(DeleteKey)});
    QCoreApplication::processEvents();
    select(panel, 1);
    QVERIFY2(shownInfo(panel).contains("hashcode: \nFile size on server: \nUpload finished "
                                       "on: \nLast download: \n"),
             qPrintable(shownInfo(panel)));

    // Nothing is checked any more.
    QTest::mouseClick(panel.form().deleteFile, Qt::LeftButton);
    QCOMPARE(m_messages->titles(), (QStringList{"Are you sure?", "No files selected!"}));
}

void TestModPanel::wrongDeleteKeyIsRefused()
{
    // One above the account's key, 4243 against 4242, so the service has to turn the deletion
    // down.
    sessionRecord.moderatorDeleteKey = DeleteKey + 1;
    ModPanel panel(nullptr, m_broken);
    const int from = m_peer.lines().size();
    QTest::mouseClick(panel.form().sprawdz, Qt::LeftButton);
    // A busy row is left alone.
    QTest::mouseClick(panel.form().deleteFile, Qt::LeftButton);
    QCOMPARE(column(panel, 4), QStringList{"Checking..."});
    QVERIFY(waitForStatuses(panel, {"Checking..."}));
    QTest::mouseClick(panel.form().deleteFile, Qt::LeftButton);
    QVERIFY(waitForStatuses(panel, {"Deleting..."}));
    QCOMPARE(column(panel, 4), QStringList{"Cannot delete this file!"});
    // A refused row keeps its tick, unlike a deleted one, and so stays chosen for another try.
    QCOMPARE(checks(panel), QList<bool>{true});
    // The count began before the first click on delete, so a single line also proves that the
    // click during the check sent nothing.
    QCOMPARE(linesSince(m_peer, from, {"fs-delete"}),
             QStringList{QStringLiteral("fs-delete-refused 3 %1 %2")
                                 .arg(Hashcode(m_broken).path())
                                 .arg(DeleteKey + 1)});
}

// The reply comes after the rows it was for are gone, and after the panel is.
void TestModPanel::rebuildDuringSlowCheck()
{
    constexpr int DelayMs = 700;
    m_peer.command(QStringLiteral("fs-info-delay %1").arg(DelayMs));
    auto *panel = new ModPanel(nullptr, m_whole + "\n" + m_broken);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->show();
    const QPointer<ModPanel> guard(panel);
    QTest::mouseClick(panel->form().sprawdz, Qt::LeftButton);
    // Both rows' requests have to be held at the service before the text changes, or there would
    // be no late replies to test.
    QVERIFY(!m_peer.waitFor("fs-info-delayed", WaitMs).isEmpty());
    QVERIFY(!m_peer.waitFor("fs-info-delayed", WaitMs).isEmpty());
    panel->form().textEdit->setPlainText(m_whole + "\n" + m_broken);
    // New text rebuilds the rows and drops their requests at once, even where the keys are the
    // same as before.
    QCOMPARE(panel->requestCount(), 0);
    QTest::mouseClick(panel->form().sprawdz, Qt::LeftButton);
    QCOMPARE(panel->requestCount(), 2);
    panel->form().textEdit->setPlainText(m_broken);
    // Twice the delay gives the held replies time to arrive. The remaining key was among those
    // asked for, so a reply matched by key alone would change its status.
    QTest::qWait(2 * DelayMs);
    QCOMPARE(column(*panel, 4), QStringList{"Not checked"});

    QTest::mouseClick(panel->form().sprawdz, Qt::LeftButton);
    QVERIFY(!m_peer.waitFor("fs-info-delayed", WaitMs).isEmpty());
    panel->close();
    QTRY_VERIFY(!guard);
    m_peer.command("fs-info-delay 0");
    // The panel is gone but its last request may still be answered. The event loop runs on so that
    // such a reply would reach any handler left behind.
    QTest::qWait(DelayMs);
}

void TestModPanel::namesAreShownAsText()
{
    // The name holds markup, an ampersand and a %1, which a later QString::arg() call would
    // replace if the name were filled in first. All of it must come out letter for letter.
    const QString name = "<b style=\"color: green;\">OK</b><br />%1 & more";
    ModPanel panel(nullptr, TransferFixtures::newKey(name, 100));
    QCOMPARE(column(panel, 1), QStringList{name});
    QVERIFY2(shownInfo(panel).startsWith("File name: " + name + "\nFile size in hashcode:"),
             qPrintable(shownInfo(panel)));
    QVERIFY(!panel.form().label->text().contains("<b style=\"color: green;\">OK"));
}

void TestModPanel::editHashcodeIsModal()
{
    // The key belongs to the account "mod", so under this login the edit button can only come from
    // the moderator mode.
    sessionRecord.login = "someone else";
    ModPanel panel(nullptr, m_whole);
    panel.show();
    QTest::mouseClick(panel.form().sprawdz, Qt::LeftButton);
    // The dialog lives on the stack of the click; what it showed is kept here.
    QObject *parent = nullptr;
    QString key;
    bool editable = false;
    // The click below does not return while the dialog is open, so the look at it is queued
    // beforehand and runs in the dialog's own event loop. Whatever modal window is found gets
    // closed, or the click would block for good.
    QTimer::singleShot(0, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *dialog = qobject_cast<ShowHashcode *>(modal)) {
            parent = dialog->parent();
            key = dialog->hashcode()->toString();
            // Moderator mode: another's key may be edited.
            editable = dialog->editButton()->isVisible();
        }
        if (modal)
            modal->close();
    });
    QTest::mouseClick(panel.form().save, Qt::LeftButton);
    QCOMPARE(parent, static_cast<QObject *>(&panel));
    QCOMPARE(key, m_whole);
    QVERIFY(editable);

    panel.form().hcList->clearSelection();
    bool opened = false;
    QTimer::singleShot(0, this, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            opened = true;
            modal->close();
        }
    });
    QTest::mouseClick(panel.form().save, Qt::LeftButton);
    // Without a dialog no inner loop has run the timer. It must fire here, both to make the look
    // count and because it refers to locals that end with this function.
    QCoreApplication::processEvents();
    QVERIFY(!opened);
}

void TestModPanel::needsTheModeratorRight()
{
    sessionRecord.rights &= ~RightsFlag::Moderator;
    auto *panel = new ModPanel(nullptr, m_whole);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<ModPanel> guard(panel);
    // Without the right the panel is built without its buttons, and showing it ends in its
    // deletion. Only the guarded pointer may be used after that.
    QVERIFY(!panel->findChild<QPushButton *>("sprawdz"));
    panel->show();
    QTRY_VERIFY(!guard);
}

void TestModPanel::openersCheckTheRight()
{
    // Both ways of opening a panel are tried without and with the right: no panel may appear the
    // first time, and two the second.
    for (const bool moderator : {false, true}) {
        auto window = WindowFixtures::buildQuietWindow(
                AccountFlag::Premium,
                RightsFlag::CanDownload | (moderator ? RightsFlag::Moderator : 0));
        QVERIFY(window);
        auto *list = window->findChild<MyListWidget *>("DownloadList");
        Task *task = WindowFixtures::addRunningTask(list, "m.bin", false);
        list->selectRow(0);
        QMetaObject::invokeMethod(window.get(), "on_actionModerate_triggered");
        QMetaObject::invokeMethod(window.get(), "on_actionPanel_moderatora_triggered");
        QList<ModPanel *> panels;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            // Panels are windows of their own even when they have a parent, so they are sought
            // among the top-level widgets. Closed ones that still await deletion are left out.
            if (auto *panel = qobject_cast<ModPanel *>(widget); panel && panel->isVisible())
                panels << panel;
        }
        QCOMPARE(panels.size(), moderator ? 2 : 0);
        for (ModPanel *panel : panels) {
            // The parent tells the two apart: the one opened from the list belongs to the window
            // and starts with the selected task's key and a newline, the other starts empty.
            const bool fromList = panel->parent() == window.get();
            QCOMPARE(panel->form().textEdit->toPlainText(),
                     fromList ? task->hashcode()->toString() + "\n" : QString());
            QVERIFY(panel->testAttribute(Qt::WA_DeleteOnClose));
            panel->close();
        }
        clearTasks();
        WindowFixtures::closeWindow(window);
    }
}

QTEST_MAIN(TestModPanel)
#include "tst_modpanel.moc"
