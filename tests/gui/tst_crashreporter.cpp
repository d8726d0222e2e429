/*
 * Builds a CrashReporter on dump files written for each test and checks what it does to files,
 * processes and windows. The constructor already does much of the work: it reads and removes the
 * ".details" file beside the dump, asks for the parent process to be ended, grabs the crashed
 * window and writes the ".xml" and ".png" files. Several tests therefore check right after
 * construction, without showing the window. init() installs hooks that record the process and
 * window ids instead of acting on them, and cleanup() takes them out again.
 */
#include "core/tools.h"
#include "crash/crashhandler.h"
#include "crash/crashreporter.h"
#include "crashfixtures.h"
#include "recordingdesktopservices.h"
#include "recordingmessages.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

int modeOf(const QString &path)
{
    // Only the nine permission bits are kept, so the result compares directly with 0600. A file
    // that cannot be examined gives -1, which equals no real mode, so a missing file fails the
    // check.
    struct stat info = {};
    return stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

} // namespace

// The crash-report window on its own, with the crashed process, its window and the clock
// replaced; nothing here reaches a web host.
class TestCrashReporter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void withoutDetails();
    void terminatesOnlyTheParent_data();
    void terminatesOnlyTheParent();
    void screenshotOfTheCrashedWindow();
    void detailsDialog();
    void restartWithoutSending();
    void failedRestartIsShown();
    void commentOpens();
    void progressNeedsATotal();

private:
    QString dumpWithDetails(qint64 windowId,
                            qint64 processId,
                            const QList<CrashFixtures::Item> &items = {});
    // Opens the details dialog from the window's link and runs answer on it while it is modal.
    void runDetails(CrashReporter &window, const std::function<void(QDialog *)> &answer);
    static QPushButton *button(CrashReporter &window, const char *name);

    // Created in init() and deleted in cleanup(), so each test starts with empty recordings.
    RecordingDesktopServices *m_desktop = nullptr;
    RecordingMessages *m_messages = nullptr;
    // Filled by the hooks from init(), in call order. An empty list means that the reporter asked
    // for nothing.
    QList<qint64> m_terminated;
    QList<qint64> m_grabbed;
};

void TestCrashReporter::init()
{
    // Removes what an earlier test left behind. The folder is then absent, so a test that writes
    // into it directly must create it first.
    QDir(CrashHandler::dumpFolder()).removeRecursively();
    m_desktop = new RecordingDesktopServices;
    m_messages = new RecordingMessages;
    m_terminated.clear();
    m_grabbed.clear();
    CrashReporter::setProcessTerminator([this](qint64 id) { m_terminated << id; });
    // Stands in for a real screen grab. The 40 by 30 size and the colour are what
    // screenshotOfTheCrashedWindow() expects to find in the saved file.
    CrashReporter::setWindowGrabber([this](qint64 id) {
        m_grabbed << id;
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(QColor(0x12, 0x34, 0x56));
        return picture;
    });
    // A port nobody listens on: a test that sent by mistake would see a failure.
    Tools::instance()->settings()->setValue(QStringLiteral("Connection/WebHost"),
                                            QStringLiteral("127.0.0.1:1"));
}

void TestCrashReporter::cleanup()
{
    // Both lambdas captured this object, so they must not stay installed beyond the test.
    CrashReporter::setProcessTerminator({});
    CrashReporter::setWindowGrabber({});
    delete m_messages;
    delete m_desktop;
}

QString TestCrashReporter::dumpWithDetails(qint64 windowId,
                                           qint64 processId,
                                           const QList<CrashFixtures::Item> &items)
{
    // The details file is found by its name, the dump path plus ".details", so it must be written
    // before a CrashReporter is built on that path.
    const QString dump = CrashFixtures::makeDump();
    CrashFixtures::writeFile(
            dump + QStringLiteral(".details"),
            CrashFixtures::detailsFile(
                    items,
                    QStringLiteral("[x] qDebug: one"),
                    CrashFixtures::factLines(
                            windowId, 1700000000, processId, QStringLiteral("E: d"))));
    return dump;
}

QPushButton *TestCrashReporter::button(CrashReporter &window, const char *name)
{
    // Gives null for an unknown name, and callers use the result unchecked, so a renamed button
    // crashes the test.
    return window.findChild<QPushButton *>(QLatin1String(name));
}

