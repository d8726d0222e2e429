/*
 * Checks what the main window saves and asks when it closes, which saved list headers it accepts
 * at start, and how the shutdown warning counts down, acts or is called off. Recorders stand in
 * for message boxes, power calls, the sleep lock, the tray and the desktop, so no test really
 * shuts anything down. init() empties the settings and removes the task file; a test then stores
 * its settings before it builds a window, because the window reads them while being built. The
 * close flags live outside the window, so cleanup() resets them between rows.
 */
#include <QtTest>

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <memory>

#include "app/kavro.h"
#include "app/shutdownwarning.h"
#include "app/sizeupdates.h"
#include "app/speedupdates.h"
#include "app/traycontroller.h"
#include "core/appflags.h"
#include "core/sessioninfo.h"
#include "core/settingskeys.h"
#include "core/shutdownaction.h"
#include "core/tasks.h"
#include "core/tools.h"
#include "recordingdesktopservices.h"
#include "recordingkeepawake.h"
#include "recordingmessages.h"
#include "recordingpowerservices.h"
#include "recordingtrayservices.h"
#include "sharedstate.h"
#include "simulatedtime.h"
#include "widgets/mylistwidget.h"
#include "windowfixtures.h"

using namespace WindowFixtures;

namespace {

const QString ToolBarsKey = QStringLiteral("States/MainToolBars");
const QString GeometryKey = QStringLiteral("States/WindowGeometry");
// The position matters: the same index picks the widget in lists(), and the first two lists have
// seven columns, the last two six.
const QStringList HeaderKeys = {QStringLiteral("States/DlList"),
                                QStringLiteral("States/UlList"),
                                QStringLiteral("States/DdList"),
                                QStringLiteral("States/UdList")};
const QString AskKey = QStringLiteral("Main/AskBeforeClose");

QSettings *store()
{
    return Tools::instance()->settings();
}

QString taskFile()
{
    return Tools::dataFilePath(QStringLiteral("tasks.bin"));
}

// The settings file as it lies on disk, which a later start reads.
QByteArray settingsFile()
{
    // A file that cannot be opened reads as empty, so onDisk() then reports every key as missing.
    QFile file(Tools::dataFilePath(QStringLiteral("settings.ini")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool onDisk(const QString &key)
{
    // Only the part after the group is searched for: "States/DlList" is looked up as "DlList=".
    // Reading the file itself shows that the value was written out and not merely held in memory
    // by QSettings.
    return settingsFile().contains(key.section(QLatin1Char('/'), 1).toLatin1() + '=');
}

QByteArray decoded(const QString &key)
{
    // The stored text is Base64 in which "|" stands for "AAAA", that is three zero bytes; it has
    // to be expanded before decoding.
    QString text = store()->value(key).toString();
    return QByteArray::fromBase64(
            text.replace(QLatin1String("|"), QLatin1String("AAAA")).toLatin1());
}

QString remaining(int seconds)
{
    return QStringLiteral("Remaining: <span style=\"font-size: 20px;\">%1</span> s").arg(seconds);
}

QPushButton *button(QWidget *warning, const char *name)
{
    // Looks up by object name and gives null if the warning has no such button.
    return warning->findChild<QPushButton *>(QLatin1String(name));
}

void countOneSecond(ShutdownWarning *warning)
{
    // Calls the slot by name through the meta-object, so it need not be public. A failure here
    // returns from this helper only; the calling test goes on.
    QVERIFY(QMetaObject::invokeMethod(warning, "updateText"));
}

} // namespace

class TestKavroClose : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void close_data();
    void close();
    void shortHeaderIsReset_data();
    void shortHeaderIsReset();
    void oldVersionDropsHeaders_data();
    void oldVersionDropsHeaders();
    void warningCountsDown_data();
    void warningCountsDown();
    void warningAction_data();
    void warningAction();
    void warningCalledOff_data();
    void warningCalledOff();
    void warningClosesTheProgram_data();
    void warningClosesTheProgram();

private:
    QList<MyListWidget *> lists() const;
    ShutdownWarning *openWarning(int action);

    std::unique_ptr<RecordingDesktopServices> m_desktop;
    std::unique_ptr<RecordingPowerServices> m_power;
    std::unique_ptr<RecordingKeepAwake> m_keepAwake;
    std::unique_ptr<RecordingTrayServices> m_tray;
    std::unique_ptr<RecordingMessages> m_messages;
    // Declared last and so destroyed first, which keeps the recorders alive for as long as the
    // window, just as cleanup() does.
    std::unique_ptr<Kavro> m_window;
};

// Runs before each data row. The window is not built here, since a test must first store the
// settings it is to start with.
void TestKavroClose::init()
{
    m_desktop = std::make_unique<RecordingDesktopServices>();
    m_tray = std::make_unique<RecordingTrayServices>();
    m_messages = std::make_unique<RecordingMessages>();
    m_power = std::make_unique<RecordingPowerServices>();
    m_keepAwake = std::make_unique<RecordingKeepAwake>();
    resetSharedState();
    store()->clear();
    // Writes the emptied store out, so that the file on disk holds nothing from an earlier row
    // either.
    store()->sync();
    QFile::remove(taskFile());
}

void TestKavroClose::cleanup()
{
    resetSharedState();
    // The window goes before the recorders, so whatever its destruction still sets off finds them
    // in place.
    m_window.reset();
    resetCloseFlags();
    clearPendingQuit();
    m_keepAwake.reset();
    m_power.reset();
    m_messages.reset();
    m_tray.reset();
    m_desktop.reset();
}

// In the order of HeaderKeys.
QList<MyListWidget *> TestKavroClose::lists() const
{
    const Ui::KavroClass &form = m_window->form();
    return {form.DownloadList, form.UploadList, form.DownloadedList, form.UploadedList};
}

void TestKavroClose::close_data()
{
    QTest::addColumn<QVariant>("askBeforeClose");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("dontAskAgain");
    QTest::addColumn<bool>("exit");
    QTest::addColumn<bool>("shutdown");
    QTest::addColumn<bool>("dontSaveStates");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("taskFileSaved");
    QTest::addColumn<QVariant>("askAfter");

    // An invalid value means that the key is not stored beforehand or, in the last column, that it
    // is still missing afterwards.
    const QVariant absent;
    const QVariant yes(true);
    // The settings dialog shows the box ticked on a fresh profile, so an absent key asks too.
    QTest::newRow("asked by default, yes")
            << absent << true << false << false << false << false << true << true << true << absent;
    QTest::newRow("asked by default, no") << absent << false << false << false << false << false
                                          << true << false << false << absent;
    QTest::newRow("not asked once switched off")
            << QVariant(false) << false << false << false << false << false << false << true << true
            << QVariant(false);
    QTest::newRow("asked, yes") << yes << true << false << false << false << false << true << true
                                << true << yes;
    // Only the combination of yes and "don't ask again" turns the stored setting to false.
    QTest::newRow("asked, yes, don't ask again") << yes << true << true << false << false << false
                                                 << true << true << true << QVariant(false);
    QTest::newRow("asked, no") << yes << false << false << false << false << false << true << false
                               << false << yes;
    // A requested exit closes without a question and, unlike a normal close, neither saves the
    // task file nor sets closingApplication.
    QTest::newRow("exit requested") << absent << false << false << true << false << false << false
                                    << true << false << absent;
    QTest::newRow("exit requested, would ask")
            << yes << false << false << true << false << false << false << true << false << yes;
    // A shutdown in progress also skips the question, but the tasks are still saved.
    QTest::newRow("shutdown in progress")
            << yes << false << false << false << true << false << false << true << true << yes;
    QTest::newRow("headers not saved")
            << absent << true << false << false << false << true << true << true << true << absent;
    QTest::newRow("headers not saved, asked, no")
            << yes << false << false << false << false << true << true << false << false << yes;
}

void TestKavroClose::close()
{
    QFETCH(QVariant, askBeforeClose);
    QFETCH(bool, answer);
    QFETCH(bool, dontAskAgain);
    QFETCH(bool, exit);
    QFETCH(bool, shutdown);
    QFETCH(bool, dontSaveStates);
    QFETCH(bool, asked);
    QFETCH(bool, closes);
    QFETCH(bool, taskFileSaved);
    QFETCH(QVariant, askAfter);
    if (askBeforeClose.isValid())
        store()->setValue(AskKey, askBeforeClose);
    QVERIFY((m_window = buildQuietWindow()));
    QVERIFY(m_window->isVisible());
    QVERIFY(m_window->findChild<SpeedUpdates *>()->timer()->isActive());
    QVERIFY(m_window->findChild<SizeUpdates *>()->timer()->isActive());
    // Set before close(), because the question is answered while close() is still running.
    m_messages->answers = {answer};
    m_messages->rememberAnswer = dontAskAgain;
    exitRequested = exit;
    shutdownInProgress = shutdown;
    // Stands for a run in which a short header was reset at start; it holds back the header states
    // only, not the toolbars or the geometry.
    if (dontSaveStates)
        m_window->setProperty("dontSaveStates", 1);
    // Starting the window may have stored states or a task file already. With these removed and
    // the store synced, whatever turns up on disk later comes from close().
    store()->remove(ToolBarsKey);
    store()->remove(GeometryKey);
    for (const QString &key : HeaderKeys)
        store()->remove(key);
    store()->sync();
    QFile::remove(taskFile());

    // close() returns false when the window refuses, which is what a "no" to the question leads
    // to.
    QCOMPARE(m_window->close(), closes);

    QCOMPARE(m_messages->messages.size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(m_messages->messages.at(0).kind, RecordingMessages::RememberedQuestion);
        QCOMPARE(m_messages->messages.at(0).title, QStringLiteral("Closing"));
        QCOMPARE(m_messages->messages.at(0).text,
                 QStringLiteral("Do you really want to close the application?"));
    }
    QCOMPARE(m_window->isVisible(), !closes);
    // The states are written before the question, so a refused close has saved them too.
    QVERIFY(onDisk(ToolBarsKey));
    QVERIFY(onDisk(GeometryKey));
    QCOMPARE(decoded(ToolBarsKey), m_window->saveState());
    QCOMPARE(decoded(GeometryKey), m_window->saveGeometry());
    // Each list either has its current header state on disk or, with dontSaveStates set, no key at
    // all.
    for (int index = 0; index < HeaderKeys.size(); ++index) {
        QCOMPARE(onDisk(HeaderKeys.at(index)), !dontSaveStates);
        if (!dontSaveStates)
            QCOMPARE(decoded(HeaderKeys.at(index)), lists().at(index)->header()->saveState());
    }
    QCOMPARE(QFile::exists(taskFile()), taskFileSaved);
    // The flag goes with the saved tasks, not with the closing itself: in the two "exit requested"
    // rows the window closes while both stay false.
    QCOMPARE(closingApplication, taskFileSaved);
    // A refused close must leave the update timers running, as the program carries on.
    QCOMPARE(m_window->findChild<SpeedUpdates *>()->timer()->isActive(), !closes);
    QCOMPARE(m_window->findChild<SizeUpdates *>()->timer()->isActive(), !closes);
    // A missing key reads back as an invalid value, so this also shows that answering the default
    // question does not create the key.
    QCOMPARE(store()->value(AskKey), askAfter);
}

void TestKavroClose::shortHeaderIsReset_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("width");

    for (int list = 0; list < HeaderKeys.size(); ++list) {
        // The two widths lie on either side of the limit: 99 is reset and 100 is kept, for each of
        // the four lists.
        for (const int width : {99, 100})
            QTest::addRow("%s, %d px", qPrintable(HeaderKeys.at(list)), width) << list << width;
    }
}

// A saved header narrower than 100 px is unusable: it is replaced by the default, its key goes,
// and this run saves no header state at all.
void TestKavroClose::shortHeaderIsReset()
{
    QFETCH(int, list);
    QFETCH(int, width);
    const int columns = list < 2 ? 7 : 6;
    const QByteArray state = headerState(columns, width);
    // The width is divided evenly and the first column takes the remainder. For 100 px over seven
    // columns that is 14 each and 100 - 84 = 16 for the first; over six, 16 each and 20 for the
    // first.
    const int firstWidth = width - (width / columns) * (columns - 1);
    // Without a recent version the window would drop the saved headers for their age, and the
    // width would never be tested.
    store()->setValue(QStringLiteral("Main/KavroVersion"), QStringLiteral("2"));
    store()->setValue(HeaderKeys.at(list), compactText(state));
    QVERIFY((m_window = buildQuietWindow()));
    const bool reset = width < 100;
    QHeaderView *header = lists().at(list)->header();

    QCOMPARE(store()->contains(HeaderKeys.at(list)), !reset);
    // The property is how the reset is remembered until the window closes.
    QCOMPARE(m_window->property("dontSaveStates").toInt(), reset ? 1 : 0);
    if (!reset) {
        QCOMPARE(header->sectionSize(0), firstWidth);
        QCOMPARE(header->length(), width);
    }
    // Measured before closing and without the last section, whose width depends on how far it is
    // stretched.
    const int fixedPart = header->length() - header->sectionSize(columns - 1);

    QVERIFY(m_window->close());
    // Checks all four keys, not just the one under test: a single bad header keeps the other three
    // from being saved too.
    for (const QString &key : HeaderKeys)
        QCOMPARE(onDisk(key), !reset);
    if (!reset)
        return;
    // The reset header is usable without what the last section's stretch adds on a shown page.
    QVERIFY(header->stretchLastSection());
    QVERIFY2(fixedPart >= 100, qPrintable(QString::number(fixedPart)));
}

void TestKavroClose::oldVersionDropsHeaders_data()
{
    QTest::addColumn<QVariant>("version");
    QTest::addColumn<bool>("dropped");

    // A profile without a version counts as an old one.
    QTest::newRow("absent") << QVariant() << true;
    QTest::newRow("1.95") << QVariant(QStringLiteral("1.95")) << true;
    // The first version whose headers are kept; 1.95 in the row above is still too old.
    QTest::newRow("1.96") << QVariant(QStringLiteral("1.96")) << false;
    QTest::newRow("2") << QVariant(QStringLiteral("2")) << false;
}

void TestKavroClose::oldVersionDropsHeaders()
{
    QFETCH(QVariant, version);
    QFETCH(bool, dropped);
    const int width = 500;
    if (version.isValid())
        store()->setValue(QStringLiteral("Main/KavroVersion"), version);
    for (int list = 0; list < HeaderKeys.size(); ++list)
        store()->setValue(HeaderKeys.at(list), compactText(headerState(list < 2 ? 7 : 6, width)));
    QVERIFY((m_window = buildQuietWindow()));

    // The saved first column is 74 px wide on the active lists and 85 px on the finished ones;
    // the window's own is wider.
    for (int list = 0; list < HeaderKeys.size(); ++list) {
        const int saved = list < 2 ? 74 : 85;
        QCOMPARE(store()->contains(HeaderKeys.at(list)), !dropped);
        // The first section has the saved width only if the state was restored. With 500 px over
        // seven columns that is 500 - 6 * 71 = 74, and over six 500 - 5 * 83 = 85.
        QCOMPARE(lists().at(list)->header()->sectionSize(0) == saved, !dropped);
    }
    // The version is brought up to date in each row, so headers saved from now on are not dropped
    // at the next start.
    QCOMPARE(store()->value(QStringLiteral("Main/KavroVersion")).toString(), QStringLiteral("2"));
    // Dropping old headers does not stop this run from saving new ones, unlike the reset of a
    // header that is too narrow.
    QCOMPARE(m_window->property("dontSaveStates").toInt(), 0);
}

// As the task collection asks the window for it when a shutdown after transfers is due.
ShutdownWarning *TestKavroClose::openWarning(int action)
{
    // The warning is looked up straight after the signal, so the window has to create it while
    // handling the signal, as its own child. Null is returned if there is none.
    emit Tasks::instance()->signalShutdown(action);
    return m_window->findChild<ShutdownWarning *>();
}

void TestKavroClose::warningCountsDown_data()
{
    QTest::addColumn<bool>("byClock");

    QTest::newRow("updateText called") << false;
    QTest::newRow("the clock running") << true;
}

// 60 is shown at once, 1 after 59 steps; the 60th step acts, once.
void TestKavroClose::warningCountsDown()
{
    QFETCH(bool, byClock);
    // Created before the warning, so it is in place when the warning is built and outlives it.
    // When updateText is called directly the clock is never advanced, so only those calls count.
    SimulatedTime clock;
    // Has no parent and no main window behind it, so only the power call and the flag can be
    // observed here.
    ShutdownWarning warning(int(ShutdownAction::ShutDown), nullptr);
    const auto step = [&] {
        if (byClock)
            clock.advance(1000);
        else
            countOneSecond(&warning);
    };
    QCOMPARE(warning.minimumSize(), warning.maximumSize());
    QCOMPARE(warning.minimumWidth(), 460);
    QVERIFY(warning.minimumHeight() >= 164);
    QVERIFY(warning.windowFlags() & Qt::WindowStaysOnTopHint);
    // Closing the warning must not count as closing the last window, which could end the program.
    QVERIFY(!warning.testAttribute(Qt::WA_QuitOnClose));
    auto *seconds = warning.findChild<QLabel *>(QStringLiteral("secondsLabel"));
    QCOMPARE(seconds->text(), remaining(60));

    // 59 steps take the display from 60 to 1, with nothing done so far.
    for (int second = 0; second < 59; ++second)
        step();
    QCOMPARE(seconds->text(), remaining(1));
    QVERIFY(m_power->calls.isEmpty());
    QVERIFY(!shutdownInProgress);

    step();
    QCOMPARE(m_power->calls, QStringList{QStringLiteral("PowerOff")});
    QVERIFY(shutdownInProgress);
    // Further steps after the action must not repeat it, whether they come from the clock or from
    // direct calls.
    for (int second = 0; second < 3; ++second)
        step();
    QCOMPARE(m_power->calls.size(), 1);
}

void TestKavroClose::warningAction_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("calls");

