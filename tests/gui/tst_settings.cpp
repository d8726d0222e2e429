/*
 * Works the settings dialog through its real widgets and checks what reaches the settings store,
 * the sealed secrets, the signals, the application proxy, the autostart entry and the data files.
 * A typical case fills the store, builds a Settings or a SettingsPageFixture, changes a widget and
 * reads the store back; the store comes first because the pages take their values from it while
 * they are filled. The cases share one process and one store, so cleanup empties the store and
 * returns to English after each of them. The program has a second mode: dataFilesMove starts a
 * copy of it with --move-data-files, and main then moves the files and reports the result instead
 * of running the cases.
 */
#include <memory>
#include <tuple>
#include <vector>

#include <QApplication>
#include <QListWidget>
#include <QDir>
#include <QMenu>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QNetworkProxy>
#include <functional>
#include <QLocale>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include "core/storedsecrets.h"
#include "core/tasks.h"
#include "core/tools.h"
#include "dialogs/settings.h"
#include "dialogs/schedulerjobs.h"
#include "dialogs/settingsshutdownpage.h"
#include "platform/autostart.h"
#include "platform/xdgautostart.h"
#include "recordingcommandrunner.h"
#include "recordingdesktopservices.h"
#include "recordingfolderchooser.h"
#include "recordingmessages.h"
#include "settingspagefixture.h"
#include "transferfixtures.h"

namespace {

// Asks Tools anew on each call, so no case keeps a pointer to the store, not even across the move
// in moveDataFilesInChild.
QSettings *store()
{
    return Tools::instance()->settings();
}

} // namespace

// The dialog's frame: six pages in list and stack order, no key written and no signal sent
// while it opens, and a re-translation that keeps the page shown.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void openingWritesNothing_data();
    void openingWritesNothing();
    void pageListSwitchesPages();
    void retranslationKeepsThePage();
    void pagesWriteThrough_data();
    void pagesWriteThrough();
    void proxyFollowsEveryKeystroke();
    void emptyStoreShowsTheDialogsDefaults();
    void defaultPasswordIsSealed();
    void shutdownRules_data();
    void shutdownRules();
    void dataFilesMove_data();
    void dataFilesMove();
    void openDirectoryOpensTheToolTipFolder();
    void closeDuringAWaitWaitsForItsEnd_data();
    void closeDuringAWaitWaitsForItsEnd();
    void systemStartMirrorsTheEntry_data();
    void systemStartMirrorsTheEntry();
    void systemStartFailureIsReportedOnce();
    void schedulerJobReportsToItsDialogOnly();

private:
    // Both recorders live as long as the test object, so what they hold carries over from case to
    // case and cleanup does not reset it. A case that reads them clears them first or leaves them
    // empty behind it: openingWritesNothing and systemStartMirrorsTheEntry both expect a runner
    // without calls.
    RecordingDesktopServices m_desktop;
    RecordingCommandRunner m_runner;
};

void TestSettings::initTestCase()
{
    // Needed once for the whole run and before the first dialog; after this, loadTranslations is
    // enough to switch the language.
    Tools::instance()->installTranslators();
}

// QtTest calls this after every row of a data-driven case, not just after the last one, so each
// row starts from an empty store. The language goes back to English because two cases load Polish
// and others compare English texts. The counters of finished files are not touched here; cases
// that look at them set them first.
void TestSettings::cleanup()
{
    Tools::instance()->loadTranslations(QLocale::English, QString());
    store()->clear();
}

// Some values cannot be shown as they are stored, which is what makes them useful here.
// Notify/StatusTime is 500, but its spin box stops at 100, and port 12345 is not in the FSPort
// list. A page that wrote back what its widget shows would turn 500 into 100, and the comparison
// with the earlier snapshot would fail.
void TestSettings::openingWritesNothing_data()
{
    QTest::addColumn<QVariantMap>("stored");
    // With nothing stored, a page that saves its own defaults while it is being filled shows up as
    // a new key.
    QTest::newRow("empty store") << QVariantMap();
    // Every key the General, Connection, Notifications, Shutdown and Feeds pages read, away
    // from the dialog's default.
    QTest::newRow("values set") << QVariantMap{{"Main/DownloadsFolder", "/srv/down/"},
                                               {"Main/UploadsFolder", "/srv/up"},
                                               {"Main/StartMinimized", true},
                                               {"Main/MinimizeToTray", false},
                                               {"Main/LookForHashcodeInClipboard", false},
                                               {"Main/AskBeforeClose", false},
                                               {"Main/AutoCleanup", true},
                                               {"Main/ShowSplashScreen", false},
                                               {"Main/Win7TaskbarWholeQueue", true},
                                               {"Main/ClipboardAutoDownload", true},
                                               {"Main/ClipboardAutoLocation", "Default"},
                                               {"Main/DefaultPassword", "plain old"},
                                               {"Connection/DisplayDownloadSpeedChart", false},
                                               {"Connection/DisplayUploadSpeedChart", false},
                                               {"Connection/DownloadSpeedChartAlwaysVisible", true},
                                               {"Connection/UploadSpeedChartAlwaysVisible", true},
                                               {"Connection/TitleSpeedInfo", false},
                                               {"Connection/DownloadSpeedLimit", 50},
                                               {"Connection/UploadSpeedLimit", 7},
                                               {"Connection/LSPort", 8080},
                                               {"Connection/FSPort", 12345},
                                               {"Connection/Proxy/Enabled", true},
                                               {"Connection/Proxy/Type", 1},
                                               {"Connection/Proxy/Host", "proxy.example"},
                                               {"Connection/Proxy/Port", 3128},
                                               {"Connection/Proxy/Auth", true},
                                               {"Connection/Proxy/Username", "user"},
                                               {"Connection/Proxy/Password", "plain proxy"},
                                               {"Notify/Downloaded", false},
                                               {"Notify/Uploaded", false},
                                               {"Notify/NotifyOnMMB", false},
                                               {"Notify/StatusTime", 500},
                                               {"Notify/CloseTimer", false},
                                               {"Notify/Draggable", true},
                                               {"Notify/CloseOnClick", false},
                                               {"Notify/IncludeQueue", true},
                                               {"Notify/ShowWhenHovered", true},
                                               {"Shutdown/DownloadShutdownEnabled", true},
                                               {"Shutdown/UploadShutdownEnabled", true},
                                               {"Shutdown/DownloadShutdownFiles", 1},
                                               {"Shutdown/UploadShutdownFiles", 7},
                                               {"Shutdown/DownloadShutdownAction", 3},
                                               {"Shutdown/UploadShutdownAction", 5},
                                               {"Feed/DownloadAutomatically", false},
                                               {"Feed/CheckWithProgramStart", false},
                                               {"Feed/CheckOnSystemIdle", true},
                                               {"Feed/CheckHourly", true},
                                               {"Feed/CheckDaily", true},
                                               {"Feed/HoursInterval", 5},
                                               {"Feed/CheckTime", QTime(10, 30)},
                                               {"Feed/CheckDays", QStringList{"Friday"}}};
    // A theme and a changed palette are stored here so that the style and palette comparisons at
    // the end have something to catch: opening the dialog may show these values but may not apply
    // them to the running application.
    QTest::newRow("appearance set")
            << QVariantMap{{"Main/ApplicationTheme", "Windows"},
                           {"Main/ModifyPalette", true},
                           {"Main/PaletteModifier", 70},
                           {"Appearance/SystemListItems", false},
                           {"Appearance/SystemProgressBar", true},
                           {"Appearance/TransparentStatusBar", true},
                           {"Appearance/TransparentMainWindow", false},
                           {"Appearance/SmallMenuIcons", false},
                           {"Appearance/DraggableSmallMenu", true},
                           {"Appearance/DownloadChartNearTabs", false},
                           {"Appearance/UploadChartNearTabs", false},
                           {"Appearance/BigMenuIcons", true},
                           {"Appearance/SystemTabs", true},
                           {"Appearance/TabRoundness", 600},
                           {"Appearance/SpeedChartHeight", 200},
                           {"Appearance/CustomChartStyles", QStringList{"grid-background: red;"}},
                           {"Appearance/DownloadChartStyle", 13},
                           {"Appearance/UploadChartStyle", 40},
                           {"Main/Language", "pl_PL"}};
}

