/*
 * Opens AddDownloadDialog on a main window built afresh for each test, then checks its labels and
 * buttons, the tasks it adds and the settings it writes. A typical test prepares the shared state
 * (settings, the global task list, sessionRecord, the free space in m_free), calls open() with
 * pasted keys, clicks a button and reads the results back from the same places. The order matters,
 * because what the dialog shows is compared right after open(). Message boxes and the folder
 * chooser are replaced by recorders, which init() creates before the window and cleanup() destroys
 * after it.
 */
#include <QtTest>

#include <QAbstractButton>
#include <QLabel>
#include <QRegularExpression>

#include <limits>
#include <memory>

#include "app/kavro.h"
#include "core/filepasswords.h"
#include "core/sessioninfo.h"
#include "core/storedsecrets.h"
#include "core/task.h"
#include "core/tasks.h"
#include "core/tools.h"
#include "dialogs/adddownloaddialog.h"
#include "recordingdesktopservices.h"
#include "recordingfolderchooser.h"
#include "recordingmessages.h"
#include "sharedstate.h"
#include "taskfixtures.h"
#include "windowfixtures.h"

namespace {

// The words a dialog shows in its labels, buttons and title; values (with digits) are left out.
QStringList shownWords(QWidget *dialog)
{
    // The fixed order of title, labels and buttons lets polishIsWhole() compare the lists of two
    // dialogs index by index.
    QStringList texts{dialog->windowTitle()};
    for (QLabel *label : dialog->findChildren<QLabel *>())
        texts << label->text();
    for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
        texts << button->text();
    // A text counts if it has two adjacent unaccented letters and no digit. "..." is dropped for
    // lack of letters, and "12 MB" is dropped for its digits.
    const QRegularExpression word("[A-Za-z]{2}");
    const QRegularExpression digit("[0-9]");
    QStringList words;
    for (const QString &text : texts) {
        if (text.contains(word) && !text.contains(digit))
            words << text;
    }
    return words;
}

QSettings *store()
{
    return Tools::instance()->settings();
}

QString colourOf(const QLabel *label)
{
    // Takes what lies between the first "color: " and the next semicolon, so "color: red; x" gives
    // "red". A text without "color: " gives an empty string, which matches neither expected
    // colour.
    return label->text().section("color: ", 1).section(';', 0, 0);
}

} // namespace

class TestAddDownloadDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void labels_data();
    void labels();
    void colourBoundary_data();
    void colourBoundary();
    void queuedOnSameVolumeOnly();
    void sizesBeyondQint64();
    void wrongPasswordKeepsDialog();
    void folderWithoutSeparatorRefused();
    void historyKeepsNewest();
    void buttonsFollowAccount_data();
    void buttonsFollowAccount();
    void folderChooser();
    void polishIsWhole();

private:
    // The dialog deletes itself once closed, so the returned pointer is good only while it is
    // open.
    AddDownloadDialog *open(const QString &text = QString());
    Task *addTask(const QString &folder, int status);

    // Lives as long as the test object, so the tests share one folder. Its path() has no trailing
    // slash, hence the "/" added wherever a folder is expected in the dialog's form.
    QTemporaryDir m_dir;
    std::unique_ptr<RecordingDesktopServices> m_desktop;
    std::unique_ptr<RecordingMessages> m_messages;
    std::unique_ptr<RecordingFolderChooser> m_chooser;
    std::unique_ptr<Kavro> m_window;
    // Bytes that the volume query answers with. The lambda reads it at each call, so a test can
    // change it after init() but must do so before open().
    qint64 m_free = 0;
};

void TestAddDownloadDialog::init()
{
    m_desktop = std::make_unique<RecordingDesktopServices>();
    m_messages = std::make_unique<RecordingMessages>();
    m_chooser = std::make_unique<RecordingFolderChooser>();
    resetSharedState();
    store()->clear();
    // The settings were just cleared, so this is the folder a new dialog proposes until a download
    // puts one in the history; historyKeepsNewest() relies on that.
    store()->setValue("Main/DownloadsFolder", m_dir.path() + "/");
    // 2^40 bytes, far more than the small test keys need, so lack of space plays a part only where
    // a test arranges it.
    m_free = qint64(1) << 40;
    // The path is ignored: each volume reports the same free space.
    AddDownloadDialog::setVolumeQuery([this](const QString &) { return m_free; });
    // The window would load what the last test saved.
    QFile::remove(TaskFixtures::taskFilePath());
    QStringList warnings;
    m_window = WindowFixtures::buildWindow(
            AccountFlag::Premium, RightsFlag::CanDownload | RightsFlag::CanUpload, &warnings);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
}

