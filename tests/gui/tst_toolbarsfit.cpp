/*
 * Builds the real main window with faked surroundings, for several accounts, languages and font
 * sizes, and checks what its tool bars show and what they hide. buildWindow() prepares the font,
 * language, settings, tasks and session before it creates the window, then waits for it to reach
 * the full desktop width. The helpers sort the buttons of a bar into whole and hidden ones, and
 * choose() opens the extension menu, compares it with the hidden ones and clicks an entry. Two
 * tests use a plain QMainWindow to try the extension menu on its own. The font, the settings and
 * the session record are global, so each row sets them anew.
 */
#include <QtTest>

#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <memory>

#include "app/kavro.h"
#include "app/statusbarcontroller.h"
#include "core/sessioninfo.h"
#include "core/task.h"
#include "core/tools.h"
#include "labelchecks.h"
#include "taskfixtures.h"
#include "widgets/mytoolbutton.h"
#include "widgets/toolbarextensionmenu.h"
#include "widgets/win7label.h"
#include "windowfixtures.h"
#include "windowtestfakes.h"

// The tool bars of the main window on a 1024 x 768 desktop with a panel (the test runs under a
// window manager at that size): every button and status cell shows, in English and in Polish, at
// the desktops' font sizes; where a narrower window hides buttons, "››" offers them as a menu.
namespace {

// 64 bits wide, because sums such as 5000 * MB come to 5,242,880,000 and would overflow an int.
constexpr qint64 MB = 1 << 20;

struct Account
{
    const char *name;
    qint32 flags;
    qint32 rights;
};

constexpr qint32 BothWays = RightsFlag::CanDownload | RightsFlag::CanUpload;

// The data rows refer to these by index, and the tests rely on the order: 0 is not logged in, and
// 3 alone has the moderator's right.
const Account Accounts[] = {
        {"anonymous", AccountFlag::Anonymous | AccountFlag::BandwidthLimited, BothWays},
        {"free", AccountFlag::BandwidthLimited, BothWays},
        {"premium", AccountFlag::Premium, BothWays},
        {"moderator", AccountFlag::Premium, BothWays | RightsFlag::Moderator},
};

// Qt gives each tool bar this button under a fixed internal object name and shows it while items
// do not fit. The search stays with direct children, so a button deeper inside the bar cannot
// match.
QToolButton *extensionOf(QToolBar *bar)
{
    return bar->findChild<QToolButton *>("qt_toolbar_ext_button", Qt::FindDirectChildrenOnly);
}

// The action a tool-bar item stands for: a small icon button's, or the item's own.
QAction *actionOf(QToolBar *bar, QAction *item)
{
    // A MyToolButton sits in the bar through a widget action that Qt makes for it, so the action
    // the user triggers has to be asked from the button. Other embedded widgets, such as a label,
    // stand for no action and give null.
    if (auto *button = dynamic_cast<MyToolButton *>(bar->widgetForAction(item)))
        return button->action();
    return qobject_cast<QWidgetAction *>(item) ? nullptr : item;
}

// The buttons of a bar, each with whether it shows whole inside the bar.
QList<QPair<QAction *, bool>> buttonsOf(QToolBar *bar)
{
    QList<QPair<QAction *, bool>> buttons;
    for (QAction *item : bar->actions()) {
        QAction *action = actionOf(bar, item);
        // A separator, or an item that is switched off, is not missing when it does not show, so
        // it is left out of the list.
        if (!action || item->isSeparator() || !item->isVisible())
            continue;
        const QWidget *widget = bar->widgetForAction(item);
        // Being visible is not enough: a button cut off at the edge of the bar counts as hidden
        // too. The geometry is relative to the bar, as is rect().
        buttons << qMakePair(action,
                             widget->isVisible() && bar->rect().contains(widget->geometry()));
    }
    return buttons;
}

QStringList missingButtons(QToolBar *bar)
{
    QStringList missing;
    for (const auto &button : buttonsOf(bar)) {
        if (!button.second)
            missing << button.first->text();
    }
    return missing;
}

QList<QAction *> hiddenButtons(QToolBar *bar)
{
    QList<QAction *> hidden;
    for (const auto &button : buttonsOf(bar)) {
        if (!button.second)
            hidden << button.first;
    }
    return hidden;
}

// A stored task record that waits in the queue; the upload flag decides which of the two task
// pages counts it.
TaskFixtures::StoredTask queued(const QString &name, qint64 size, bool upload)
{
    TaskFixtures::StoredTask record;
    record.hashcode = TaskFixtures::keyText(name, size);
    record.upload = upload;
    record.folder = QDir::tempPath();
    record.status = Task::Queued;
    return record;
}

} // namespace

class TestToolBarsFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyButtonShows_data();
    void everyButtonShows();
    void extensionOpensMenu_data();
    void extensionOpensMenu();
    void mainWindowBarOpensMenu();
    void extensionOffersWhatShows();
    void everyStatusCellShows_data();
    void everyStatusCellShows();

private:
    void buildWindow(const Account &account, bool polish, int points, bool maximised);
    QToolBar *barNamed(const QString &name) const;
    void choose(QToolButton *extension, const QList<QAction *> &hidden, QAction *chosen);

    WindowTestFakes m_fakes;
    // Declared after the fakes, so that it would be destroyed before them.
    std::unique_ptr<Kavro> m_window;
};

void TestToolBarsFit::initTestCase()
{
    // The measurements depend on a real window manager and this exact desktop size. A failure here
    // keeps all the tests from running, instead of letting them fail one by one on wrong widths.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(1024, 768));
    Tools::instance()->installTranslators();
}

void TestToolBarsFit::init()
{
    m_fakes.install();
}

void TestToolBarsFit::cleanup()
{
    m_fakes.remove(m_window);
    // The font belongs to the application and outlives the window, so the size a row has picked is
    // put back.
    QApplication::setFont(QFont("Sans Serif", 9));
}

// With the big menu shown and queued tasks of both directions, as wide as the desktop allows.
void TestToolBarsFit::buildWindow(const Account &account, bool polish, int points, bool maximised)
{
    // Everything up to the session figures is set before the window is created, so that it is
    // built and laid out with these values from the start.
    QApplication::setFont(QFont("Sans Serif", points));
    WindowTestFakes::useLanguage(polish);
    Tools::store()->setValue("Appearance/BigMenuIcons", true);
    // Two downloads and one upload, which are the numbers the status cell is later checked for.
    TaskFixtures::writeTaskFile(TaskFixtures::taskFile(4,
                                                       {queued("ten.bin", 10 * MB, false),
                                                        queued("twenty.bin", 20 * MB, false),
                                                        queued("up.bin", 7 * MB, true)}));
    sessionRecord.transferLeft = 5000 * MB;
    sessionRecord.points = 1234;
    m_window = WindowFixtures::buildQuietWindow(account.flags, account.rights);
    QVERIFY(m_window);
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    if (maximised)
        m_window->showMaximized();
    // The available width leaves out the space a panel reserves, and the frame geometry includes
    // the border of the window manager, so the two compare directly. The window manager resizes in
    // its own time, hence the wait.
    const int available = QGuiApplication::primaryScreen()->availableGeometry().width();
    QTRY_COMPARE(m_window->frameGeometry().width(), available);
    // Lets pending layout work finish before a caller measures the bars.
    QCoreApplication::processEvents();
}

QToolBar *TestToolBarsFit::barNamed(const QString &name) const
{
    return m_window->findChild<QToolBar *>(name);
}

void TestToolBarsFit::everyButtonShows_data()
{
    QTest::addColumn<int>("account");
    QTest::addColumn<bool>("polish");
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("maximised");
    // Four accounts, two languages and two sizes make 16 rows; the maximised window adds one more.
    for (int account = 0; account < int(std::size(Accounts)); ++account) {
        for (bool polish : {false, true}) {
            for (int points : {9, 10}) {
                QTest::addRow("%s, %s, %d pt",
                              Accounts[account].name,
                              polish ? "Polish" : "English",
                              points)
                        << account << polish << points << false;
            }
        }
    }
    QTest::newRow("anonymous, English, 10 pt, maximised") << 0 << false << 10 << true;
}