void TestSettings::openingWritesNothing()
{
    QFETCH(QVariantMap, stored);
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        store()->setValue(it.key(), it.value());
    // Any values but zero will do. Ticking a shutdown box or changing its count sets the matching
    // counter to 0, as shutdownRules shows, so 3 and 4 still standing at the end prove that
    // filling the page did not run those handlers.
    finishedDownloadCount = 3;
    finishedUploadCount = 4;
    const QVariantMap before = SettingsPageFixture::storedValues();
    const QString style = QApplication::style()->objectName();
    const QPalette palette = QApplication::palette();
    // The message handler must be a plain function pointer, so its lambda can capture nothing and
    // the list has to be static. It therefore survives from one data row to the next and is
    // emptied here.
    static QStringList warnings;
    warnings.clear();
    // While this handler is in place warnings go to the list and not to QtTest's log. The previous
    // one is put back before the first check, so that failures are reported as usual. The text
    // looked for is Qt's complaint about an on_object_signal slot for which it finds no sender.
    const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) { warnings << text; });

    Settings dialog(nullptr, false);
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    // Finds the signals through the meta object instead of naming them, so a signal added to
    // Settings gets a spy too. The enclosing meta object leaves out the inherited ones, such as
    // destroyed or windowTitleChanged, which may well fire while a window opens and closes.
    for (int i = 0; i < dialog.metaObject()->methodCount(); ++i) {
        const QMetaMethod method = dialog.metaObject()->method(i);
        if (method.methodType() == QMetaMethod::Signal
            && method.enclosingMetaObject() == &Settings::staticMetaObject)
            spies.emplace_back(new QSignalSpy(&dialog, method));
    }
    qInstallMessageHandler(previous);
    QVERIFY2(warnings.filter("No matching signal").isEmpty(), qPrintable(warnings.join('\n')));
    // Guards the loop above: if the filter matched nothing, the later check that no spy counted
    // anything would pass without having looked at a single signal. Adding or removing a signal of
    // Settings means changing this number.
    QCOMPARE(int(spies.size()), 7);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Lets posted events run first, so that a write put off until the event loop turns is seen as
    // well.
    QCoreApplication::processEvents();
    QCOMPARE(SettingsPageFixture::storedValues(), before);
    // The close saves the feeds, and a feed save seals the secrets still stored in clear.
    dialog.close();

    QVERIFY(dialog.isReady());
    QCoreApplication::processEvents();
    QCOMPARE(SettingsPageFixture::storedValues().keys(), before.keys());
    // Strings are read through StoredSecrets::read because a secret such as "plain old" may be
    // sealed by now, and its raw value would differ from the snapshot. This relies on read handing
    // back an unsealed string such as "/srv/up" unchanged. Other types are compared as they are
    // stored. The keys were compared before, so a key added or dropped by the close has already
    // been noticed.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (it.value().type() == QVariant::String)
            QCOMPARE(StoredSecrets::read(store(), it.key()), it.value().toString());
        else
            QCOMPARE(store()->value(it.key()), it.value());
    }
    for (const auto &spy : spies)
        QCOMPARE(spy->count(), 0);
    QCOMPARE(finishedDownloadCount, 3);
    QCOMPARE(finishedUploadCount, 4);
    // Scheduler jobs do not run inside the call that starts them, so the runner's list says
    // something only after the jobs have ended.
    SchedulerJobs::waitForDone();
    QVERIFY2(m_runner.calls().isEmpty(), "opening schedules no feed check");
    QCOMPARE(QApplication::style()->objectName(), style);
    QCOMPARE(QApplication::palette(), palette);
}

void TestSettings::pageListSwitchesPages()
{
    Settings dialog(nullptr, false);
    const Ui::SettingsClass &form = dialog.form();
    // The dialog is a window of its own, without the context help button. With WA_QuitOnClose off,
    // Qt does not end the application when this is the last window to close.
    QCOMPARE(dialog.windowType(), Qt::Window);
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    QVERIFY(!dialog.testAttribute(Qt::WA_QuitOnClose));
    const QStringList texts
            = {"General", "Connection", "Notifications", "Appearance", "Feeds", "Shutdown"};
    // The numbers in the page names do not follow the order of the list: page_7 comes fourth and
    // page_5 last. Row i of the list must stand for widget i of the stack, so moving an entry in
    // one of them means moving it in the other.
    const QList<QWidget *> pages
            = {form.page_2, form.page_3, form.page_4, form.page_7, form.page_6, form.page_5};
    QCOMPARE(form.listWidget->count(), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        QCOMPARE(form.listWidget->item(i)->text(), texts.at(i));
        QCOMPARE(form.stackedWidget->widget(i), pages.at(i));
    }
    QCOMPARE(form.stackedWidget->currentWidget(), form.page_2);
    form.listWidget->setCurrentRow(5);
    QCOMPARE(form.stackedWidget->currentWidget(), form.page_5);
    // This sends a selection change with nothing selected while the current row stays 5. The stack
    // must not take it for a choice of another page.
    form.listWidget->clearSelection();
    QCOMPARE(form.stackedWidget->currentWidget(), form.page_5);
}