void TestCrashReporter::withoutDetails()
{
    // Without a details file no process or window is known, so nothing may be ended or grabbed,
    // but the XML report is still written.
    const QString dump = CrashFixtures::makeDump();
    CrashReporter window(dump, nullptr);
    QVERIFY(m_terminated.isEmpty());
    QVERIFY(m_grabbed.isEmpty());
    QVERIFY(!QFile::exists(dump + QStringLiteral(".png")));
    QFile report(dump + QStringLiteral(".xml"));
    QVERIFY(report.open(QIODevice::ReadOnly));
    const QByteArray xml = report.readAll();
    // Checking the very end, line breaks included, shows that the report was written out whole.
    QVERIFY(xml.endsWith("</SystemTimeUTC>\r\n</CrashReport>\r\n"));
    QCOMPARE(modeOf(report.fileName()), 0600);
    QCOMPARE(window.minimumSize(), QSize(460, 245));
    QCOMPARE(window.windowTitle(), QStringLiteral("Crash reporting"));
    const QStringList names = window.items().keys();
    // Compared as sets, so the order of the items does not matter. "screenshot" is listed although
    // no picture file exists.
    QCOMPARE(QSet<QString>(names.begin(), names.end()),
             (QSet<QString>{QStringLiteral("minidump"),
                            QStringLiteral("report"),
                            QStringLiteral("screenshot")}));
}

// Only the process that started the reporter may be ended: a stale file's id may by now be
// anyone's, another start of our own program included.
void TestCrashReporter::terminatesOnlyTheParent_data()
{
    QTest::addColumn<qint64>("processId");
    QTest::addColumn<bool>("terminated");
    // The test's own parent takes the place of the crashed program. The hook only notes the id, so
    // that process is not really ended.
    QTest::newRow("parent") << qint64(getppid()) << true;
    QTest::newRow("our own program running") << qint64(getpid()) << false;
    QTest::newRow("unrelated") << qint64(getppid() + 100000) << false;
    QTest::newRow("none") << qint64(0) << false;
}

void TestCrashReporter::terminatesOnlyTheParent()
{
    QFETCH(qint64, processId);
    QFETCH(bool, terminated);
    const QString dump = dumpWithDetails(0, processId);
    CrashReporter window(dump, nullptr);
    QCOMPARE(m_terminated, terminated ? QList<qint64>{processId} : QList<qint64>());
    // Holds for all rows: the details file is used up whether or not a process was ended.
    QVERIFY(!QFile::exists(dump + QStringLiteral(".details")));
}

// Window 0 is the whole screen: no picture then.
void TestCrashReporter::screenshotOfTheCrashedWindow()
{
    // Runs first with the shared m_grabbed, which must still be empty afterwards for the exact
    // comparison with 77 below to hold.
    const QString withoutWindow = dumpWithDetails(0, 1);
    CrashReporter first(withoutWindow, nullptr);
    QVERIFY(m_grabbed.isEmpty());
    QVERIFY(!QFile::exists(withoutWindow + QStringLiteral(".png")));

    const QString dump = dumpWithDetails(77, 1);
    CrashReporter second(dump, nullptr);
    QCOMPARE(m_grabbed, QList<qint64>{77});
    // Serves only to carry the file name; the picture itself is loaded by QImage.
    QFile png(dump + QStringLiteral(".png"));
    QCOMPARE(modeOf(png.fileName()), 0600);
    const QImage saved(png.fileName(), "PNG");
    QCOMPARE(saved.size(), QSize(40, 30));
    // The middle of the picture. PNG is lossless, so the colour must come back exactly.
    QCOMPARE(saved.pixelColor(20, 15), QColor(0x12, 0x34, 0x56));
}

void TestCrashReporter::runDetails(CrashReporter &window,
                                   const std::function<void(QDialog *)> &answer)
{
    bool answered = false;
    // Queued before the link is activated, because the modal dialog then blocks this function in
    // its own event loop, where the timer fires. Capturing by reference works as the locals
    // outlive that loop. With the window as context, the timer dies with it if no dialog ever
    // opened.
    QTimer::singleShot(0, &window, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        answer(dialog);
        answered = true;
        // A failed check inside answer leaves the dialog open: close it so that the test ends.
        if (dialog->isVisible())
            dialog->reject();
    });
    window.findChild<QLabel *>(QStringLiteral("reportDetails"))->linkActivated(QStringLiteral("#"));
    // Stays false if no modal dialog appeared, since a failed check inside the lambda leaves only
    // the lambda.
    QVERIFY(answered);
}