    const QString finished = QStringLiteral("File transfer has been finished. ");
    QTest::newRow("0 shut down") << 0 << finished + "Computer will be <b>shut down</b>"
                                 << QStringList{"PowerOff"};
    // Closing the program needs nothing from the system, so no power call is expected.
    QTest::newRow("1 close Kavro")
            << 1 << finished + "<b>Kavro</b> will be <b>closed</b>" << QStringList();
    QTest::newRow("2 restart") << 2 << finished + "Computer will be <b>restarted</b>"
                               << QStringList{"Reboot"};
    QTest::newRow("3 hibernate") << 3 << finished + "Computer will be <b>hibernated</b>"
                                 << QStringList{"Hibernate"};
    QTest::newRow("4 suspend") << 4 << finished + "Computer will be <b>suspended</b>"
                               << QStringList{"Suspend"};
    QTest::newRow("5 log off") << 5 << finished + "User will be <b>logged off</b>"
                               << QStringList{"Terminate"};
    // An unknown action shows only the first sentence and calls nothing, though "apply" still sets
    // shutdownInProgress.
    QTest::newRow("7 unknown") << 7 << finished << QStringList();
}

// "Execute now" acts whatever the counter shows. The form's height suits smaller fonts.
void TestKavroClose::warningAction()
{
    QFETCH(int, action);
    QFETCH(QString, text);
    QFETCH(QStringList, calls);
    SimulatedTime clock;
    ShutdownWarning warning(action, nullptr);
    warning.show();
    // The label's size is settled only once the warning is on screen, and the height check below
    // relies on it.
    QVERIFY(QTest::qWaitForWindowExposed(&warning));
    // Every line of it shows, in this desktop's fonts too.
    const QLabel *label = warning.findChild<QLabel *>(QStringLiteral("label_3"));
    QCOMPARE(label->text(), text);
    // heightForWidth() is the height the wrapped text needs at the label's present width; a
    // smaller label would cut off its last line.
    QVERIFY(label->height() >= label->heightForWidth(label->width()));
    QVERIFY(m_power->calls.isEmpty());

    button(&warning, "apply")->click();
    QCOMPARE(m_power->calls, calls);
    QVERIFY(shutdownInProgress);
}

