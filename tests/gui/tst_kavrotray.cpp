#include <QtTest>

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QSystemTrayIcon>
#include <memory>
#include <qpa/qwindowsysteminterface.h>

#include "app/kavro.h"
#include "app/traycontroller.h"
#include "core/sessioninfo.h"
#include "core/task.h"
#include "core/tasks.h"
#include "core/tools.h"
#include "recordingdesktopservices.h"
#include "recordingmessages.h"
#include "recordingtrayservices.h"
#include "sharedstate.h"
#include "widgets/mylistwidget.h"
#include "widgets/quickinfo.h"
#include "widgets/trayicon.h"
#include "windowfixtures.h"

using namespace WindowFixtures;

namespace {

void setSetting(const QString &key, const QVariant &value)
{
    Tools::instance()->settings()->setValue(key, value);
}

// A pop-up of n rows is 30 px a row and 2 px more; without rows it is one 30-px line.
int popUpHeight(int rows)
{
    return rows == 0 ? 30 : 30 * rows + 2;
}

// How a test brings the window back from the tray: a tray click of some kind, or "Restore".
enum Return { NoReturn = -1, RestoreAction = -2 };

// The tray controller alone, on a bare window with two lists of its own.
struct TrayAlone
{
    TrayAlone() { controller.setup({}, &downloads, &uploads); }
    // The pop-up goes before the lists it shows, as in the window.
    ~TrayAlone() { delete controller.quickInfo(); }
    TrayAlone(const TrayAlone &) = delete;
    TrayAlone &operator=(const TrayAlone &) = delete;

    QWidget window;
    MyListWidget downloads;
    MyListWidget uploads;
    TrayController controller{&window};
};

} // namespace

class TestKavroTray : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void trayIconAndMenu();
    void minimise_data();
    void minimise();
    void lateMinimisedState_data();
    void lateMinimisedState();
    void middleClick_data();
    void middleClick();
    void balloonsOnlyInTheTray();
    void dialogClosedInTheTray();
    void popUpFollowsTheLists();
    void popUpClosesItself();
    void closeWithPopUp_data();
    void closeWithPopUp();

private:
    void minimiseWindow(Qt::WindowStates before = Qt::WindowNoState);
    TrayController *controller() const { return m_window->findChild<TrayController *>(); }
    QuickInfo *popUp() const { return controller()->quickInfo(); }

    std::unique_ptr<RecordingDesktopServices> m_desktop;
    std::unique_ptr<RecordingTrayServices> m_tray;
    std::unique_ptr<RecordingMessages> m_messages;
    std::unique_ptr<Kavro> m_window;
    // Goes after the tasks whose rows its lists hold.
    std::unique_ptr<TrayAlone> m_alone;
};

void TestKavroTray::init()
{
    m_desktop = std::make_unique<RecordingDesktopServices>();
    m_tray = std::make_unique<RecordingTrayServices>();
    m_messages = std::make_unique<RecordingMessages>();
    resetSharedState();
    Tools::instance()->settings()->clear();
    // The pop-up stays until the test closes it.
    setSetting(QStringLiteral("Notify/CloseTimer"), false);
}

void TestKavroTray::cleanup()
{
    resetSharedState();
    closeWindow(m_window);
    m_alone.reset();
    m_messages.reset();
    m_tray.reset();
    m_desktop.reset();
}

// As the window manager minimises a window that has been in the state before for a while: the
// platform's echo of that state has arrived.
void TestKavroTray::minimiseWindow(Qt::WindowStates before)
{
    if (before != Qt::WindowNoState) {
        m_window->setWindowState(before);
        QCoreApplication::processEvents();
    }
    m_window->setWindowState(m_window->windowState() | Qt::WindowMinimized);
}

void TestKavroTray::trayIconAndMenu()
{
    QVERIFY((m_window = buildQuietWindow()));
    TrayIcon *tray = controller()->icon();
    QVERIFY(!tray->isVisible());
    QCOMPARE(tray->toolTip(), QStringLiteral("Kavro v2.0"));
    QCOMPARE(tray->contextMenu(), controller()->menu());
    const Ui::KavroClass &form = m_window->form();
    QCOMPARE(controller()->menu()->actions(),
             (QList<QAction *>{form.actionInfo, form.actionPrzywr, form.actionZako_cz}));
}