void TestAddDownloadDialog::cleanup()
{
    // The lambda set in init() captured this object, so it is replaced by an empty query when the
    // test ends.
    AddDownloadDialog::setVolumeQuery(AddDownloadDialog::VolumeQuery());
    resetSharedState();
    // The window goes before the recorders, so they are still there for whatever it does while
    // closing.
    WindowFixtures::closeWindow(m_window);
    m_chooser.reset();
    m_messages.reset();
    m_desktop.reset();
}

AddDownloadDialog *TestAddDownloadDialog::open(const QString &text)
{
    auto *dialog = new AddDownloadDialog(m_window.get(), text);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // show() returns at once, unlike exec(), so the test can go on to fill in the fields and
    // click.
    dialog->show();
    return dialog;
}

// A download of 4096 bytes.
Task *TestAddDownloadDialog::addTask(const QString &folder, int status)
{
    // The task starts as a running one, then gets the status and folder that decide whether its
    // bytes count as queued.
    Task *task = WindowFixtures::addRunningTask(m_window->form().DownloadList, "q.bin", false);
    task->setStatus(Task::TaskStatus(status), true);
    task->setFolder(folder);
    return task;
}

void TestAddDownloadDialog::labels_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<qint64>("size");
    QTest::newRow("no key") << QStringList() << QString() << QString() << QString() << qint64(0);
    QTest::newRow("one key") << QStringList{"a.bin"} << QString() << "a.bin"
                             << "<qt>a.bin</qt>" << qint64(1000);
    QTest::newRow("two keys") << QStringList{"a.bin", "b.bin"} << QString() << "a.bin ..."
                              << "<qt>a.bin<br />b.bin</qt>" << qint64(3000);
    // Key number i has a size of i times 1000, so three keys give 1000 + 2000 + 3000 = 6000. The
    // label names the first file and adds " ..." for the rest, while the tooltip lists them all.
    QTest::newRow("three keys") << QStringList{"a.bin", "b.bin", "c.bin"} << QString()
                                << "a.bin ..."
                                << "<qt>a.bin<br />b.bin<br />c.bin</qt>" << qint64(6000);
    QTest::newRow("invalid text") << QStringList() << "no key here" << QString() << QString()
                                  << qint64(0);
    // The label is plain text and shows the name as it is. The tooltip is rich text, so the name
    // must be escaped there or its tags would take effect.
    QTest::newRow("markup in the name")
            << QStringList{"<b>x</b><br>y.bin"} << QString() << "<b>x</b><br>y.bin"
            << "<qt>&lt;b&gt;x&lt;/b&gt;&lt;br&gt;y.bin</qt>" << qint64(1000);
}