void TestKavroClose::warningCalledOff_data()
{
    QTest::addColumn<int>("how");

    QTest::newRow("Cancel") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("window closed") << 2;
}

// In the last second: nothing is done, the warning goes, the program runs on and shutdown after
// transfers stays disarmed.
void TestKavroClose::warningCalledOff()
{
    QFETCH(int, how);
    SimulatedTime clock;
    QVERIFY((m_window = buildQuietWindow()));
    // Stored as already switched off, to show at the end that calling the warning off does not
    // switch it on again.
    store()->setValue(Key::ShutdownDownloadShutdownEnabled, false);
    // A guarded pointer, because the warning deletes itself; it turns null at that moment and can
    // be tested safely.
    QPointer<ShutdownWarning> warning = openWarning(int(ShutdownAction::ShutDown));
    QVERIFY(warning);
    QVERIFY(warning->isVisible());
    for (int second = 0; second < 59; ++second)
        countOneSecond(warning);

    if (how == 0)
        QTest::mouseClick(button(warning, "abort"), Qt::LeftButton);
    else if (how == 1)
        QTest::keyClick(warning, Qt::Key_Escape);
    else
        warning->close();
    // deleteLater() takes effect only when its event is delivered, so this is forced here instead
    // of waiting for the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(warning.isNull());
    // One second was left, so a countdown that had survived the cancelling would act within these
    // five simulated seconds.
    clock.advance(5000);

    QVERIFY(m_power->calls.isEmpty());
    QVERIFY(!shutdownInProgress);
    QVERIFY(m_window->isVisible());
    QVERIFY(!closingApplication);
    QCOMPARE(store()->value(Key::ShutdownDownloadShutdownEnabled), QVariant(false));
}