// Both menus show each of their buttons inside the bar, the account's own ones included, with
// nothing behind an extension button.
void TestToolBarsFit::everyButtonShows()
{
    QFETCH(int, account);
    QFETCH(bool, polish);
    QFETCH(int, points);
    QFETCH(bool, maximised);
    buildWindow(Accounts[account], polish, points, maximised);
    const Ui::KavroClass &form = m_window->form();
    QToolBar *mainMenu = barNamed("MainMenu");
    // The account button belongs to the three logged-in accounts and the panel button to the
    // moderator, so a bar that fits because it lacks a button does not pass.
    QCOMPARE(mainMenu->actions().contains(form.actionAccount_Information), account > 0);
    QCOMPARE(mainMenu->actions().contains(form.actionPanel_moderatora), account == 3);
    for (QToolBar *bar : {mainMenu, barNamed("SmallMenu")}) {
        QVERIFY(bar->isVisible());
        // A bar can report itself visible and still reach past the window's edge, so its rectangle
        // is mapped into the window as well.
        QVERIFY(m_window->rect().contains(
                QRect(bar->mapTo(m_window.get(), QPoint()), bar->size())));
        // An empty bar would have no missing buttons either; this keeps the next check from
        // passing on nothing.
        QVERIFY2(buttonsOf(bar).size() >= 6, qPrintable(bar->objectName()));
        const QStringList missing = missingButtons(bar);
        QVERIFY2(missing.isEmpty(), qPrintable(bar->objectName() + ": " + missing.join(", ")));
        QVERIFY(!extensionOf(bar)->isVisible());
    }
}

void TestToolBarsFit::extensionOpensMenu_data()
{
    QTest::addColumn<int>("account");
    QTest::addColumn<bool>("polish");
    QTest::addColumn<int>("width");
    QTest::newRow("English, 800 px") << 0 << false << 800;
    // The window's own minimum: the small menu gives way down to its extension button.
    QTest::newRow("English, narrowest") << 0 << false << 1;
    QTest::newRow("Polish, narrowest") << 0 << true << 1;
    QTest::newRow("premium, narrowest") << 2 << false << 1;
}

// The small menu beside the tabs: the extension shows while buttons are hidden and offers them.
void TestToolBarsFit::extensionOpensMenu()
{
    QFETCH(int, account);
    QFETCH(bool, polish);
    QFETCH(int, width);
    buildWindow(Accounts[account], polish, 9, false);
    m_window->resize(width, m_window->height());
    // A width of 1 cannot be reached, so the limit is then the window's minimum size hint; with
    // 800 it is the larger of the two.
    QTRY_VERIFY(m_window->width() <= qMax(width, m_window->minimumSizeHint().width()));
    QToolBar *toolBar = barNamed("SmallMenu");
    QToolButton *extension = extensionOf(toolBar);
    QTRY_VERIFY(extension->isVisible());
    const QList<QAction *> hidden = hiddenButtons(toolBar);
    QVERIFY(!hidden.isEmpty());
    // The settings button must be among the hidden ones in each row. As it is also the last
    // candidate below, the loop is sure to find an entry it may click.
    QVERIFY(hidden.contains(m_window->form().actionUstawienia));

    // Without a selected row these do nothing, or open the settings dialog; the others would
    // wait for a dialog's answer.
    const Ui::KavroClass &form = m_window->form();
    QAction *chosen = nullptr;
    // Takes the first hidden one in this order, so the settings dialog is opened just when none of
    // the other three is hidden.
    for (QAction *harmless :
         {form.actionWstrzymaj, form.actionWznow, form.actionUsun, form.actionUstawienia}) {
        if (!chosen && hidden.contains(harmless))
            chosen = harmless;
    }
    QVERIFY(chosen);
    choose(extension, hidden, chosen);
}