// The form refills both action boxes: each shows its stored action again, and nothing is stored.
void TestSettings::retranslationKeepsThePage()
{
    // A combo box that is emptied and filled again falls back to index 0, so the stored actions
    // are 1 and 4: each differs from 0 and from the other, and a box that was reset or given the
    // wrong side's action is noticed.
    store()->setValue("Shutdown/DownloadShutdownAction", 1);
    store()->setValue("Shutdown/UploadShutdownAction", 4);
    Settings dialog(nullptr, false);
    const Ui::SettingsClass &form = dialog.form();
    // Row 2 is the Notifications page. Starting away from row 0 shows whether the re-translation
    // jumps back to the first page.
    form.listWidget->setCurrentRow(2);
    const QVariantMap before = SettingsPageFixture::storedValues();
    // The language has to be loaded before retranslate, which takes its texts from the translators
    // installed at that moment.
    Tools::instance()->loadTranslations(QLocale::Polish, QString());
    dialog.retranslate();
    QVERIFY(dialog.isReady());
    QCOMPARE(form.stackedWidget->currentWidget(), form.page_4);
    QVERIFY(form.listWidget->selectedItems().isEmpty());
    QCOMPARE(form.listWidget->item(0)->text(), QString("Ogólne"));
    QCOMPARE(dialog.windowTitle(), QString("Ustawienia"));
    QCOMPARE(form.downloadShutdownAction->currentText(), QString("Zamknij Kavro"));
    QCOMPARE(form.uploadShutdownAction->currentIndex(), 4);
    QCOMPARE(form.uploadShutdownFiles->text(), QString("wszystkie pliki"));
    QCOMPARE(SettingsPageFixture::storedValues(), before);
}

void TestSettings::closeDuringAWaitWaitsForItsEnd_data()
{
    // Escape arrives as a key press and not as a call to close(), so both ways out of the dialog
    // have to be held back.
    QTest::addColumn<bool>("escape");
    QTest::newRow("close") << false;
    QTest::newRow("Escape") << true;
}

// A slot's local event loop runs the deferred delete that a close posts inside it; held back,
// the close comes once the slot is done with the dialog.
void TestSettings::closeDuringAWaitWaitsForItsEnd()
{
    QFETCH(bool, escape);
    // The dialog is on the heap because WA_DeleteOnClose deletes it, and the QPointer turns null
    // when that happens, which is how the case tells a living dialog from a deleted one.
    QPointer<Settings> dialog = new Settings(nullptr, false);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    dialog->beginWait();
    QEventLoop wait;
    // Stands for a user who closes the dialog while one of its slots sits in a local event loop.
    // The loop is ended by a second zero timer and not directly, so it still goes round once after
    // the close and handles what the close posted.
    QTimer::singleShot(0, dialog, [&] {
        if (escape)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            dialog->close();
        QTimer::singleShot(0, &wait, &QEventLoop::quit);
    });
    wait.exec();
    // Runs deferred deletes now; otherwise they could stay pending and the dialog would look alive
    // only because its deletion had not come round yet.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(dialog && dialog->isVisible(), "the dialog outlives the wait");

    // The close asked for during the wait was only put off. It now goes through without a second
    // call, and QTRY_VERIFY keeps the event loop turning until the dialog has been deleted.
    dialog->endWait();
    QTRY_VERIFY(dialog.isNull());
}

void TestSettings::systemStartMirrorsTheEntry_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("no entry") << false;
    QTest::newRow("entry") << true;
}

// Neither the opening check nor the box reaches the service manager.
void TestSettings::systemStartMirrorsTheEntry()
{
    QFETCH(bool, existing);
    // The file is addressed as "kavro" and autostartExists is asked for "Kavro"; the checks below
    // hold only while both lead to the same entry. The file is removed first because it lies
    // outside the store and cleanup does not reach it.
    const QString entry = XdgAutostart::filePath("kavro");
    QFile::remove(entry);
    // The entry names another program path on purpose. If opening the page rewrote the entry,
    // /old/Kavro would be gone from it, and the check after setUp would fail.
    if (existing)
        QVERIFY(XdgAutostart::write("kavro", "[Desktop Entry]\nName=Kavro\nExec=/old/Kavro\n"));
    RecordingMessages messages;

    SettingsPageFixture pages;
    pages.setUp(pages.form().page_2);
    QCOMPARE(pages.form().systemStart->isChecked(), existing);
    if (existing)
        QVERIFY(TransferFixtures::readFile(entry).contains("Exec=/old/Kavro"));

    // Goes to the opposite state first and then back, so each row covers both writing and
    // removing. Without an entry the box is ticked, which creates the file, then cleared, which
    // removes it; with an entry it is the other way round.
    pages.form().systemStart->setChecked(!existing);
    QCOMPARE(autostartExists("Kavro"), !existing);
    pages.form().systemStart->setChecked(existing);
    QCOMPARE(autostartExists("Kavro"), existing);
    QVERIFY(m_runner.calls().isEmpty());
    QVERIFY(messages.messages.isEmpty());
    QFile::remove(entry);
}

void TestSettings::systemStartFailureIsReportedOnce()
{
    QTemporaryDir base;
    const QString file = base.filePath("file");
    // Opening for writing creates the file. As XDG_CONFIG_HOME then names a regular file, no
    // folder can be made below it and each attempt to write the entry fails.
    QVERIFY(QFile(file).open(QIODevice::WriteOnly));
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", file.toLocal8Bit());
    RecordingMessages messages;
    {
        Settings dialog(nullptr, false);
        QRegularExpression warning("could not be written");
        // One ignoreMessage call stands for one warning and fails the case if that warning does
        // not come. There are two because the box is ticked twice, and each tick has to try the
        // write again.
        QTest::ignoreMessage(QtWarningMsg, warning);
        dialog.form().systemStart->setChecked(true);
        dialog.form().systemStart->setChecked(false);
        QTest::ignoreMessage(QtWarningMsg, warning);
        dialog.form().systemStart->setChecked(true);
        // The box stays ticked although the entry could not be written.
        QVERIFY(dialog.form().systemStart->isChecked());
    }
    qputenv("XDG_CONFIG_HOME", config);
    // Two failed writes give two warnings in the log but a single message to the user, so the
    // dialog has to remember that it has already reported the failure.
    QCOMPARE(messages.messages.size(), 1);
    QCOMPARE(messages.messages.first().icon, Messages::Warning);
}

