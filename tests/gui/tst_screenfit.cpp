#include <QtTest>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <functional>
#include <memory>

#include "app/kavro.h"
#include "app/listtabs.h"
#include "app/shutdownwarning.h"
#include "app/statusbarcontroller.h"
#include "app/windowstates.h"
#include "core/hashcode.h"
#include "core/sessioninfo.h"
#include "core/tools.h"
#include "dialogs/accountinfo.h"
#include "dialogs/adddownloaddialog.h"
#include "dialogs/chartstyleeditor.h"
#include "dialogs/settings.h"
#include "dialogs/showhashcode.h"
#include "platform/messages.h"
#include "taskfixtures.h"
#include "widgets/questiondialog.h"
#include "widgets/screenfit.h"
#include "widgets/win7label.h"
#include "windowfixtures.h"
#include "windowtestfakes.h"

using OpenDialog = std::function<QWidget *(Kavro *)>;
Q_DECLARE_METATYPE(OpenDialog)

// Every window on a 1024 x 768 screen, as X draws it (the test runs under Xvfb at that size):
// each frame inside the available area, in English and in Polish, at the desktop's font.
namespace {

QRect availableArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The frame as the window system has it now: a widget keeps the frame it last learned of, which
// may be none for a while after the window was mapped again.
QRect frameNow(const QWidget *window)
{
    return window->windowHandle()->frameGeometry();
}

QString describe(const QWidget *window)
{
    QString text;
    QDebug(&text) << window->metaObject()->className() << frameNow(window) << "on"
                  << availableArea();
    return text;
}

// Until the window manager has framed a window, its frame is only its own geometry.
bool framed(const QWidget *window)
{
    return !window->windowHandle()->frameMargins().isNull();
}

// Framed, and at the size and place the widget asked for: until the window system has applied
// them, its frame may be a 1-pixel stand-in.
bool waitForFrame(const QWidget *window)
{
    return QTest::qWaitFor([window] {
        return framed(window) && window->windowHandle()->geometry() == window->geometry();
    });
}

bool fits(const QWidget *window)
{
    return availableArea().contains(frameNow(window));
}

QStringList visibleLabels(Kavro *window)
{
    QStringList texts;
    for (Win7Label *label : window->findChild<StatusBarController *>()->labels()) {
        if (label->isVisible())
            texts << label->text();
    }
    return texts;
}

// The inputs of a page: what a user must be able to reach.
QList<QWidget *> inputs(QWidget *page)
{
    QList<QWidget *> found;
    for (QWidget *child : page->findChildren<QWidget *>()) {
        const bool input = qobject_cast<QAbstractButton *>(child)
                || qobject_cast<QLineEdit *>(child) || qobject_cast<QComboBox *>(child)
                || qobject_cast<QAbstractSpinBox *>(child);
        if (input && child->isVisibleTo(page))
            found << child;
    }
    return found;
}

// A person's hand on the desktop: xdotool gives X the pointer and keys as a user would, so that
// the window manager drags or resizes the window itself.
bool byHand(const QStringList &commands)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), commands);
    return xdotool.waitForFinished(10000) && xdotool.exitStatus() == QProcess::NormalExit
            && xdotool.exitCode() == 0;
}

QStringList pointerAt(const QPoint &point)
{
    return {"mousemove", QString::number(point.x()), QString::number(point.y())};
}

// Presses button at from, holding key when one is named, and lets go offset further on; true once
// done holds. A window manager slowed by a loaded machine may miss a drag as a whole, leaving the
// window where it was; the hand then tries again.
bool drag(const QWidget *window,
          const QPoint &from,
          const QPoint &offset,
          int button,
          const QString &key,
          const std::function<bool()> &done)
{
    const QStringList pause{"sleep", "0.1"};
    QStringList commands;
    if (!key.isEmpty())
        commands << "keydown" << key;
    commands << pause << "mousedown" << QString::number(button) << pause;
    constexpr int Steps = 8;
    for (int step = 1; step <= Steps; ++step)
        commands << pointerAt(from + offset * step / Steps) << pause;
    commands << "mouseup" << QString::number(button);
    if (!key.isEmpty())
        commands << "keyup" << key;
    const QRect before = frameNow(window);
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The pointer rests where the hand is before it presses.
        if (!byHand(pointerAt(from)) || !QTest::qWaitFor([&from] { return QCursor::pos() == from; })
            || !byHand(commands))
            return false;
        if (QTest::qWaitFor(done))
            return true;
        if (frameNow(window) != before)
            return false;
    }
    return false;
}