// A bar of a main window's tool-bar area, which Qt would expand in place.
void TestToolBarsFit::mainWindowBarOpensMenu()
{
    QMainWindow window;
    auto *bar = new QToolBar(&window);
    bar->setIconSize(QSize(32, 32));
    window.addToolBar(Qt::TopToolBarArea, bar);
    QList<QAction *> actions;
    for (const char *name : {"download_big", "upload_big", "start", "pause_big", "delete_big"})
        actions << bar->addAction(QIcon(QStringLiteral(":/Kavro/") + name), name);
    new ToolBarExtensionMenu(bar);
    // Five icons of 32 px need at least 160 px, so at 120 px some of the buttons must be hidden.
    window.resize(120, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QToolButton *extension = extensionOf(bar);
    QTRY_VERIFY(extension->isVisible());
    const QList<QAction *> hidden = hiddenButtons(bar);
    QVERIFY(!hidden.isEmpty());
    // Buttons give way from the end of the bar, so the last one added has to be hidden whenever
    // any is.
    QCOMPARE(hidden.constLast(), actions.constLast());
    choose(extension, hidden, hidden.constFirst());
}

// Of the items a narrow bar hides, the menu offers each action a user could see there, and no
// action hidden on its own nor any other widget.
void TestToolBarsFit::extensionOffersWhatShows()
{
    QMainWindow window;
    auto *bar = new QToolBar(&window);
    window.addToolBar(Qt::TopToolBarArea, bar);
    QAction shown(QIcon(QStringLiteral(":/Kavro/start")), QStringLiteral("Start"));
    QAction hidden(QIcon(QStringLiteral(":/Kavro/moderator")), QStringLiteral("Moderator panel"));
    QAction buttonShown(QStringLiteral("Settings"));
    QAction buttonHidden(QStringLiteral("Moderate"));
    QAction last(QIcon(QStringLiteral(":/Kavro/delete_big")), QStringLiteral("Delete"));
    // One hidden action is added directly, the other sits behind a MyToolButton, because the menu
    // meets these two as different kinds of item.
    hidden.setVisible(false);
    buttonHidden.setVisible(false);
    bar->addAction(&shown);
    bar->addAction(&hidden);
    bar->addWidget(new MyToolButton(nullptr, QStringLiteral("menu_settings"), &buttonShown));
    bar->addWidget(new MyToolButton(nullptr, QStringLiteral("menu_moderator"), &buttonHidden));
    bar->addWidget(new QLabel(QStringLiteral("Status")));
    bar->addSeparator();
    bar->addAction(&last);
    new ToolBarExtensionMenu(bar);
    // Asks for less than any button needs, so that the window shrinks to its own minimum.
    window.resize(1, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QToolButton *extension = extensionOf(bar);
    QTRY_VERIFY(extension->isVisible());
    QList<QAction *> expected;
    for (QAction *item : bar->actions()) {
        QAction *action = actionOf(bar, item);
        // Visibility is asked from the action behind the item: for a MyToolButton the item is a
        // separate widget action, which stays visible when the button's action is hidden.
        if (action && action->isVisible() && !item->isSeparator()
            && !bar->widgetForAction(item)->isVisible())
            expected << action;
    }
    // Makes sure the expected list covers both kinds of item, a button with an action of its own
    // and a plain action.
    QVERIFY(expected.contains(&buttonShown) && expected.contains(&last));

    QTest::mouseClick(extension, Qt::LeftButton);
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QList<QAction *> offered;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator())
            continue;
        offered << action;
        // A widget action here would mean that the label or a button was moved into the menu
        // instead of being offered as an entry.
        QVERIFY2(!qobject_cast<QWidgetAction *>(action), qPrintable(action->text()));
        QVERIFY(!action->text().isEmpty() && !menu->actionGeometry(action).isEmpty());
    }
    // Lists compare in order, so the menu must also keep the order of the bar.
    QCOMPARE(offered, expected);
    // No entry was chosen, so the popup would otherwise still be open when the bar and the actions
    // go.
    menu->close();
}