void TestCrashReporter::detailsDialog()
{
    QTemporaryDir elsewhere;
    const QString attached = elsewhere.filePath(QStringLiteral("notes.txt"));
    QVERIFY(CrashFixtures::writeFile(attached, "some notes"));
    // One item of each kind. "Login" is a custom field and "missing" names a file that does not
    // exist; neither gets a row in the dialog.
    const QString dump = dumpWithDetails(
            0,
            1,
            {{QStringLiteral("Login"), ReportItem::CustomField, "tester"},
             {QStringLiteral("note"), ReportItem::Text, "text"},
             {QStringLiteral("attached"), ReportItem::File, attached.toUtf8()},
             {QStringLiteral("missing"), ReportItem::File, elsewhere.filePath("gone").toUtf8()}});
    CrashReporter window(dump, nullptr);
    window.show();
    const auto tick = [](QTreeWidget *tree, const QString &name, Qt::CheckState state) {
        // Column 0 holds both the name and the check box. The name must exist, as first() may not
        // be called on an empty list.
        tree->findItems(name, Qt::MatchExactly).first()->setCheckState(0, state);
    };
    runDetails(window, [&](QDialog *dialog) {
        auto *tree = dialog->findChild<QTreeWidget *>();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Report details"));
        // That is 9 * 21 = 189 pixels. Seven equals the three items named in withoutDetails() plus
        // the four added here, though only four rows are listed.
        QCOMPARE(tree->height(), (7 + 2) * 21);
        QStringList rows;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            rows << tree->topLevelItem(i)->text(0);
        // Sorted so that the test does not depend on the order of the rows.
        rows.sort();
        QCOMPARE(rows, (QStringList{"attached", "minidump", "note", "report"}));
        QCOMPARE(tree->selectedItems().size(), 1);
        // The report is selected from the start, which is why the preview already shows its XML
        // before any row is chosen.
        QCOMPARE(tree->selectedItems().first()->text(0), QStringLiteral("report"));
        // Column 2 shows the size: the content "text" has four bytes.
        QCOMPARE(tree->findItems("note", Qt::MatchExactly).first()->text(2),
                 QStringLiteral("4.00 B"));
        auto *preview = dialog->findChild<QTextBrowser *>();
        QVERIFY(preview->toPlainText().contains(QLatin1String("<CrashReport>")));
        tree->setCurrentItem(tree->findItems("attached", Qt::MatchExactly).first());
        QCOMPARE(preview->toPlainText(), QStringLiteral("some notes"));
        tick(tree, QStringLiteral("attached"), Qt::Unchecked);
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    QVERIFY(!window.items().value(QStringLiteral("attached")).include);
    // The second visit must show the choice kept by OK. It then changes two boxes and cancels, so
    // neither change may reach items().
    runDetails(window, [&](QDialog *dialog) {
        auto *tree = dialog->findChild<QTreeWidget *>();
        QCOMPARE(tree->findItems("attached", Qt::MatchExactly).first()->checkState(0),
                 Qt::Unchecked);
        tick(tree, QStringLiteral("note"), Qt::Unchecked);
        tick(tree, QStringLiteral("attached"), Qt::Checked);
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    });
    QVERIFY(window.items().value(QStringLiteral("note")).include);
    QVERIFY(!window.items().value(QStringLiteral("attached")).include);
}

// Not sending deletes every file of ours, the deselected ones too, and nothing outside the
// crash folder.
void TestCrashReporter::restartWithoutSending()
{
    QTemporaryDir elsewhere;
    // Listed below as a temporary file although it lies outside the crash folder, so being listed
    // must not be enough to get it deleted.
    const QString users = elsewhere.filePath(QStringLiteral("thesis.odt"));
    QVERIFY(CrashFixtures::writeFile(users, "years of work"));
    // init() removed the folder, so it has to be made before extra.log can be written into it.
    QVERIFY(CrashHandler::prepareDumpFolder(CrashHandler::dumpFolder()));
    const QString ours = CrashHandler::dumpFolder() + QStringLiteral("/extra.log");
    QVERIFY(CrashFixtures::writeFile(ours, "log"));
    // A window id other than 0 makes the reporter save a picture, so that its deletion can be
    // checked too.
    const QString dump = dumpWithDetails(
            9,
            1,
            {{QStringLiteral("forged"), ReportItem::TemporaryFile, users.toUtf8()},
             {QStringLiteral("extra"), ReportItem::TemporaryFile, ours.toUtf8()}});
    CrashReporter window(dump, nullptr);
    window.show();
    QVERIFY(QFile::exists(dump + QStringLiteral(".png")));
    window.findChild<QCheckBox *>(QStringLiteral("sendReport"))->setChecked(false);
    button(window, "okButton")->click();
    QCOMPARE(m_desktop->starts.size(), 1);
    QCOMPARE(m_desktop->starts.first().program, QCoreApplication::applicationFilePath());
    QVERIFY(m_desktop->starts.first().arguments.isEmpty());
    // The empty suffix stands for the dump file itself.
    for (const QString &suffix : {QString(), QStringLiteral(".xml"), QStringLiteral(".png")})
        QVERIFY2(!QFile::exists(dump + suffix), qPrintable(suffix));
    QVERIFY(!QFile::exists(ours));
    QVERIFY(QFile::exists(users));
    QVERIFY(m_messages->messages.isEmpty());
    QVERIFY(!window.isVisible());
    QCOMPARE(window.result(), int(QDialog::Accepted));
}

void TestCrashReporter::failedRestartIsShown()
{
    // Makes the recorder report a failed start, so it must be set before the key press that
    // triggers the restart.
    m_desktop->startResult = false;
    CrashReporter window(CrashFixtures::makeDump(), nullptr);
    window.show();
    window.findChild<QCheckBox *>(QStringLiteral("sendReport"))->setChecked(false);
    // Return presses the dialog's default button, so this also covers confirming by keyboard. The
    // window closes even though the restart failed.
    QTest::keyClick(&window, Qt::Key_Return);
    QCOMPARE(m_messages->titles(), QStringList{"Kavro has failed to restart itself."});
    QCOMPARE(m_messages->messages.first().icon, Messages::Warning);
    QVERIFY(!window.isVisible());
}

void TestCrashReporter::commentOpens()
{
    CrashReporter window(CrashFixtures::makeDump(), nullptr);
    // Needed for the later check on the link: isVisible() is false for any child of a hidden
    // window, so the check would pass regardless.
    window.show();
    auto *group = window.findChild<QWidget *>(QStringLiteral("commentGroup"));
    // The group is folded by a maximum height of 0 instead of being hidden, so opening it means
    // lifting that limit.
    QCOMPARE(group->maximumHeight(), 0);
    auto *link = window.findChild<QLabel *>(QStringLiteral("addComment"));
    link->linkActivated(QStringLiteral("#"));
    QVERIFY(!link->isVisible());
    // Retried, because the final limit may be reached only after the event loop has run for a
    // while.
    QTRY_COMPARE(group->maximumHeight(), QWIDGETSIZE_MAX);
    QCOMPARE(group->minimumHeight(), 170);
}

void TestCrashReporter::progressNeedsATotal()
{
    CrashReporter window(CrashFixtures::makeDump(), nullptr);
    auto *label = window.findChild<QLabel *>(QStringLiteral("progressLabel"));
    // The slot is called by name, so the argument types must match its signature. A mismatch makes
    // invokeMethod() return false, which fails the test. With a total of 0 no percentage can be
    // worked out, and the label stays empty.
    QVERIFY(QMetaObject::invokeMethod(
            &window, "onUploadProgress", Q_ARG(qint64, 10), Q_ARG(qint64, 0)));
    QCOMPARE(label->text(), QString());
    QVERIFY(QMetaObject::invokeMethod(
            &window, "onUploadProgress", Q_ARG(qint64, 1), Q_ARG(qint64, 3)));
    // 1 of 3 is 33.3 percent, shown without decimals.
    QCOMPARE(label->text(), QStringLiteral("33%"));
}

QTEST_MAIN(TestCrashReporter)
#include "tst_crashreporter.moc"