// The pointer stays on the screen: it grabs the window on the side that it moves away from.
int grabbedAt(const QRect &frame, int towards)
{
    constexpr int Inset = 100;
    return towards > 0 ? frame.left() + Inset : frame.right() - Inset;
}

// Where the window system has the window now, and the widget with it.
bool settledAt(const QWidget *window, const QRect &frame)
{
    return frameNow(window) == frame && window->geometry() == window->windowHandle()->geometry();
}

// By the title bar, as a user moves a window, until it has its frame there.
bool dragTitleBar(const QWidget *window, const QPoint &offset)
{
    const QRect frame = frameNow(window);
    const QRect there = frame.translated(offset);
    const int titleBar = window->windowHandle()->frameMargins().top();
    return drag(window,
                QPoint(grabbedAt(frame, offset.x()), frame.top() + titleBar / 2),
                offset,
                1,
                QString(),
                [window, there] { return settledAt(window, there); });
}

// With Alt and the right button near one side, which the window manager then moves alone.
bool resizeBySide(const QWidget *window, Qt::Edge side, int by)
{
    const QRect frame = frameNow(window);
    const bool left = side == Qt::LeftEdge;
    const QRect there = left ? frame.adjusted(by, 0, 0, 0) : frame.adjusted(0, 0, by, 0);
    return drag(window,
                QPoint(grabbedAt(frame, left ? 1 : -1), frame.center().y()),
                QPoint(by, 0),
                3,
                "alt",
                [window, there] { return settledAt(window, there); });
}

// The geometry whose frame has its bottom right corner in the available area's.
QRect inCorner(const QWidget *window)
{
    const QMargins margins = window->windowHandle()->frameMargins();
    QRect frame = frameNow(window);
    frame.moveBottomRight(availableArea().bottomRight());
    return frame.marginsRemoved(margins);
}

constexpr int NothingStored = -1;
// A window maximised at start from a state stored on a larger screen.
constexpr int MaximisedElsewhere = -2;

// Where the window stood on a larger screen, right of this one's edge, as the store keeps it.
void storeGeometryOfLargerScreen(bool maximised)
{
    QWidget elsewhere;
    elsewhere.setGeometry(QRect(1300, 200, 1500, 900));
    if (maximised)
        elsewhere.setWindowState(Qt::WindowMaximized);
    Tools::store()->setValue("Main/KavroVersion", "2.0");
    Tools::store()->setValue("States/WindowGeometry",
                             WindowStates::encodeState(elsewhere.saveGeometry()));
}

// The icon as the panel's tray shows it.
QWidget *trayIconInPanel()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QSystemTrayIconSys") && widget->isVisible())
            return widget;
    }
    return nullptr;
}

// What lies beyond the area's view, a user can scroll to.
bool scrollable(const QScrollArea *area)
{
    for (const QScrollBar *bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
        if (bar->maximum() > 0 && !bar->isVisible())
            return false;
    }
    return true;
}

// The default font sizes of the common desktops, in points.
const QList<int> DesktopFontSizes{9, 10, 11};

// The application font a desktop would give before any window is built, restored afterwards.
class DesktopFont
{
public:
    explicit DesktopFont(int points)
        : m_before(QApplication::font())
    {
        QFont font = m_before;
        font.setPointSize(points);
        QApplication::setFont(font);
    }
    ~DesktopFont() { QApplication::setFont(m_before); }

private:
    const QFont m_before;
};

} // namespace

class TestScreenFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void mainWindowFits_data();
    void mainWindowFits();
    void restoreFromTray_data();
    void restoreFromTray();
    void userPlacementStays_data();
    void userPlacementStays();
    void userRestoresStoredMaximised();
    void growthFits_data();
    void growthFits();
    void settingsNoLargerThanScreen();
    void settingsFits_data();
    void settingsFits();
    void dialogsFit_data();
    void dialogsFit();
    void boxShowsTitle_data();
    void boxShowsTitle();

private:
    void buildWindow();
    void leaveForTray();

    WindowTestFakes m_fakes;
    std::unique_ptr<Kavro> m_window;
};

void TestScreenFit::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(1024, 768));
    QApplication::setFont(QFont("Sans Serif", 9));
    Tools::instance()->installTranslators();
}

void TestScreenFit::init()
{
    m_fakes.install();
}

void TestScreenFit::cleanup()
{
    m_fakes.remove(m_window);
}

// The anonymous account's window carries the most: the login form beside the tabs and the ads.
void TestScreenFit::buildWindow()
{
    m_window = WindowFixtures::buildQuietWindow(AccountFlag::Anonymous
                                                | AccountFlag::BandwidthLimited);
    QVERIFY(m_window);
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QCoreApplication::processEvents();
}

void TestScreenFit::mainWindowFits_data()
{
    QTest::addColumn<bool>("polish");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("stored");
    for (bool polish : {false, true}) {
        const char *language = polish ? "Polish" : "English";
        for (int points : DesktopFontSizes) {
            QTest::addRow("%s, %d pt, first start", language, points)
                    << polish << points << NothingStored;
            QTest::addRow("%s, %d pt, stored on a larger screen", language, points)
                    << polish << points << int(Qt::WindowNoState);
            QTest::addRow("%s, %d pt, maximised on a larger screen", language, points)
                    << polish << points << int(Qt::WindowMaximized);
        }
    }
}

void TestScreenFit::mainWindowFits()
{
    QFETCH(bool, polish);
    QFETCH(int, points);
    QFETCH(int, stored);
    const DesktopFont font(points);
    WindowTestFakes::useLanguage(polish);
    if (stored != NothingStored)
        storeGeometryOfLargerScreen(stored == Qt::WindowMaximized);
    buildWindow();
    QTRY_VERIFY(framed(m_window.get()));
    QTRY_VERIFY2(fits(m_window.get()), qPrintable(describe(m_window.get())));
    const int width = frameNow(m_window.get()).width();
    ListTabs *tabs = m_window->findChild<ListTabs *>();
    for (MyTabBar *bar : {tabs->finishedTabBar(), tabs->transfersTabBar()}) {
        for (int tab = bar->count() - 1; tab >= 0; --tab) {
            bar->setCurrentIndex(tab);
            QCoreApplication::processEvents();
            QVERIFY2(fits(m_window.get()), qPrintable(describe(m_window.get())));
            QCOMPARE(frameNow(m_window.get()).width(), width);
        }
    }
    if (stored != Qt::WindowMaximized)
        return;
    // Its normal size was the larger screen's: un-maximised, it must still fit this one.
    m_window->showNormal();
    QTRY_VERIFY(!m_window->isMaximized());
    QTRY_VERIFY2(fits(m_window.get()), qPrintable(describe(m_window.get())));
}

void TestScreenFit::restoreFromTray_data()
{
    QTest::addColumn<bool>("polish");
    QTest::addColumn<int>("before");
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<bool>("movedAway");
    for (bool polish : {false, true}) {
        const char *language = polish ? "Polish" : "English";
        for (bool doubleClick : {false, true}) {
            const char *way = doubleClick ? "double click" : "restore";
            QTest::addRow("%s, %s", language, way)
                    << polish << int(Qt::WindowNoState) << doubleClick << false;
            QTest::addRow("%s, maximised, %s", language, way)
                    << polish << int(Qt::WindowMaximized) << doubleClick << false;
        }
        QTest::addRow("%s, maximised on a larger screen", language)
                << polish << MaximisedElsewhere << true << false;
    }
    // Another client, as a window manager may, moves the window while it sits in the tray.
    QTest::newRow("English, moved away in the tray")
            << false << int(Qt::WindowNoState) << true << true;
}