void TestKavroTray::minimise_data()
{
    QTest::addColumn<bool>("available");
    QTest::addColumn<bool>("dbus");
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<int>("returnBy");
    QTest::addColumn<bool>("inTray");
    QTest::addColumn<bool>("returns");

    const QVariantMap defaults;
    const int doubleClick = QSystemTrayIcon::DoubleClick;
    const int trigger = QSystemTrayIcon::Trigger;
    const QVariantMap startMinimised{{"Main/StartMinimized", true}};

    QTest::newRow("double click") << true << false << defaults << false << doubleClick << true
                                  << true;
    QTest::newRow("maximised, double click")
            << true << false << defaults << true << doubleClick << true << true;
    QTest::newRow("maximised, restore")
            << true << false << defaults << true << int(RestoreAction) << true << true;
    QTest::newRow("single click") << true << false << defaults << false << trigger << true << false;
    QTest::newRow("single click, D-Bus tray")
            << true << true << defaults << false << trigger << true << true;
    QTest::newRow("minimise to tray on")
            << true << false << QVariantMap{{"Main/MinimizeToTray", true}} << false << doubleClick
            << true << true;
    QTest::newRow("minimise to tray off")
            << true << false << QVariantMap{{"Main/MinimizeToTray", false}} << false
            << int(NoReturn) << false << false;
    QTest::newRow("no tray") << false << false << defaults << false << int(NoReturn) << false
                             << false;
    QTest::newRow("started minimised")
            << true << false << startMinimised << false << int(RestoreAction) << true << true;
    QTest::newRow("started minimised, no tray")
            << false << false << startMinimised << false << int(NoReturn) << false << false;
}

void TestKavroTray::minimise()
{
    QFETCH(bool, available);
    QFETCH(bool, dbus);
    QFETCH(QVariantMap, settings);
    QFETCH(bool, maximised);
    QFETCH(int, returnBy);
    QFETCH(bool, inTray);
    QFETCH(bool, returns);
    m_tray->available = available;
    m_tray->dbusTray = dbus;
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        setSetting(it.key(), it.value());
    QVERIFY((m_window = buildQuietWindow()));
    if (!settings.contains(QStringLiteral("Main/StartMinimized"))) {
        QVERIFY(m_window->isVisible());
        minimiseWindow(maximised ? Qt::WindowMaximized : Qt::WindowNoState);
        // The window leaves for the tray only after the state change has been handled.
        QVERIFY(!m_window->isHidden());
    }
    QCoreApplication::processEvents();
    QVERIFY(controller()->windowMinimized());
    QCOMPARE(m_window->isHidden(), inTray);
    QCOMPARE(controller()->icon()->isVisible(), inTray);
    if (!inTray) {
        QVERIFY(m_window->isMinimized());
        return;
    }

    if (returnBy == RestoreAction)
        m_window->form().actionPrzywr->trigger();
    else
        emit controller()->icon()->activated(QSystemTrayIcon::ActivationReason(returnBy));
    QCoreApplication::processEvents();
    QCOMPARE(m_window->isVisible(), returns);
    QCOMPARE(controller()->icon()->isVisible(), !returns);
    if (!returns)
        return;
    QCOMPARE(m_window->windowState(), Qt::WindowStates(Qt::WindowActive));
    QVERIFY(!controller()->windowMinimized());
}

void TestKavroTray::lateMinimisedState_data()
{
    QTest::addColumn<bool>("minimisedAgain");
    QTest::newRow("late minimised state") << false;
    // A second one is the user's, even before the window was ever active again.
    QTest::newRow("minimised again") << true;
}

// A window manager may still report the minimised state of before once the window is back from
// the tray, before it activates the window: that is no new minimise.
void TestKavroTray::lateMinimisedState()
{
    QFETCH(bool, minimisedAgain);
    QVERIFY((m_window = buildQuietWindow()));
    minimiseWindow();
    QCoreApplication::processEvents();
    QVERIFY(m_window->isHidden());
    m_window->form().actionPrzywr->trigger();
    QWindowSystemInterface::handleWindowStateChanged<QWindowSystemInterface::SynchronousDelivery>(
            m_window->windowHandle(), Qt::WindowMinimized);
    QVERIFY(!m_window->isMinimized());
    if (minimisedAgain)
        minimiseWindow();
    QCoreApplication::processEvents();
    QCOMPARE(m_window->isHidden(), minimisedAgain);
    QCOMPARE(controller()->icon()->isVisible(), minimisedAgain);
}

void TestKavroTray::middleClick_data()
{
    QTest::addColumn<QVariant>("notifyOnMiddleClick");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<bool>("opens");

    QTest::newRow("default") << QVariant() << 1 << true;
    QTest::newRow("on") << QVariant(true) << 1 << true;
    QTest::newRow("off") << QVariant(false) << 1 << false;
    QTest::newRow("on, twice") << QVariant(true) << 2 << false;
}

void TestKavroTray::middleClick()
{
    QFETCH(QVariant, notifyOnMiddleClick);
    QFETCH(int, clicks);
    QFETCH(bool, opens);
    if (notifyOnMiddleClick.isValid())
        setSetting(QStringLiteral("Notify/NotifyOnMMB"), notifyOnMiddleClick);
    m_alone = std::make_unique<TrayAlone>();
    TrayController &tray = m_alone->controller;
    for (int click = 0; click < clicks; ++click)
        emit tray.icon()->activated(QSystemTrayIcon::MiddleClick);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(tray.quickInfo() != nullptr, opens);
    QCOMPARE(tray.quickInfoShown(), opens);
    if (opens)
        QVERIFY(tray.quickInfo()->isVisible());
    QCOMPARE(m_alone->window.findChildren<QuickInfo *>().size(), opens ? 1 : 0);
}