// A click on the extension opens a menu of exactly the hidden actions; choosing one triggers it.
void TestToolBarsFit::choose(QToolButton *extension,
                             const QList<QAction *> &hidden,
                             QAction *chosen)
{
    QTest::mouseClick(extension, Qt::LeftButton);
    // The popup may appear a little after the click, so it is waited for before the pointer is
    // used.
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QList<QAction *> offered;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator())
            offered << action;
    }
    QCOMPARE(offered, hidden);
    // Set up before the click, or the signal could be missed.
    QSignalSpy triggered(chosen, &QAction::triggered);
    // A menu draws its entries itself and has no child widget for them, so the click goes to the
    // menu at the middle of the entry's rectangle.
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(chosen).center());
    QTRY_COMPARE(triggered.count(), 1);
    QTRY_VERIFY(!menu->isVisible());
}

void TestToolBarsFit::everyStatusCellShows_data()
{
    QTest::addColumn<int>("account");
    QTest::addColumn<bool>("polish");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("page");
    // Starts at 1 to leave out the anonymous account, as these cells are checked for a logged-in
    // user. Three accounts, two languages and three sizes make 18 rows, and the uploads page adds
    // one.
    for (int account = 1; account < int(std::size(Accounts)); ++account) {
        for (bool polish : {false, true}) {
            for (int points : {9, 10, 11}) {
                QTest::addRow("%s, %s, %d pt",
                              Accounts[account].name,
                              polish ? "Polish" : "English",
                              points)
                        << account << polish << points << int(ActiveDownloadsPage);
            }
        }
    }
    QTest::newRow("premium, Polish, 11 pt, uploads") << 2 << true << 11 << int(ActiveUploadsPage);
}

// Logged in with tasks queued: the five labels, the limit box and both toggles show whole on
// the bar, nothing behind its extension button.
void TestToolBarsFit::everyStatusCellShows()
{
    QFETCH(int, account);
    QFETCH(bool, polish);
    QFETCH(int, points);
    QFETCH(int, page);
    // Stored before the window is built, which opens on that tab; the comparison after it confirms
    // so.
    Tools::store()->setValue("Main/ActiveTab", page);
    buildWindow(Accounts[account], polish, points, false);
    QCOMPARE(m_window->form().tabWidget->currentIndex(), page);
    auto *status = m_window->findChild<StatusBarController *>();
    // The third label counts the tasks of the open page: "2 (" for the two queued downloads, "1 ("
    // for the single upload.
    QVERIFY(status->labels().at(2)->text().contains(page == ActiveDownloadsPage ? "2 (" : "1 ("));
    StatusToolBar *bar = status->toolBar();
    // Waited for, since the bar may need another layout pass before everything fits.
    QTRY_VERIFY(!extensionOf(bar)->isVisible());
    for (Win7Label *label : status->labels()) {
        QVERIFY2(label->isVisible(), qPrintable(label->text()));
        QVERIFY2(bar->rect().contains(label->geometry()), qPrintable(label->text()));
        // A label can lie fully inside the bar and still cut its text, so the text is checked
        // apart from the geometry.
        QVERIFY2(showsTextWhole(label), qPrintable(label->text()));
    }
    const QList<QWidget *> controls{
            status->limitBox(), status->clipboardButton(), status->shutdownButton()};
    for (QWidget *control : controls) {
        QVERIFY(control->isVisible());
        QVERIFY(bar->rect().contains(control->geometry()));
    }
    // The cells were checked against the bar; this ties the bar itself to the window, so that
    // together they are known to be on screen.
    QVERIFY(m_window->rect().contains(QRect(bar->mapTo(m_window.get(), QPoint()), bar->size())));
}

QTEST_MAIN(TestToolBarsFit)
#include "tst_toolbarsfit.moc"