// Through the window manager: it minimises the window, which goes to the panel's tray, and maps
// it again from there. The window comes back active, never maximised, with its frame where the
// normal window had it, or inside the available area when it never had a normal place there.
void TestScreenFit::restoreFromTray()
{
    QFETCH(bool, polish);
    QFETCH(int, before);
    QFETCH(bool, doubleClick);
    QFETCH(bool, movedAway);
    WindowTestFakes::useLanguage(polish);
    if (before == MaximisedElsewhere)
        storeGeometryOfLargerScreen(true);
    buildWindow();
    QRect normalFrame;
    if (before != MaximisedElsewhere) {
        const QRect place(20, 30, 980, 560);
        m_window->setGeometry(place);
        QTRY_VERIFY(framed(m_window.get()) && m_window->geometry() == place);
        normalFrame = frameNow(m_window.get());
    }
    if (before == Qt::WindowMaximized) {
        m_window->showMaximized();
        QTRY_COMPARE(frameNow(m_window.get()).width(), availableArea().width());
    }
    QTRY_VERIFY(m_window->isActiveWindow());
    const QStringList labels = visibleLabels(m_window.get());
    QVERIFY(!labels.isEmpty());

    leaveForTray();
    if (movedAway) {
        QVERIFY(byHand({"windowmove", QString::number(m_window->winId()), "0", "0"}));
        QTRY_COMPARE(m_window->windowHandle()->geometry().topLeft(), QPoint(0, 0));
    }
    if (doubleClick)
        QTest::mouseDClick(trayIconInPanel(), Qt::LeftButton);
    else
        m_window->form().actionPrzywr->trigger();
    QTRY_VERIFY(m_window->isActiveWindow());
    QTRY_VERIFY(framed(m_window.get()));
    QVERIFY(m_window->isVisible());
    QVERIFY(!trayIconInPanel());
    QCOMPARE(m_window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized),
             Qt::WindowNoState);
    if (normalFrame.isValid())
        QTRY_COMPARE(frameNow(m_window.get()), normalFrame);
    QTRY_VERIFY2(fits(m_window.get()), qPrintable(describe(m_window.get())));
    QCOMPARE(visibleLabels(m_window.get()), labels);
}

// Minimised through the window manager, the window is unmapped, its icon in the panel's tray,
// and the window manager has let the window go: it took its frame away and moved the focus
// elsewhere, as before a user's restore.
void TestScreenFit::leaveForTray()
{
    m_window->showMinimized();
    QTRY_VERIFY(m_window->isHidden());
    QTRY_VERIFY(!m_window->windowHandle()->isExposed());
    QTRY_VERIFY(trayIconInPanel());
    QTRY_VERIFY(!framed(m_window.get()));
    QTRY_VERIFY(QGuiApplication::focusWindow() != m_window->windowHandle());
}

void TestScreenFit::userPlacementStays_data()
{
    QTest::addColumn<QPoint>("moved");
    QTest::addColumn<int>("side");
    // As users met it: at x = 699, then its left side 40 pixels further left.
    QTest::newRow("beyond the right edge") << QPoint(599, 0) << int(Qt::LeftEdge);
    QTest::newRow("beyond the left edge") << QPoint(-300, 0) << int(Qt::RightEdge);
    QTest::newRow("over the panel") << QPoint(0, 250) << int(Qt::LeftEdge);
}