// A job's result comes back to the dialog that started it; a dialog closed meanwhile is gone
// and is not touched.
void TestSettings::schedulerJobReportsToItsDialogOnly()
{
    RecordingMessages messages;
    m_runner.setFailing(true);
    // The work is handed over as a function that returns the result of setAutostart. It captures
    // nothing, so it can safely outlive the dialog that started it.
    const auto job = [] {
        AutostartTrigger daily;
        daily.type = AutostartTrigger::Daily;
        daily.start = QDateTime::currentDateTime();
        return setAutostart("Kavro feed check", "/opt/Kavro", "check-feed", daily);
    };
    Settings dialog(nullptr, false);
    // Both runs below log their failure, so two warnings are announced, while the user is to see
    // one message for the two.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be written"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be written"));
    dialog.form().page_6->runSchedulerJob(job);
    dialog.form().page_6->runSchedulerJob(job);
    SchedulerJobs::waitForDone();
    QTRY_COMPARE(messages.messages.size(), 1);
    // The first message ends the wait above, perhaps before the second result has arrived. Turning
    // the event loop once more gives a second message its chance to appear before the count is
    // checked again.
    QCoreApplication::processEvents();
    QCOMPARE(messages.messages.size(), 1);

    QPointer<Settings> closed = new Settings(nullptr, false);
    closed->setAttribute(Qt::WA_DeleteOnClose);
    // Holds the job inside the runner so that the close surely falls between its start and its
    // result. Waiting for the held call matters: without it the dialog might be gone before the
    // job had begun, and the case would show nothing.
    m_runner.hold();
    closed->form().page_6->runSchedulerJob(job);
    QVERIFY(m_runner.waitForHeldCall(5000));
    closed->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(closed.isNull());
    // Only now can the job finish, with its dialog already deleted. Once it is done, processEvents
    // delivers whatever it posted; the count staying at 1 shows that no message came from the
    // closed dialog.
    m_runner.release();
    SchedulerJobs::waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(messages.messages.size(), 1);
    // The runner is shared with the other cases, so its failing mode and its recorded calls must
    // not be left behind.
    m_runner.setFailing(false);
    m_runner.clear();
}

using Action = std::function<void(const Ui::SettingsClass &)>;
// QTest::addColumn takes only types known to the meta-type system, and a std::function is not one
// by itself. The macro has to stand outside any function. An Action returns nothing because
// QCOMPARE and QVERIFY leave with a bare return; a failed check therefore ends the action and not
// the case that called it.
Q_DECLARE_METATYPE(Action)