void TestAddDownloadDialog::labels()
{
    QFETCH(QStringList, names);
    QFETCH(QString, extra);
    QFETCH(QString, name);
    QFETCH(QString, toolTip);
    QFETCH(qint64, size);
    QStringList keys;
    for (int i = 0; i < names.size(); ++i)
        keys.append(TaskFixtures::keyText(names.at(i), 1000 * (i + 1)));
    // With no names the joined part is empty and extra is the whole text, as in the "invalid text"
    // row.
    AddDownloadDialog *dialog = open(keys.join("\r\n") + extra);
    QCOMPARE(dialog->nameLabel()->text(), name);
    QCOMPARE(dialog->nameLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(dialog->nameLabel()->toolTip(), toolTip);
    QCOMPARE(dialog->sizeLabel()->text(), Tools::formatSize(size));
}

void TestAddDownloadDialog::colourBoundary_data()
{
    QTest::addColumn<qint64>("spare");
    QTest::addColumn<QString>("colour");
    QTest::newRow("exactly enough") << qint64(0) << "green";
    QTest::newRow("one byte short") << qint64(-1) << "red";
}

void TestAddDownloadDialog::colourBoundary()
{
    QFETCH(qint64, spare);
    QFETCH(QString, colour);
    addTask(m_dir.path() + "/sub/", Task::Queued);
    // The new key and the queued task need 1000 + 4096 = 5096 bytes. With exactly 5096 free the
    // colour is green, with 5095 it is red, so the comparison must let equality pass.
    m_free = 1000 + 4096 + spare;
    AddDownloadDialog *dialog = open(TaskFixtures::keyText("a.bin", 1000));
    QCOMPARE(dialog->queuedLabel()->text(), Tools::formatSize(4096));
    QCOMPARE(colourOf(dialog->availableLabel()), colour);
    QVERIFY(dialog->availableLabel()->text().contains(Tools::formatSize(m_free)));
}

// Running tasks, and queued ones on another volume, do not count.
void TestAddDownloadDialog::queuedOnSameVolumeOnly()
{
    // This folder does not exist, yet its task must count for the volume of m_dir. It is the one
    // task of the three that counts; a second would make the total 8192.
    addTask(m_dir.path() + "/not/yet/made/", Task::Queued);
    addTask(m_dir.path(), Task::Running);
    addTask("/proc/other/", Task::Queued);
    // Checks the premise: if both paths were on one volume, the third task would rightly be
    // counted and the expected sum would be wrong.
    QVERIFY(AddDownloadDialog::volumeOf("/proc/other/")
            != AddDownloadDialog::volumeOf(m_dir.path()));
    AddDownloadDialog *dialog = open();
    QCOMPARE(dialog->queuedLabel()->text(), Tools::formatSize(4096));
}

// Pasted sizes whose sum passes the largest qint64 stay the largest, never a wrapped one.
void TestAddDownloadDialog::sizesBeyondQint64()
{
    const qint64 largest = std::numeric_limits<qint64>::max();
    addTask(m_dir.path(), Task::Queued);
    // Plain addition of 1 to the largest value would wrap to a negative size. Adding the queued
    // 4096 bytes must not wrap either, as a negative need would seem to fit and turn the colour
    // green.
    AddDownloadDialog *dialog = open(TaskFixtures::keyText("a.bin", largest) + "\r\n"
                                     + TaskFixtures::keyText("b.bin", 1));
    QCOMPARE(dialog->sizeLabel()->text(), Tools::formatSize(largest));
    QCOMPARE(colourOf(dialog->availableLabel()), QString("red"));
}

void TestAddDownloadDialog::wrongPasswordKeepsDialog()
{
    // The password typed below opens the first key, fails on the second and is not needed for the
    // third, so two tasks are expected.
    const QStringList keys{TaskFixtures::keyText("a.bin", 100, "pw"),
                           TaskFixtures::keyText("b.bin", 100, "other"),
                           TaskFixtures::keyText("c.bin", 100)};
    AddDownloadDialog *dialog = open(keys.join("\r\n"));
    // Becomes null if the dialog deletes itself, so the later check tests guard first and does not
    // touch a dead object.
    const QPointer<AddDownloadDialog> guard(dialog);
    dialog->passwordEdit()->setText("pw");
    const QString folder = m_dir.path() + "/target/";
    dialog->folderEdit()->setEditText(folder);
    // Must exist before the click to see the signal. Two tasks are added but the list is saved
    // once, not once per task.
    QSignalSpy saved(Tasks::instance(), &Tasks::saved);
    QTest::mouseClick(dialog->downloadButton(), Qt::LeftButton);
    QCOMPARE(saved.size(), 1);
    QCOMPARE(m_messages->titles(), QStringList{"Incorrect password"});
    const QList<Task *> tasks = Tasks::instance()->tasks();
    QCOMPARE(tasks.size(), 2);
    QCOMPARE(tasks.at(0)->hashcode()->fileName(), QString("a.bin"));
    QCOMPARE(tasks.at(1)->hashcode()->fileName(), QString("c.bin"));
    QCOMPARE(tasks.at(0)->folder(), folder);
    QVERIFY(guard && dialog->isVisible());
    // All three keys stay in the field, also those already added. They went in with "\r\n" and
    // come back with "\n", hence the other separator.
    QCOMPARE(dialog->hashcodeEdit()->toPlainText(), keys.join("\n"));
    QVERIFY2(StoredSecrets::isSealed(store()->value("Main/LastDownloadPassword").toString()),
             "the password is not kept in clear");
    QCOMPARE(FilePasswords::lastDownloadPassword(), QString("pw"));
    QCOMPARE(store()->value("Main/DownloadDirHistory").toStringList(), QStringList{folder});
}

void TestAddDownloadDialog::folderWithoutSeparatorRefused()
{
    AddDownloadDialog *dialog = open(TaskFixtures::keyText("a.bin", 100));
    dialog->folderEdit()->setEditText("Downloads");
    QTest::mouseClick(dialog->downloadButton(), Qt::LeftButton);
    QCOMPARE(m_messages->titles(), QStringList{"Incorrect path"});
    QVERIFY(Tasks::instance()->tasks().isEmpty());
    // A refused folder must leave no trace: no task, and no history entry that a later dialog
    // would propose.
    QVERIFY(!store()->contains("Main/DownloadDirHistory"));
    QVERIFY(dialog->isVisible());
}

void TestAddDownloadDialog::historyKeepsNewest()
{
    QStringList used;
    for (int i = 0; i < 26; ++i) {
        used.prepend(QStringLiteral("/tmp/f%1/").arg(i));
        AddDownloadDialog *dialog = open();
        // The new folder was prepended before the dialog opened, so used.at(1) is the one from the
        // round before. In the first round there is none and the default folder shows.
        QCOMPARE(dialog->folderEdit()->currentText(), i == 0 ? m_dir.path() + "/" : used.at(1));
        dialog->folderEdit()->setEditText(used.first());
        // No key was pasted, yet the click still records the folder, which this test depends on.
        QTest::mouseClick(dialog->downloadButton(), Qt::LeftButton);
    }
    // The 26 rounds use f0 to f25 and the history holds 25, so f25 to f1 remain and f0 has dropped
    // out.
    QCOMPARE(store()->value("Main/DownloadDirHistory").toStringList(), used.mid(0, 25));
    AddDownloadDialog *dialog = open();
    // f3 is already in the history, so it must move to the front without being listed twice or
    // pushing out another folder.
    dialog->folderEdit()->setEditText("/tmp/f3/");
    QTest::mouseClick(dialog->downloadButton(), Qt::LeftButton);
    const QStringList history = store()->value("Main/DownloadDirHistory").toStringList();
    QCOMPARE(history.first(), QString("/tmp/f3/"));
    QCOMPARE(history.count("/tmp/f3/"), 1);
    QCOMPARE(history.size(), 25);
}

void TestAddDownloadDialog::buttonsFollowAccount_data()
{
    QTest::addColumn<int>("flags");
    // Also the expected answer for the red text on the download button, which appears in the same
    // cases.
    QTest::addColumn<bool>("premiumShown");
    QTest::addColumn<QString>("download");
    QTest::newRow("premium") << int(AccountFlag::Premium) << false << "Download";
    QTest::newRow("free") << int(AccountFlag::BandwidthLimited) << true << "Limited download";
    QTest::newRow("anonymous") << int(AccountFlag::Anonymous) << true << "Limited download";
}

void TestAddDownloadDialog::buttonsFollowAccount()
{
    QFETCH(int, flags);
    QFETCH(bool, premiumShown);
    QFETCH(QString, download);
    // The window was built for a premium account, so the flags must change before open() for the
    // dialog to pick them up.
    sessionRecord.accountFlags = flags;
    AddDownloadDialog *dialog = open();
    QCOMPARE(dialog->premiumButton()->isVisible(), premiumShown);
    QCOMPARE(dialog->downloadButton()->text(), download);
    QCOMPARE(dialog->downloadButton()->styleSheet().contains("color: red"), premiumShown);
}

void TestAddDownloadDialog::folderChooser()
{
    AddDownloadDialog *dialog = open();
    dialog->folderEdit()->setEditText("/tmp/start/");
    // The recorder has no answer yet, which acts as a cancelled choice: the folder must stay as
    // typed.
    QTest::mouseClick(dialog->findChild<QToolButton *>("toolButton"), Qt::LeftButton);
    QCOMPARE(dialog->folderEdit()->currentText(), QString("/tmp/start/"));
    m_chooser->answers = QStringList{"/tmp/chosen"};
    QTest::mouseClick(dialog->findChild<QToolButton *>("toolButton"), Qt::LeftButton);
    QCOMPARE(dialog->folderEdit()->currentText(), QString("/tmp/chosen/"));
    // Both calls start from the typed folder, since the first changed nothing. The chosen path
    // came without a trailing slash and the dialog added it.
    QCOMPARE(m_chooser->folders, (QStringList{"/tmp/start/", "/tmp/start/"}));
    QCOMPARE(m_chooser->captions.first(), QString("Select download folder"));
}

// In Polish no word of the dialog stays in English, its heading included.
void TestAddDownloadDialog::polishIsWhole()
{
    Tools::instance()->installTranslators();
    AddDownloadDialog *english = open();
    const QStringList before = shownWords(english);
    english->close();
    Tools::instance()->loadTranslations(QLocale(QLocale::Polish), QString());
    AddDownloadDialog *polish = open();
    const QStringList after = shownWords(polish);
    polish->close();
    // English is restored before the first check, because a failing check leaves the function and
    // later tests would then run in Polish.
    Tools::instance()->loadTranslations(QLocale(QLocale::English), QString());
    // Equal lengths are needed for the index loop below; otherwise it would pair unrelated texts
    // or run past the end.
    QCOMPARE(after.size(), before.size());
    QStringList untranslated;
    for (int index = 0; index < before.size(); ++index) {
        if (after.at(index) == before.at(index))
            untranslated << before.at(index);
    }
    QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join(", ")));
}

QTEST_MAIN(TestAddDownloadDialog)
#include "tst_adddownloaddialog.moc"