void TestKavroTray::balloonsOnlyInTheTray()
{
    QVERIFY((m_window = buildQuietWindow()));
    Tasks *tasks = Tasks::instance();
    tasks->showMessage(QStringLiteral("Download finished"), QStringLiteral("shown.bin"));
    QVERIFY(m_tray->balloons.isEmpty());

    minimiseWindow();
    QCoreApplication::processEvents();
    QVERIFY(controller()->icon()->isVisible());
    tasks->showMessage(QStringLiteral("Upload finished"), QStringLiteral("tray.bin"));
    QCOMPARE(m_tray->balloons.size(), 1);
    QCOMPARE(m_tray->balloons.at(0).title, QStringLiteral("Upload finished"));
    QCOMPARE(m_tray->balloons.at(0).text, QStringLiteral("tray.bin"));
    QCOMPARE(m_tray->balloons.at(0).milliseconds, 10000);

    m_window->form().actionPrzywr->trigger();
    tasks->showMessage(QStringLiteral("Download finished"), QStringLiteral("back.bin"));
    QCOMPARE(m_tray->balloons.size(), 1);
}

// The program's run turns quitOnLastWindowClosed off, and so does this test: with the window in
// the tray, the dialog is the last visible window, and Qt would quit when it closes.
void TestKavroTray::dialogClosedInTheTray()
{
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QVERIFY((m_window = buildQuietWindow()));
    minimiseWindow();
    QCoreApplication::processEvents();
    QVERIFY(m_window->isHidden());

    auto *dialog = new QDialog(m_window.get());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    bool stillRunning = false;
    QTimer::singleShot(0, dialog, &QWidget::close);
    QTimer::singleShot(20, QCoreApplication::instance(), [&stillRunning]() {
        stillRunning = true;
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    QGuiApplication::setQuitOnLastWindowClosed(true);
    QVERIFY(stillRunning);
    QVERIFY(m_window->findChildren<QDialog *>().isEmpty());
    QVERIFY(m_window->isHidden());
}

// The pop-up rebuilds its rows from the lists' own signals: a task that starts while it is open
// gets a row, one that goes loses it.
void TestKavroTray::popUpFollowsTheLists()
{
    m_alone = std::make_unique<TrayAlone>();
    TrayController &tray = m_alone->controller;
    const int registered = Tools::instance()->registeredWidgetCount();
    tray.toggleQuickInfo();
    QPointer<QuickInfo> info = tray.quickInfo();
    QVERIFY(info);
    QVERIFY(tray.quickInfoShown());
    QCOMPARE(Tools::instance()->registeredWidgetCount(), registered + 1);
    QCOMPARE(info->height(), popUpHeight(0));

    addRunningTask(&m_alone->downloads, QStringLiteral("new.bin"), false);
    QCOMPARE(info->height(), popUpHeight(1));
    Task *upload = addRunningTask(&m_alone->uploads, QStringLiteral("up.bin"), true);
    QCOMPARE(info->height(), popUpHeight(2));
    Tasks::instance()->removeTask(upload, true);
    delete upload;
    QCOMPARE(info->height(), popUpHeight(1));

    // Closed from the window ("Info"), the pop-up no longer counts as opened by hovering.
    tray.icon()->setShownOnHover(true);
    tray.toggleQuickInfo();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(info.isNull());
    QVERIFY(!tray.quickInfoShown());
    QVERIFY(!tray.icon()->shownOnHover());
    QCOMPARE(Tools::instance()->registeredWidgetCount(), registered);
}

// A click or its timer closes the pop-up: the window forgets it before the close returns, as
// the pop-up is then on its way out.
void TestKavroTray::popUpClosesItself()
{
    QVERIFY((m_window = buildQuietWindow()));
    m_window->form().actionInfo->trigger();
    QPointer<QuickInfo> info = popUp();
    QVERIFY(info);
    info->close();
    QVERIFY(!popUp());
    QVERIFY(!controller()->quickInfoShown());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(info.isNull());
    // The next opening builds a new one.
    m_window->form().actionInfo->trigger();
    QVERIFY(popUp());
}

void TestKavroTray::closeWithPopUp_data()
{
    QTest::addColumn<bool>("byExit");

    QTest::newRow("close") << false;
    QTest::newRow("exit") << true;
}

// The close ends the pop-up before the forced save pauses the tasks it shows.
void TestKavroTray::closeWithPopUp()
{
    QFETCH(bool, byExit);
    QVERIFY((m_window = buildQuietWindow()));
    addRunningTask(m_window->form().DownloadList, QStringLiteral("running.bin"), false);
    emit controller()->icon()->activated(QSystemTrayIcon::MiddleClick);
    QPointer<QuickInfo> info = popUp();
    QVERIFY(info);

    if (byExit)
        m_window->form().actionZako_cz->trigger();
    else
        QVERIFY(m_window->close());
    QVERIFY(!m_window->isVisible());
    QVERIFY(!popUp());
    QVERIFY(!controller()->quickInfoShown());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(info.isNull());
    resetSharedState();
    m_window.reset();
    QCoreApplication::processEvents();
}

QTEST_MAIN(TestKavroTray)
#include "tst_kavrotray.moc"