void TestSettings::pagesWriteThrough_data()
{
    // Each row gives the store's contents before the dialog is built, what is done to the form,
    // the key to look at, its expected value and the one signal that may be sent. An invalid
    // QVariant() means that the key must not be in the store at all, and an empty signal name
    // means that none of the five watched signals may be sent.
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<QString>("signal");
    const QString dlLimit = "Connection/DownloadSpeedLimit";
    // The value is captured by copy because the action runs in pagesWriteThrough, long after this
    // function has returned.
    const auto limit = [](int value) {
        return Action([value](const Ui::SettingsClass &f) { f.dlSpeedLimit->setValue(value); });
    };
    // The limits show when the status bar is told. From a stored 50, going to 5 is saved without a
    // signal, while going to 0 is saved and announced. On an empty store 11 is saved and
    // announced, but 10 leaves no key behind.
    QTest::newRow("limit 5") << QVariantMap{{dlLimit, 50}} << limit(5) << dlLimit << QVariant(50)
                             << "";
    QTest::newRow("limit 10") << QVariantMap() << limit(10) << dlLimit << QVariant() << "";
    QTest::newRow("limit 11") << QVariantMap() << limit(11) << dlLimit << QVariant(11)
                              << "updateMainStatusBar";
    QTest::newRow("limit 0") << QVariantMap{{dlLimit, 50}} << limit(0) << dlLimit << QVariant(0)
                             << "updateMainStatusBar";
    QTest::newRow("upload limit") << QVariantMap() << Action([](const Ui::SettingsClass &f) {
        f.ulSpeedLimit->setValue(200);
    }) << "Connection/UploadSpeedLimit"
                                  << QVariant(200) << "updateMainStatusBar";
    // The stored port is missing from the list, so the box shows no entry, index -1. The page may
    // not replace 12345 with a listed port merely because it cannot show it.
    QTest::newRow("unlisted port kept")
            << QVariantMap{{"Connection/FSPort", 12345}}
            << Action([](const Ui::SettingsClass &f) { QCOMPARE(f.fsport->currentIndex(), -1); })
            << "Connection/FSPort" << QVariant(12345) << "";
    QTest::newRow("port chosen") << QVariantMap() << Action([](const Ui::SettingsClass &f) {
        f.fsport->setCurrentText("8080");
    }) << "Connection/FSPort" << QVariant(8080)
                                 << "";
    QTest::newRow("login port chosen")
            << QVariantMap()
            << Action([](const Ui::SettingsClass &f) { f.lsport->setCurrentText("5075"); })
            << "Connection/LSPort" << QVariant(5075) << "";
    QTest::newRow("title speeds") << QVariantMap() << Action([](const Ui::SettingsClass &f) {
        f.titleSpeedInfo->setChecked(false);
    }) << "Connection/TitleSpeedInfo"
                                  << QVariant(false) << "";
    // The same toggle works in both directions, depending on the row. On an empty store the chart
    // is on and the toggle switches it off; rows that store false start with it off and switch it
    // on.
    const auto toggleDl = Action([](const Ui::SettingsClass &f) { f.showDlGraph->toggle(); });
    const QString showDl = "Connection/DisplayDownloadSpeedChart";
    QTest::newRow("download chart off")
            << QVariantMap() << toggleDl << showDl << QVariant(false) << "hideDlGraph";
    QTest::newRow("download chart on, downloads tab") << QVariantMap{{showDl, false}} << toggleDl
                                                      << showDl << QVariant(true) << "showDlGraph";
    // The setting is saved whichever tab is active, but showDlGraph is sent only if the chart is
    // to be seen now: on the downloads tab, or anywhere when the always-visible key is set. Here
    // Main/ActiveTab is 1, the uploads tab, and that key is absent, so no signal is expected; the
    // next row adds the key and gets one.
    QTest::newRow("download chart on, uploads tab")
            << QVariantMap{{showDl, false}, {"Main/ActiveTab", 1}} << toggleDl << showDl
            << QVariant(true) << "";
    QTest::newRow("download chart on, uploads tab, always visible")
            << QVariantMap{{showDl, false},
                           {"Main/ActiveTab", 1},
                           {"Connection/DownloadSpeedChartAlwaysVisible", true}}
            << toggleDl << showDl << QVariant(true) << "showDlGraph";
    const QString showUl = "Connection/DisplayUploadSpeedChart";
    const auto toggleUl = Action([](const Ui::SettingsClass &f) { f.showUlGraph->toggle(); });
    // The mirror image of the download rows: a missing Main/ActiveTab counts as the downloads tab,
    // so the upload chart sends its signal only in the next row, where the tab is 1.
    QTest::newRow("upload chart on, downloads tab")
            << QVariantMap{{showUl, false}} << toggleUl << showUl << QVariant(true) << "";
    QTest::newRow("upload chart on, uploads tab")
            << QVariantMap{{showUl, false}, {"Main/ActiveTab", 1}} << toggleUl << showUl
            << QVariant(true) << "showUlGraph";
    QTest::newRow("upload always visible off on downloads tab")
            << QVariantMap{{"Connection/UploadSpeedChartAlwaysVisible", true}}
            << Action([](const Ui::SettingsClass &f) {
                   f.UploadSpeedChartAlwaysVisible->setChecked(false);
               })
            << "Connection/UploadSpeedChartAlwaysVisible" << QVariant(false) << "";

    const QString dlFolder = "Main/DownloadsFolder";
    // Typed text is stored just as it stands: the backslash is kept and no slash is added at the
    // end. A folder picked through the chooser is treated differently and gains a slash, as
    // "/srv/chosen" becoming "/srv/chosen/" shows further down.
    QTest::newRow("download folder typed")
            << QVariantMap{{dlFolder, "/srv/old/"}} << Action([](const Ui::SettingsClass &f) {
                   QCOMPARE(f.downloadFolder->text(), QString("/srv/old/"));
                   f.downloadFolder->setText("/srv/new\\dir");
               })
            << dlFolder << QVariant("/srv/new\\dir") << "";
    QTest::newRow("download folder emptied")
            << QVariantMap{{dlFolder, "/srv/old/"}}
            << Action([](const Ui::SettingsClass &f) { f.downloadFolder->clear(); }) << dlFolder
            << QVariant("") << "";
    // The reset writes the default folder into the store; it does not remove the key. Another path
    // is set first, so the box really has something to go back from.
    QTest::newRow("download folder reset")
            << QVariantMap() << Action([](const Ui::SettingsClass &f) {
                   QCOMPARE(f.downloadFolder->text(), Tools::defaultDownloadsFolder());
                   f.downloadFolder->setText("/elsewhere");
                   f.downloadFolder->on_actionReset_triggered();
               })
            << dlFolder << QVariant(Tools::defaultDownloadsFolder()) << "";
    QTest::newRow("download folder chosen")
            << QVariantMap{{dlFolder, "/srv/old/"}} << Action([](const Ui::SettingsClass &f) {
                   RecordingFolderChooser chooser;
                   chooser.answers << "/srv/chosen";
                   f.toolButton_2->click();
                   QCOMPARE(chooser.captions, QStringList{"Select default download folder"});
                   QCOMPARE(chooser.folders, QStringList{"/srv/old/"});
                   QCOMPARE(f.downloadFolder->text(), QString("/srv/chosen/"));
               })
            << dlFolder << QVariant("/srv/chosen/") << "";
    // A chooser that has been given no answer acts like a cancelled dialog. The caption count
    // proves that it was opened, and the invalid QVariant that nothing was written.
    QTest::newRow("folder choice cancelled")
            << QVariantMap() << Action([](const Ui::SettingsClass &f) {
                   RecordingFolderChooser chooser;
                   f.toolButton_2->click();
                   QCOMPARE(chooser.captions.size(), 1);
               })
            << dlFolder << QVariant() << "";
    QTest::newRow("uploads folder chosen")
            << QVariantMap() << Action([](const Ui::SettingsClass &f) {
                   RecordingFolderChooser chooser;
                   chooser.answers << "/srv/up";
                   f.toolButton->click();
                   QCOMPARE(chooser.captions, QStringList{"Select default uploads folder"});
               })
            << "Main/UploadsFolder" << QVariant("/srv/up/") << "";
    // A click on a check box, radio button or checkable group of the form, found by its name.
    const auto click = [](const QString &name) {
        // The name is captured by copy, as the action outlives this call. A checkable group box is
        // no QAbstractButton, hence the second search. Both toggle and setChecked also work on
        // pages that are not shown and on disabled widgets, where a real mouse click would do
        // nothing.
        return Action([name](const Ui::SettingsClass &f) {
            auto *button = f.stackedWidget->findChild<QAbstractButton *>(name);
            if (button) {
                button->toggle();
                return;
            }
            auto *group = f.stackedWidget->findChild<QGroupBox *>(name);
            QVERIFY2(group, qPrintable(name));
            group->setChecked(!group->isChecked());
        });
    };
    // Widget name, key and the value stored after one toggle on an empty store. The last is thus
    // the opposite of the default: askBeforeClosing starts ticked, so false is expected. Changing
    // a default in the dialog means changing its entry here.
    const QList<std::tuple<QString, QString, bool>> switches
            = {{"autocleanup", "Main/AutoCleanup", true},
               {"startMinimized", "Main/StartMinimized", true},
               {"minimizeToTray", "Main/MinimizeToTray", false},
               {"lookForHashcode", "Main/LookForHashcodeInClipboard", false},
               {"askBeforeClosing", "Main/AskBeforeClose", false},
               {"showSplash", "Main/ShowSplashScreen", false},
               {"win7TaskbarMode", "Main/Win7TaskbarWholeQueue", true},
               {"downloadFromClipboardAutomatically", "Main/ClipboardAutoDownload", true},
               {"notifyDownloaded", "Notify/Downloaded", false},
               {"notifyUploaded", "Notify/Uploaded", false},
               {"checkBox_3", "Notify/NotifyOnMMB", false},
               {"qiShowHovered", "Notify/ShowWhenHovered", true},
               {"closeQITimer", "Notify/CloseTimer", false},
               {"QIDraggable", "Notify/Draggable", true},
               {"QICloseOnClick", "Notify/CloseOnClick", false},
               {"quickInfoShowQueue", "Notify/IncludeQueue", true}};
    for (const auto &[name, key, stored] : switches)
        QTest::newRow(qPrintable(name))
                << QVariantMap() << click(name) << key << QVariant(stored) << "";
    const QString location = "Main/ClipboardAutoLocation";
    // Toggling a radio button that is already chosen changes nothing, so each of these two rows
    // starts from the other choice: an empty store shows the last location, and the next row
    // stores "Default" before it picks the last one.
    QTest::newRow("to default location") << QVariantMap() << click("clipDlLocationDefault")
                                         << location << QVariant("Default") << "";
    QTest::newRow("to last location")
            << QVariantMap{{location, "Default"}} << click("clipDlLocationLast") << location
            << QVariant("Last") << "";
    // The comparison is case-sensitive: "default" is not "Default", so the page shows the last
    // location, yet leaves the unknown text in the store.
    QTest::newRow("unknown location shows the last")
            << QVariantMap{{location, "default"}} << Action([](const Ui::SettingsClass &f) {
                   QVERIFY(f.clipDlLocationLast->isChecked());
                   QVERIFY(!f.clipDlLocationDefault->isChecked());
               })
            << location << QVariant("default") << "";
    // Switching the group off disables the radio buttons but neither unticks them nor touches the
    // stored location, so the choice is still there when the group is switched on again.
    QTest::newRow("clipboard group off keeps the location")
            << QVariantMap{{"Main/ClipboardAutoDownload", true}, {location, "Default"}}
            << Action([](const Ui::SettingsClass &f) {
                   f.downloadFromClipboardAutomatically->setChecked(false);
                   QVERIFY(!f.clipDlLocationDefault->isEnabled());
                   QVERIFY(f.clipDlLocationDefault->isChecked());
               })
            << location << QVariant("Default") << "";

    const QString closeTimer = "Notify/CloseTimer";
    QTest::newRow("close timer enables the seconds")
            << QVariantMap{{closeTimer, false}} << Action([](const Ui::SettingsClass &f) {
                   QVERIFY2(!f.spinBox->isEnabled(), "disabled while the page was filled");
                   f.closeQITimer->setChecked(true);
                   QVERIFY(f.spinBox->isEnabled());
               })
            << closeTimer << QVariant(true) << "";
    const QString statusTime = "Notify/StatusTime";
    QTest::newRow("seconds") << QVariantMap() << Action([](const Ui::SettingsClass &f) {
        QCOMPARE(f.spinBox->text(), QString("10 seconds"));
        f.spinBox->setValue(25);
    }) << statusTime << QVariant(25)
                             << "";
    // The box can only show 100 for the stored 500. That clamping is a change of value inside the
    // widget and must not be saved as if the user had made it.
    QTest::newRow("seconds out of range kept")
            << QVariantMap{{statusTime, 500}}
            << Action([](const Ui::SettingsClass &f) { QCOMPARE(f.spinBox->value(), 100); })
            << statusTime << QVariant(500) << "";

    const QString dlAction = "Shutdown/DownloadShutdownAction";
    QTest::newRow("shutdown action") << QVariantMap() << Action([](const Ui::SettingsClass &f) {
        f.downloadShutdownAction->setCurrentIndex(4);
    }) << dlAction << QVariant(4) << "updateMainStatusBar";
    QTest::newRow("upload shutdown count")
            << QVariantMap()
            << Action([](const Ui::SettingsClass &f) { f.uploadShutdownFiles->setValue(3); })
            << "Shutdown/UploadShutdownFiles" << QVariant(3) << "updateMainStatusBar";
}