// Dragged partly off the work area through the window manager, then resized there by one side:
// the window stays as the user left it.
void TestScreenFit::userPlacementStays()
{
    QFETCH(QPoint, moved);
    QFETCH(int, side);
    buildWindow();
    m_window->setGeometry(QRect(100, 100, 605, 425));
    QVERIFY(waitForFrame(m_window.get()));
    QTRY_VERIFY(m_window->isActiveWindow());
    const QRect placed = frameNow(m_window.get());
    QVERIFY2(dragTitleBar(m_window.get(), moved), qPrintable(describe(m_window.get())));
    const QRect dragged = placed.translated(moved);
    QVERIFY(!fits(m_window.get()));
    const int by = side == Qt::LeftEdge ? -40 : 40;
    QVERIFY2(resizeBySide(m_window.get(), Qt::Edge(side), by),
             qPrintable(describe(m_window.get())));
    const QRect resized
            = side == Qt::LeftEdge ? dragged.adjusted(by, 0, 0, 0) : dragged.adjusted(0, 0, by, 0);
    // Nothing the window system still reports of the drag moves it.
    QTest::qWait(500);
    QVERIFY2(settledAt(m_window.get(), resized), qPrintable(describe(m_window.get())));
    // Sent to the tray and brought back, it comes back where the user left it.
    leaveForTray();
    m_window->form().actionPrzywr->trigger();
    QTRY_VERIFY(m_window->isActiveWindow());
    QTRY_VERIFY2(settledAt(m_window.get(), resized), qPrintable(describe(m_window.get())));
}

// Maximised at start from a state stored on a larger screen, the window is restored by the user
// through the window manager: its normal place was never this screen's, and it fits there.
void TestScreenFit::userRestoresStoredMaximised()
{
    storeGeometryOfLargerScreen(true);
    buildWindow();
    QTRY_VERIFY(framed(m_window.get()) && m_window->isMaximized());
    const QRect frame = frameNow(m_window.get());
    const QPoint titleBar(frame.center().x(),
                          frame.top() + m_window->windowHandle()->frameMargins().top() / 2);
    QVERIFY(byHand(pointerAt(titleBar)));
    QTRY_COMPARE(QCursor::pos(), titleBar);
    QVERIFY(byHand({"click", "--repeat", "2", "--delay", "100", "1"}));
    QTRY_VERIFY(!m_window->isMaximized());
    QVERIFY(waitForFrame(m_window.get()));
    QTRY_VERIFY2(fits(m_window.get()), qPrintable(describe(m_window.get())));
}

void TestScreenFit::growthFits_data()
{
    QTest::addColumn<bool>("language");
    QTest::newRow("a longer text") << false;
    QTest::newRow("the Polish texts") << true;
}

// In the work area's corner, a window that the program grows keeps its frame inside.
void TestScreenFit::growthFits()
{
    QFETCH(bool, language);
    std::unique_ptr<QDialog> own;
    QLabel *label = nullptr;
    QWidget *window = nullptr;
    if (language) {
        buildWindow();
        m_window->form().actionUstawienia->trigger();
        window = m_window->settingsDialog();
    } else {
        own = std::make_unique<QDialog>();
        label = new QLabel(QStringLiteral("A text"), own.get());
        (new QVBoxLayout(own.get()))->addWidget(label);
        ScreenFit::keep(own.get());
        own->show();
        window = own.get();
    }
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(waitForFrame(window));
    window->setGeometry(inCorner(window));
    QVERIFY(waitForFrame(window));
    QVERIFY2(fits(window), qPrintable(describe(window)));
    const QSize before = frameNow(window).size();
    if (language)
        static_cast<Settings *>(window)->form().language->setCurrentIndex(1);
    else
        label->setText(QStringLiteral("A text that has grown longer\n").repeated(12));
    QTRY_VERIFY2(frameNow(window).size() != before && fits(window), qPrintable(describe(window)));
}