void TestKavroClose::warningClosesTheProgram_data()
{
    QTest::addColumn<bool>("inTray");
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("close Kavro") << false << 1 << QStringList();
    QTest::newRow("close Kavro from the tray") << true << 1 << QStringList();
    QTest::newRow("shut down from the tray") << true << 0 << QStringList{"PowerOff"};
}

// The window closes itself, hidden in the tray too, without its question, saving the task file;
// the sleep lock is released; only then is the system asked.
void TestKavroClose::warningClosesTheProgram()
{
    QFETCH(bool, inTray);
    QFETCH(int, action);
    QFETCH(QStringList, calls);
    // With the question switched on, the empty message list below proves that the warning bypasses
    // it.
    store()->setValue(AskKey, true);
    QVERIFY((m_window = buildQuietWindow()));
    if (inTray) {
        m_window->setWindowState(Qt::WindowMinimized);
        // Minimising sends the window to the tray, so it ends up hidden, not merely minimised;
        // polling allows for a delay.
        QTRY_VERIFY(m_window->isHidden());
        QVERIFY(m_window->findChild<TrayController *>()->icon()->isVisible());
    }
    ShutdownWarning *warning = openWarning(action);
    QVERIFY(warning);
    // Taken by the test itself, so that there is a lock whose release can be seen.
    m_keepAwake->acquire();
    QFile::remove(taskFile());
    bool savedFirst = false;
    // Runs at the very moment of the power call and notes whether the closing flag was set, the
    // tasks were saved and the lock was released by then. Checking after the click could not show
    // the order.
    m_power->onCall = [&](const QString &) {
        savedFirst = closingApplication && QFile::exists(taskFile()) && !m_keepAwake->isHeld();
    };

    QTest::mouseClick(button(warning, "apply"), Qt::LeftButton);
    QVERIFY(closingApplication);
    QVERIFY(QFile::exists(taskFile()));
    QVERIFY(m_window->isHidden());
    QVERIFY(m_messages->messages.isEmpty());
    QCOMPARE(m_keepAwake->released, 1);
    QCOMPARE(m_power->calls, calls);
    // For plain closing no power call is made, so the callback never runs and savedFirst keeps its
    // initial false.
    QCOMPARE(savedFirst, !calls.isEmpty());
}

QTEST_MAIN(TestKavroClose)
#include "tst_kavroclose.moc"