void TestSettings::pagesWriteThrough()
{
    QFETCH(QVariantMap, stored);
    QFETCH(Action, action);
    QFETCH(QString, key);
    QFETCH(QVariant, expected);
    QFETCH(QString, signal);
    // The store must be filled before the dialog exists, since the pages read it while the dialog
    // is built.
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        store()->setValue(it.key(), it.value());
    Settings dialog(nullptr, false);
    // The spies are made after the dialog, so they count only what the action causes and not what
    // filling the pages might send.
    QSignalSpy dlShow(&dialog, &Settings::showDlGraph), dlHide(&dialog, &Settings::hideDlGraph),
            ulShow(&dialog, &Settings::showUlGraph), ulHide(&dialog, &Settings::hideUlGraph),
            status(&dialog, &Settings::updateMainStatusBar);
    action(dialog.form());
    QCOMPARE(store()->value(key), expected);
    const QList<QPair<QString, QSignalSpy *>> spies = {{"showDlGraph", &dlShow},
                                                       {"hideDlGraph", &dlHide},
                                                       {"showUlGraph", &ulShow},
                                                       {"hideUlGraph", &ulHide},
                                                       {"updateMainStatusBar", &status}};
    // Checks all five signals, not just the expected one: the named signal must have come exactly
    // once and the others not at all. An empty name matches none of them, so then all five must be
    // 0.
    for (const auto &spy : spies)
        QCOMPARE(spy.second->count(), spy.first == signal ? 1 : 0);
}

