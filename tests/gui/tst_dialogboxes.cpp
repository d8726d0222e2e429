/*
 * Checks that a box raised on behalf of a dialog has that dialog as its owner. The data-driven
 * test opens a dialog, provokes it and compares the titles and owners kept by the message
 * recorder. The other two tests drop the recorder so that real boxes come up, and act on them from
 * a polling timer, because the asking call does not return while its box is open. Around each
 * test, init() builds a window on cleared settings and cleanup() closes it before the recorders
 * go.
 */
#include <QtTest>

#include <QMessageBox>
#include <functional>
#include <memory>

#include "app/kavro.h"
#include "core/hashcode.h"
#include "core/sessioninfo.h"
#include "core/tools.h"
#include "dialogs/adddownloaddialog.h"
#include "dialogs/modpanel.h"
#include "dialogs/showhashcode.h"
#include "platform/messages.h"
#include "recordingdesktopservices.h"
#include "recordingmessages.h"
#include "sharedstate.h"
#include "taskfixtures.h"
#include "windowfixtures.h"

// A dialog's boxes belong to that dialog: the add-download dialog stays on top, and a box of the
// main window's would come up behind it.
class TestDialogBoxes : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void boxesBelongToTheirDialog_data();
    void boxesBelongToTheirDialog();
    void systemBoxesSitOnTheOwner_data();
    void systemBoxesSitOnTheOwner();
    void ownerGoesWhileAsking();

private:
    // Declared in the order init() fills them, so plain destruction also takes the window down
    // before the recorders.
    std::unique_ptr<RecordingDesktopServices> m_desktop;
    std::unique_ptr<RecordingMessages> m_messages;
    std::unique_ptr<Kavro> m_window;
};

using OpenDialog = std::function<QWidget *(Kavro *window)>;
// QTest keeps column values in QVariant, which can hold a std::function only once it is a declared
// meta-type.
Q_DECLARE_METATYPE(OpenDialog)

void TestDialogBoxes::init()
{
    m_desktop = std::make_unique<RecordingDesktopServices>();
    m_messages = std::make_unique<RecordingMessages>();
    resetSharedState();
    // Settings and task file are wiped before the window is built, so nothing left by an earlier
    // test shapes it.
    Tools::instance()->settings()->clear();
    QFile::remove(TaskFixtures::taskFilePath());
    QStringList warnings;
    m_window = WindowFixtures::buildWindow(
            AccountFlag::Premium, RightsFlag::CanDownload | RightsFlag::CanUpload, &warnings);
    // A failed check in init() makes QTest skip the test function, so no test runs on a window
    // that was built with warnings.
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
}

void TestDialogBoxes::cleanup()
{
    resetSharedState();
    WindowFixtures::closeWindow(m_window);
    // Does nothing when the test has already dropped the recorder itself.
    m_messages.reset();
    m_desktop.reset();
}

void TestDialogBoxes::boxesBelongToTheirDialog_data()
{
    QTest::addColumn<OpenDialog>("open");
    QTest::addColumn<QStringList>("titles");

    const QString key = TaskFixtures::keyText("a.bin", 100);
    // The key is captured by value because the function runs in the test, long after this data
    // function has returned.
    QTest::newRow("add download, folder refused") << OpenDialog([key](Kavro *window) -> QWidget * {
        auto *dialog = new AddDownloadDialog(window, key);
        dialog->folderEdit()->setEditText("Downloads");
        QTest::mouseClick(dialog->downloadButton(), Qt::LeftButton);
        return dialog;
    }) << QStringList{"Incorrect path"};
    // The key has no task: the deletion key is asked for, and an empty one stops there.
    QTest::newRow("hashcode, deletion") << OpenDialog([key](Kavro *window) -> QWidget * {
        auto *dialog = new ShowHashcode(window, key, false);
        // Invoked by name from the same thread, the slot runs at once, so its boxes are recorded
        // before the function returns.
        QMetaObject::invokeMethod(dialog, "on_deleteFile_clicked");
        return dialog;
    }) << QStringList{"Are you sure?", "Deleting"};
    QTest::newRow("moderator panel, nothing checked") << OpenDialog([](Kavro *window) -> QWidget * {
        sessionRecord.rights |= RightsFlag::Moderator;
        auto *dialog = new ModPanel(window, QString());
        QMetaObject::invokeMethod(dialog, "on_deleteFile_clicked");
        return dialog;
    }) << QStringList{"No files selected!"};
}

void TestDialogBoxes::boxesBelongToTheirDialog()
{
    QFETCH(OpenDialog, open);
    QFETCH(QStringList, titles);
    // Has to be set before open() runs, since opening already provokes the questions.
    m_messages->texts = QStringList{QString()};

    // Owned here, so the dialog is deleted before cleanup() closes the window it was opened on.
    std::unique_ptr<QWidget> dialog(open(m_window.get()));

    // Comparing the whole list fixes number and order, and keeps the loop below from passing on an
    // empty record.
    QCOMPARE(m_messages->titles(), titles);
    for (const RecordingMessages::Message &message : qAsConst(m_messages->messages))
        QCOMPARE(message.owner, dialog.get());
    QCOMPARE(Messages::owner(), nullptr);
}

void TestDialogBoxes::systemBoxesSitOnTheOwner_data()
{
    QTest::addColumn<bool>("question");

    QTest::newRow("message box") << false;
    QTest::newRow("question") << true;
}

// The system's boxes with their parent, answered as they show.
void TestDialogBoxes::systemBoxesSitOnTheOwner()
{
    QFETCH(bool, question);
    // With the recorder gone, the calls below raise real boxes.
    m_messages.reset();
    QDialog dialog(m_window.get(), Qt::Window);
    dialog.show();
    // Stays null if no box ever shows, which makes the final comparison fail.
    QWidget *parent = nullptr;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box)
            return;
        // Stopped before the box is closed, so no later tick acts on another one.
        poll.stop();
        parent = box->parentWidget();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    poll.start(20);
    // Ends only the polling after ten seconds; it does not close a box.
    QTimer::singleShot(10000, &poll, &QTimer::stop);
    if (question)
        Messages::askFor(&dialog, [] { return Tools::askQuestion("Owned", "Owned?"); });
    else
        Messages::showFor(&dialog, Messages::Information, "Owned", "Owned.");

    QCOMPARE(parent, &dialog);
}

// The dialog closes for good while its question is up: the question goes with it, as a No.
void TestDialogBoxes::ownerGoesWhileAsking()
{
    m_messages.reset();
    // On the heap, because the timer deletes it in the middle of the question.
    auto *dialog = new QDialog(m_window.get(), Qt::Window);
    dialog->show();
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        if (!QApplication::activeModalWidget())
            return;
        poll.stop();
        delete dialog;
    });
    poll.start(20);
    QTimer::singleShot(10000, &poll, &QTimer::stop);

    // The owner no longer exists when askFor() returns, so the pointer must not be used after this
    // line.
    QVERIFY(!Messages::askFor(dialog, [] { return Tools::askQuestion("Owned", "Owned?"); }));
    QCOMPARE(Messages::owner(), nullptr);
}

QTEST_MAIN(TestDialogBoxes)
#include "tst_dialogboxes.moc"