// However far the user drags its corner, the dialog grows no larger than the work area.
void TestScreenFit::settingsNoLargerThanScreen()
{
    buildWindow();
    m_window->form().actionUstawienia->trigger();
    Settings *settings = m_window->settingsDialog();
    QVERIFY(QTest::qWaitForWindowExposed(settings));
    QVERIFY(waitForFrame(settings));
    const QRect frame = frameNow(settings);
    const QPoint corner(frame.right() - frame.width() / 6, frame.bottom() - frame.height() / 6);
    QVERIFY(drag(settings, corner, QPoint(400, 400), 3, "alt", [settings] {
        return frameNow(settings).width() >= availableArea().width();
    }));
    QVERIFY(waitForFrame(settings));
    const QSize size = frameNow(settings).size();
    QVERIFY2(size.width() <= availableArea().width() && size.height() <= availableArea().height(),
             qPrintable(describe(settings)));
}

void TestScreenFit::settingsFits_data()
{
    QTest::addColumn<bool>("polish");
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("alone");
    QTest::addColumn<bool>("switched");
    for (bool polish : {false, true}) {
        for (int points : DesktopFontSizes)
            QTest::addRow("%s, %d pt", polish ? "Polish" : "English", points)
                    << polish << points << false << false;
    }
    // Its General page is wider than the screen: it scrolls sideways.
    QTest::newRow("Polish, 12 pt") << true << 12 << false << false;
    // No other window is framed yet to tell the frame it will get.
    QTest::newRow("English, 9 pt, no main window") << false << 9 << true << false;
    // Open in English, it grows with the Polish texts.
    QTest::newRow("English, 11 pt, then Polish") << false << 11 << false << true;
}

// Each page shows inside the screen, every option within reach.
void TestScreenFit::settingsFits()
{
    QFETCH(bool, polish);
    QFETCH(int, points);
    QFETCH(bool, alone);
    QFETCH(bool, switched);
    const DesktopFont font(points);
    WindowTestFakes::useLanguage(polish);
    std::unique_ptr<Settings> own;
    Settings *settings = nullptr;
    QRect asked;
    if (alone) {
        own = std::make_unique<Settings>(nullptr, false);
        own->show();
        settings = own.get();
    } else {
        buildWindow();
        m_window->form().actionUstawienia->trigger();
        settings = m_window->settingsDialog();
        QVERIFY(settings);
        // Where it went to be mapped, framed as the main window is: no jump once it shows.
        asked = settings->geometry().marginsAdded(m_window->windowHandle()->frameMargins());
        QVERIFY2(availableArea().contains(asked), qPrintable(describe(settings)));
    }
    QVERIFY(QTest::qWaitForWindowExposed(settings));
    QVERIFY(waitForFrame(settings));
    if (alone)
        QTRY_VERIFY2(fits(settings), qPrintable(describe(settings)));
    else
        QTRY_COMPARE(frameNow(settings), asked);
    if (switched) {
        settings->form().language->setCurrentIndex(1);
        QCOMPARE(settings->windowTitle(), QString("Ustawienia"));
        QTRY_VERIFY2(fits(settings), qPrintable(describe(settings)));
    }
    QListWidget *list = settings->form().listWidget;
    for (int row = 0; row < list->count(); ++row) {
        list->setCurrentRow(row);
        QCoreApplication::processEvents();
        QVERIFY2(fits(settings), qPrintable(list->item(row)->text() + ": " + describe(settings)));
        QWidget *page = settings->form().stackedWidget->currentWidget();
        const QList<QWidget *> reachable = inputs(page);
        QVERIFY(!reachable.isEmpty());
        for (QWidget *input : reachable) {
            for (QWidget *parent = page; parent; parent = parent->parentWidget()) {
                if (auto *area = qobject_cast<QScrollArea *>(parent)) {
                    area->ensureWidgetVisible(input);
                    QVERIFY2(scrollable(area), qPrintable(list->item(row)->text()));
                }
            }
            const QRect reached(input->mapTo(settings, QPoint(0, 0)), input->size());
            QVERIFY2(settings->rect().contains(reached),
                     qPrintable(list->item(row)->text() + ": " + input->objectName()));
        }
    }
    settings->close();
}