void TestSettings::proxyFollowsEveryKeystroke()
{
    // Type and authentication are stored but Connection/Proxy/Enabled is not, so the dialog opens
    // with the group off and the authentication box already ticked.
    store()->setValue("Connection/Proxy/Type", 1);
    store()->setValue("Connection/Proxy/Auth", true);
    Settings dialog(nullptr, false);
    const Ui::SettingsClass &form = dialog.form();
    QVERIFY2(!form.proxyLogin->isEnabled(), "credentials need the group checked too");
    form.proxyGroupBox->setChecked(true);
    // Ticking the group does not by itself open the login fields here. It takes a change of the
    // authentication box, which is already ticked from the store and so has to go off and on
    // again.
    QVERIFY(!form.proxyLogin->isEnabled());
    form.proxyAuth->setChecked(false);
    form.proxyAuth->setChecked(true);
    QVERIFY(form.proxyPass->isEnabled());
    form.proxyPort->setValue(3128);
    form.proxyLogin->setText("user");
    // Nothing confirms the input: no Enter and no click elsewhere. What is typed must be stored at
    // once, and the host, typed last, is a single key, which arrives as a lower-case "h".
    QTest::keyClicks(form.proxyPass, "Pr0xyPw");
    QTest::keyClick(form.proxyHost, Qt::Key_H);
    const QVariantMap expected{{"Connection/Proxy/Enabled", true},
                               {"Connection/Proxy/Type", 1},
                               {"Connection/Proxy/Host", "h"},
                               {"Connection/Proxy/Port", 3128},
                               {"Connection/Proxy/Auth", true},
                               {"Connection/Proxy/Username", "user"}};
    // Compares as text, so 3128 matches whether the store hands it back as a number or as a
    // string.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(store()->value(it.key()).toString(), it.value().toString());
    QCOMPARE(StoredSecrets::read(store(), "Connection/Proxy/Password"), QString("Pr0xyPw"));
    // Forces the store onto the disk so that the raw file can be searched. Reading through
    // StoredSecrets gives the clear password, while the file may not contain it.
    store()->sync();
    QFile file(store()->fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY2(!file.readAll().contains("Pr0xyPw"), "the password is sealed");
    // The application proxy belongs to the whole process and must follow the widgets without the
    // dialog being closed. Stored type 1 stands for an HTTP proxy.
    QNetworkProxy proxy = QNetworkProxy::applicationProxy();
    QCOMPARE(proxy.type(), QNetworkProxy::HttpProxy);
    QCOMPARE(proxy.hostName(), QString("h"));
    QCOMPARE(proxy.port(), quint16(3128));
    QCOMPARE(proxy.password(), QString("Pr0xyPw"));

    const QVariantMap before = SettingsPageFixture::storedValues();
    Tools::instance()->loadTranslations(QLocale::Polish, QString());
    dialog.retranslate();
    QCOMPARE(form.proxyType->currentIndex(), 1);
    QCOMPARE(form.dlSpeedLimit->specialValueText(), QString("wyłączony"));
    QCOMPARE(SettingsPageFixture::storedValues(), before);

    // Also leaves the process without a proxy for the cases that follow, as cleanup does not reset
    // it.
    form.proxyGroupBox->setChecked(false);
    QCOMPARE(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);
}

void TestSettings::emptyStoreShowsTheDialogsDefaults()
{
    {
        SettingsPageFixture pages;
        pages.setUp(pages.form().page_2);
        pages.setUp(pages.form().page_5);
        const Ui::SettingsClass &form = pages.form();
        QVERIFY(form.lookForHashcode->isChecked());
        QVERIFY(form.askBeforeClosing->isChecked());
        QCOMPARE(form.downloadShutdownAction->currentText(), QString("Shutdown computer"));
        QCOMPARE(form.uploadShutdownAction->currentText(), QString("Shutdown computer"));
        QCOMPARE(form.downloadShutdownFiles->text(), QString("all files"));
        QVERIFY(!form.downloadShutdownAction->isEnabled());
        // Asks for the widget's own hidden state, because isVisible would also be false merely for
        // a page that is not shown.
        QVERIFY(form.win7TaskbarMode->isHidden());
    }
    // The first fixture is gone by now and a new one is built after these writes, since a page
    // reads the store when it is set up. Action 1 is the second entry, "Exit Kavro"; the missing
    // value above gave entry 0, "Shutdown computer".
    store()->setValue("Main/AskBeforeClose", false);
    store()->setValue("Shutdown/UploadShutdownAction", 1);
    SettingsPageFixture reopened;
    reopened.setUp(reopened.form().page_2);
    reopened.setUp(reopened.form().page_5);
    QVERIFY(!reopened.form().askBeforeClosing->isChecked());
    QCOMPARE(reopened.form().uploadShutdownAction->currentText(), QString("Exit Kavro"));
}

void TestSettings::defaultPasswordIsSealed()
{
    {
        // The fixture ends with this block, so the checks below see the store as a closed page
        // leaves it.
        SettingsPageFixture pages;
        pages.setUp(pages.form().page_2);
        QTest::keyClicks(pages.form().defaultPassword, "Upl0adPw");
    }
    QCOMPARE(StoredSecrets::read(store(), "Main/DefaultPassword"), QString("Upl0adPw"));
    store()->sync();
    QFile file(store()->fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY2(!file.readAll().contains("Upl0adPw"), "the password is sealed");
    // A fresh page has to unseal the value again, so the user sees the password as it was typed
    // and not its sealed form.
    SettingsPageFixture reopened;
    reopened.setUp(reopened.form().page_2);
    QCOMPARE(reopened.form().defaultPassword->text(), QString("Upl0adPw"));
}

void TestSettings::shutdownRules_data()
{
    QTest::addColumn<bool>("upload");
    QTest::newRow("downloads") << false;
    QTest::newRow("uploads") << true;
}

// Ticking arms a new count with the action shown; a change of count starts it anew, a change of
// action does not.
void TestSettings::shutdownRules()
{
    QFETCH(bool, upload);
    const QString prefix = upload ? "Shutdown/Upload" : "Shutdown/Download";
    SettingsPageFixture pages;
    const Ui::SettingsClass &form = pages.form();
    pages.setUp(form.page_5);
    QCheckBox *enabled = upload ? form.uploadShutdownCheckbox : form.downloadShutownCheckbox;
    QSpinBox *files = upload ? form.uploadShutdownFiles : form.downloadShutdownFiles;
    QComboBox *action = upload ? form.uploadShutdownAction : form.downloadShutdownAction;
    // Both names refer to the real counters of the program, so the page's changes are seen
    // directly. The second one belongs to the side not under test and must still be 6 at the end,
    // which shows that downloads and uploads do not reset each other.
    int &counter = upload ? finishedUploadCount : finishedDownloadCount;
    int &other = upload ? finishedDownloadCount : finishedUploadCount;
    QSignalSpy status(form.page_5, &SettingsShutdownPage::updateMainStatusBar);
    counter = 5;
    other = 6;

    // Ticking the box stores the action as well, although it was not touched: the box shows entry
    // 0 and the store must agree with it. The counter goes from 5 to 0, so files finished earlier
    // do not count towards the new shutdown.
    enabled->setChecked(true);
    QCOMPARE(store()->value(prefix + "ShutdownEnabled"), QVariant(true));
    QCOMPARE(store()->value(prefix + "ShutdownAction"), QVariant(0));
    QCOMPARE(counter, 0);
    QCOMPARE(other, 6);
    QVERIFY(files->isEnabled() && action->isEnabled());
    QCOMPARE(status.count(), 1);

    // Two files have finished since the box was ticked. Choosing another action keeps that count
    // of 2, but the status bar is still told.
    counter = 2;
    action->setCurrentIndex(1);
    QCOMPARE(store()->value(prefix + "ShutdownAction"), QVariant(1));
    QCOMPARE(counter, 2);
    QCOMPARE(status.count(), 2);

    // A new number of files starts the count again, from 2 to 0. The texts that follow depend on
    // the value: 1 gives the singular, 12 the plural, and 0 stands for all files.
    files->setValue(1);
    QCOMPARE(store()->value(prefix + "ShutdownFiles"), QVariant(1));
    QCOMPARE(counter, 0);
    QCOMPARE(status.count(), 3);
    QCOMPARE(files->text(), QString("1file"));
    files->setValue(12);
    QCOMPARE(files->text(), QString("12files"));
    files->setValue(0);
    QCOMPARE(files->text(), QString("all files"));

    enabled->setChecked(false);
    QCOMPARE(store()->value(prefix + "ShutdownEnabled"), QVariant(false));
    QVERIFY(!files->isEnabled() && !action->isEnabled());
    QCOMPARE(other, 6);
}

namespace {

// Runs in a copy of this program, whose folder is then a program folder of the case's own. It
// sets a value, moves the data files through the dialog, saves both files again and says which
// folder the dialog shows.
int moveDataFilesInChild(int argc, char *argv[])
{
    // Any second argument but "program" means the data folder. No event loop is started, so the
    // move and both saves have to be finished by the time the calls below return.
    QApplication app(argc, argv);
    const bool toProgram = qstrcmp(argv[2], "program") == 0;
    // Set but not synced, so the value may exist only in memory when the move begins. It is found
    // in the moved file only if the store is written out first.
    store()->setValue("Test/BeforeMove", true);
    SettingsPageFixture pages;
    const Ui::SettingsClass &form = pages.form();
    pages.setUp(form.page_2);
    (toProgram ? form.settingsDirThis : form.settingsDirAppData)->setChecked(true);
    // Written after the move to show that the running store has followed its file. The tasks are
    // saved after it as well, so that their file too has to find its folder.
    store()->setValue("Test/AfterMove", true);
    store()->sync();
    Tasks::instance()->Save(true);
    QTextStream(stdout) << (form.settingsDirThis->isChecked() ? "program" : "data") << '\n';
    return 0;
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// The origin marks the file, so that the parent can tell later which of the two became the store
// in use. The file is on the disk when this returns, since QSettings writes it out in its
// destructor.
void writeSettingsFile(const QString &folder, const QString &origin)
{
    QVERIFY(QDir().mkpath(folder));
    QSettings file(folder + "/settings.ini", QSettings::IniFormat);
    file.setValue("Test/Origin", origin);
}

} // namespace

void TestSettings::dataFilesMove_data()
{
    // The rows give the direction passed to the child, the files laid out in both folders
    // beforehand, the folder the child reports and the files left in each. The expected lists are
    // in order of name, because filesIn sorts that way and QCOMPARE minds the order.
    QTest::addColumn<QString>("towards");
    QTest::addColumn<QStringList>("inProgram");
    QTest::addColumn<QStringList>("inData");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("programAfter");
    QTest::addColumn<QStringList>("dataAfter");
    const QStringList all = {"settings.ini", "tasks.bin", "tasks.parts"};
    const QStringList settingsOnly = {"settings.ini"};
    const QStringList tasksOnly = {"tasks.bin", "tasks.parts"};
    const QStringList partsOnly = {"tasks.parts"};
    QTest::newRow("to a data folder yet to be made")
            << "data" << all << QStringList() << "data" << QStringList() << all;
    // The program folder starts empty, so the store in use is the one in the data folder and it
    // moves. There is no task file to move along; the child's last save creates one, and it lands
    // in the data folder.
    QTest::newRow("to the program folder, no task file")
            << "program" << QStringList() << settingsOnly << "program" << settingsOnly << tasksOnly;
    // A settings file at the target stops the move: both folders keep what they had, and the
    // dialog goes back to showing the program folder.
    QTest::newRow("target holds a store already")
            << "data" << all << settingsOnly << "program" << all << settingsOnly;
    // A lone tasks.parts at the target does not stop the move. It is replaced by the one from the
    // program folder, which the case checks by its content.
    QTest::newRow("target holds a stray file of parts")
            << "data" << all << partsOnly << "data" << QStringList() << all;
}

// The store is written out before its file moves, a failed move leaves both files and shows the
// one in use, and the task file finds its folder again after the move removed it.
void TestSettings::dataFilesMove()
{
    QFETCH(QString, towards);
    QFETCH(QStringList, inProgram);
    QFETCH(QStringList, inData);
    QFETCH(QString, shown);
    QFETCH(QStringList, programAfter);
    QFETCH(QStringList, dataAfter);
    // The program's copy gets a folder of its own here because the child takes its program folder
    // from where its executable lies. The data home is several levels deep and not created, so
    // unless a row puts files there the move has to make the whole path.
    QTemporaryDir temp(QCoreApplication::applicationDirPath() + "/move-XXXXXX");
    const QString program = temp.filePath("program");
    const QString dataHome = temp.filePath("deep/er/share");
    const QString data = dataHome + "/Kavro";
    QVERIFY(QDir().mkpath(program));
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program + "/Kavro"));
    if (inProgram.contains("settings.ini"))
        writeSettingsFile(program, "program");
    if (inData.contains("settings.ini"))
        writeSettingsFile(data, "data");
    // The task file is created empty, and only the file of parts gets text, "program" or "data",
    // to tell its origin by.
    if (inProgram.contains("tasks.bin"))
        QVERIFY(QFile(program + "/tasks.bin").open(QIODevice::WriteOnly));
    if (inProgram.contains("tasks.parts"))
        QVERIFY(TransferFixtures::writeFile(program + "/tasks.parts", "program"));
    if (inData.contains("tasks.parts"))
        QVERIFY(QDir().mkpath(data) && TransferFixtures::writeFile(data + "/tasks.parts", "data"));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The variable is set for the child alone, so this process keeps its own data folder.
    env.insert("XDG_DATA_HOME", dataHome);
    child.setProcessEnvironment(env);
    child.start(program + "/Kavro", {"--move-data-files", towards});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), shown);

    QStringList programFiles = filesIn(program);
    // The copied executable lies among the program's files and is not one of the data files
    // compared.
    programFiles.removeOne("Kavro");
    QCOMPARE(programFiles, programAfter);
    QCOMPARE(filesIn(data), dataAfter);
    const QString inUseFolder = shown == "program" ? program : data;
    // The file of parts is the one written with the task file in use.
    if (inProgram.contains("tasks.parts"))
        QCOMPARE(TransferFixtures::readFile(inUseFolder + "/tasks.parts"), QByteArray("program"));
    QSettings inUse(inUseFolder + "/settings.ini", QSettings::IniFormat);
    // Only the row with an empty program folder starts with the store in the data folder. In the
    // others the settings file came from the program folder, whether it has moved or stayed.
    QCOMPARE(inUse.value("Test/Origin").toString(), inProgram.isEmpty() ? "data" : "program");
    QVERIFY2(inUse.value("Test/BeforeMove").toBool(), "set just before the move");
    QVERIFY2(inUse.value("Test/AfterMove").toBool(), "set after the move");
    // This is the refused move. The file at the target must still hold its single key, so neither
    // Test/BeforeMove nor Test/AfterMove was written into it.
    if (inProgram.contains("settings.ini") && inData.contains("settings.ini")) {
        QSettings untouched(data + "/settings.ini", QSettings::IniFormat);
        QCOMPARE(untouched.allKeys(), QStringList{"Test/Origin"});
    }
}

void TestSettings::openDirectoryOpensTheToolTipFolder()
{
    SettingsPageFixture pages;
    const Ui::SettingsClass &form = pages.form();
    pages.setUp(form.page_2);
    QCOMPARE(form.settingsDirThis->toolTip(),
             Tools::normalizeDir(QCoreApplication::applicationDirPath()));
    QCOMPARE(form.settingsDirAppData->toolTip(), Tools::userDataDir());
    for (QRadioButton *radio : {form.settingsDirThis, form.settingsDirAppData}) {
        // The recorder is shared by the whole run, so it is emptied to leave just this radio
        // button's folder to compare.
        m_desktop.urls.clear();
        QStringList entries;
        // The menu blocks in an event loop of its own while it is open, so the timer has to be
        // started before the signal is sent. It fires inside that loop, notes and triggers the
        // entries and closes the menu, which lets the emit below return. The captured list is
        // still alive then, as the menu is closed before this round of the loop ends.
        QTimer::singleShot(0, radio, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (QAction *action : menu->actions()) {
                entries << action->text();
                action->trigger();
            }
            menu->close();
        });
        emit radio->customContextMenuRequested(QPoint(2, 2));
        QCOMPARE(entries, QStringList{"Open directory"});
        QCOMPARE(m_desktop.urls, QList<QUrl>{QUrl::fromLocalFile(radio->toolTip())});
    }
}

int main(int argc, char *argv[])
{
    // Decided before a QApplication is made, because the child mode creates its own and Qt allows
    // only one at a time. Any other arguments, such as the name of a single case, go on to QtTest.
    if (argc == 3 && qstrcmp(argv[1], "--move-data-files") == 0)
        return moveDataFilesInChild(argc, argv);
    QApplication app(argc, argv);
    TestSettings test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settings.moc"