void TestScreenFit::dialogsFit_data()
{
    QTest::addColumn<bool>("polish");
    QTest::addColumn<int>("points");
    QTest::addColumn<OpenDialog>("open");
    const QList<QPair<const char *, OpenDialog>> dialogs{
            {"add download",
             [](Kavro *window) -> QWidget * {
                 return new AddDownloadDialog(window, TaskFixtures::keyText("v.bin", 100));
             }},
            {"account information",
             [](Kavro *window) -> QWidget * { return new AccountInfo(window); }},
            {"hashcode",
             [](Kavro *window) -> QWidget * {
                 auto *dialog = new ShowHashcode(window, TaskFixtures::keyText("v.bin", 100), true);
                 dialog->editGroup()->show();
                 return dialog;
             }},
            {"shutdown warning",
             [](Kavro *window) -> QWidget * { return new ShutdownWarning(0, window); }},
            {"chart style",
             [](Kavro *window) -> QWidget * {
                 PerformanceChart *chart = window->speedChart(true);
                 return new ChartStyleEditor(chart, chart->styleText());
             }},
            {"question",
             [](Kavro *window) -> QWidget * {
                 return new QuestionDialog(
                         Kavro::tr("Closing"),
                         Kavro::tr("Do you really want to close the application?"),
                         false,
                         true,
                         false,
                         window);
             }},
    };
    for (bool polish : {false, true}) {
        for (int points : DesktopFontSizes) {
            for (const auto &dialog : dialogs)
                QTest::addRow("%s, %d pt, %s", polish ? "Polish" : "English", points, dialog.first)
                        << polish << points << dialog.second;
        }
    }
}

void TestScreenFit::dialogsFit()
{
    QFETCH(bool, polish);
    QFETCH(int, points);
    QFETCH(OpenDialog, open);
    const DesktopFont font(points);
    WindowTestFakes::useLanguage(polish);
    buildWindow();
    AddDownloadDialog::setVolumeQuery([](const QString &) { return qint64(1) << 40; });
    std::unique_ptr<QWidget> dialog(open(m_window.get()));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QVERIFY(waitForFrame(dialog.get()));
    QCoreApplication::processEvents();
    AddDownloadDialog::setVolumeQuery(AddDownloadDialog::VolumeQuery());
    QVERIFY2(fits(dialog.get()), qPrintable(describe(dialog.get())));
}

void TestScreenFit::boxShowsTitle_data()
{
    QTest::addColumn<bool>("polish");
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("question");
    for (bool polish : {false, true}) {
        const char *language = polish ? "Polish" : "English";
        for (int points : DesktopFontSizes) {
            QTest::addRow("%s, %d pt, box", language, points) << polish << points << false;
            QTest::addRow("%s, %d pt, question", language, points) << polish << points << true;
        }
    }
}

// The box is as wide as its title in bold with a title bar's icon and buttons beside it.
void TestScreenFit::boxShowsTitle()
{
    QFETCH(bool, polish);
    QFETCH(int, points);
    QFETCH(bool, question);
    const DesktopFont font(points);
    WindowTestFakes::useLanguage(polish);
    m_fakes.showRealMessages();
    const QString title = AddDownloadDialog::tr("Invalid hashcode");
    const QString text = AddDownloadDialog::tr("Hashcode is invalid.");
    QPointer<QWidget> box;
    QRect frame;
    QTimer::singleShot(0, [&box, &frame] {
        box = QApplication::activeModalWidget();
        QVERIFY(box && QTest::qWaitForWindowExposed(box) && waitForFrame(box));
        frame = frameNow(box);
        box->close();
    });
    if (question)
        Messages::current()->ask(title, text);
    else
        Messages::current()->show(Messages::Warning, title, text);
    QVERIFY(!frame.isNull());
    QFont bold = QApplication::font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const int titleBar = metrics.horizontalAdvance(title) + 6 * metrics.height();
    QVERIFY2(frame.width() >= titleBar, qPrintable(QString::number(frame.width())));
    QVERIFY(availableArea().contains(frame));
}

QTEST_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
