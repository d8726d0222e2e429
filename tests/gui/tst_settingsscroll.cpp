/*
 * Drives the real settings dialog with wheel turns, clicks and keys to check who gets the wheel:
 * the page or the input under the pointer. Each test fills the settings store first, then builds a
 * ShownDialog, which opens small and on a given page, and waits until the window is exposed. The
 * helpers find the inputs of a page, read their values as QVariant and send a wheel turn through
 * the window system layer. Values on screen, in the store and in the feed list are compared before
 * and after the turns. The store is shared by the whole run and is emptied after each row.
 */
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

#include "core/rsscontroller.h"
#include "core/tools.h"
#include "dialogs/settings.h"
#include "dialogs/settingsfeedspage.h"
#include "recordingcommandrunner.h"
#include "recordingdesktopservices.h"
#include "settingspagefixture.h"

namespace {

QSettings *store()
{
    return Tools::instance()->settings();
}

void storeAll(const QVariantMap &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        store()->setValue(it.key(), it.value());
}

// Every input that a setting enables, enabled.
const QVariantMap EverythingEnabled{{"Main/ModifyPalette", true},
                                    {"Connection/Proxy/Enabled", true},
                                    {"Connection/Proxy/Auth", true},
                                    {"Feed/CheckHourly", true},
                                    {"Feed/CheckDaily", true},
                                    {"Feed/CheckTime", QTime(10, 30)},
                                    {"Shutdown/DownloadShutdownEnabled", true},
                                    {"Shutdown/UploadShutdownEnabled", true}};

// A folder box with an entry to turn to.
const QVariantMap TwoFolders{{"Main/DownloadDirHistory", QStringList{"/srv/one", "/srv/two"}}};

const QVariantMap OneFeed{{"Feed-1/Source", "http://feeds.example/a"},
                          {"Feed-1/Active", true},
                          {"Feed-1/Destination", "/srv/feeds"},
                          {"Feed-1/Filter", "*.*"}};

// Joins the fields of each feed into one line such as "source|destination|password|filter|active",
// so that two snapshots of the list compare as plain strings. The feeds are read from the page's
// controller and not from the store, because an edit can sit there before it is stored.
QStringList feedsOf(const Settings &dialog)
{
    QStringList feeds;
    const RssController *rss = dialog.form().page_6->rss();
    for (int row = 0; row < rss->feedCount(); ++row) {
        const Feed &feed = rss->feedAt(row);
        feeds << QStringList{feed.source,
                             feed.destination,
                             feed.password,
                             feed.filter,
                             feed.active ? "active" : "off"}
                         .join('|');
    }
    return feeds;
}

// What a wheel turn would change: the scroll bars of the page only scroll.
QList<QWidget *> inputsOf(QWidget *page)
{
    QList<QWidget *> inputs;
    for (QWidget *widget : page->findChildren<QWidget *>()) {
        const bool slider
                = qobject_cast<QAbstractSlider *>(widget) && !qobject_cast<QScrollBar *>(widget);
        // isVisibleTo() leaves out inputs hidden within the page, which no pointer could reach.
        if ((slider || qobject_cast<QComboBox *>(widget)
             || qobject_cast<QAbstractSpinBox *>(widget))
            && widget->isVisibleTo(page))
            inputs << widget;
    }
    return inputs;
}

QVariant valueOf(const QWidget *input)
{
    if (auto *combo = qobject_cast<const QComboBox *>(input))
        return combo->currentText();
    if (auto *slider = qobject_cast<const QAbstractSlider *>(input))
        return slider->value();
    // What is neither a combo box nor a slider must be a spin box here, date and time edits
    // included; a widget of another kind would give a null pointer.
    return qobject_cast<const QAbstractSpinBox *>(input)->text();
}

// One notch over the widget's middle, handed in as the window system hands a turn on: to the
// widget under the pointer, spontaneous, so that it travels up to the scroll area.
void turnWheel(QWidget *over, int angle)
{
    // The window system layer takes positions in window coordinates, so the middle of the widget
    // is mapped to its window first.
    QWidget *window = over->window();
    const QPoint local = over->mapTo(window, over->rect().center());
    QWindowSystemInterface::handleWheelEvent(
            window->windowHandle(), local, window->mapToGlobal(local), QPoint(), QPoint(0, angle));
    // The turn is queued above; flushing delivers it before the function returns, so callers can
    // read the result at once.
    QWindowSystemInterface::flushWindowSystemEvents();
}

// The dialog small enough that every page scrolls, on the page of that row.
struct ShownDialog
{
    explicit ShownDialog(int page)
    {
        // Sized before it is shown, and low enough that the pages have something to scroll.
        dialog.resize(700, 300);
        dialog.show();
        dialog.form().listWidget->setCurrentRow(page);
    }
    QScrollBar *bar() const { return dialog.form().pageScroll->verticalScrollBar(); }

    Settings dialog{nullptr, false};
};

} // namespace

// The settings pages scroll under the wheel: an input takes a turn only once it has the keyboard
// focus, and a page chosen in the list shows from its top.
class TestSettingsScroll : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void wheelScrollsPastEveryInput_data();
    void wheelScrollsPastEveryInput();
    void focusedInputTakesTheWheel_data();
    void focusedInputTakesTheWheel();
    void chosenPageShowsFromItsTop();

private:
    RecordingDesktopServices m_desktop;
    RecordingCommandRunner m_runner;
};

void TestSettingsScroll::initTestCase()
{
    Tools::instance()->installTranslators();
}

void TestSettingsScroll::cleanup()
{
    // Selects English and drops the values a row has stored, so that they do not shape the dialog
    // of the next row.
    Tools::instance()->loadTranslations(QLocale::English, QString());
    store()->clear();
}

void TestSettingsScroll::wheelScrollsPastEveryInput_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<bool>("addedLater");
    QTest::newRow("General") << 0 << QVariantMap() << false;
    QTest::newRow("Connection") << 1 << QVariantMap() << false;
    QTest::newRow("Notifications") << 2 << QVariantMap() << false;
    QTest::newRow("Notifications, a box added later") << 2 << QVariantMap() << true;
    QTest::newRow("Appearance") << 3 << QVariantMap() << false;
    // With no feed the new-entry row is selected, where any edit creates a feed.
    QTest::newRow("Feeds, no feed") << 4 << TwoFolders << false;
    // Merged into one map: the folder history and the four keys of the feed.
    QVariantMap oneFeed = TwoFolders;
    oneFeed.insert(OneFeed);
    QTest::newRow("Feeds, one feed") << 4 << oneFeed << false;
    QTest::newRow("Shutdown") << 5 << QVariantMap() << false;
}

void TestSettingsScroll::wheelScrollsPastEveryInput()
{
    QFETCH(int, page);
    QFETCH(QVariantMap, stored);
    QFETCH(bool, addedLater);
    // Both maps go in before the dialog is built, so that it can open with them. The row's own
    // values come second and would replace a general one under the same key.
    storeAll(EverythingEnabled);
    storeAll(stored);
    ShownDialog shown(page);
    Settings &dialog = shown.dialog;
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QWidget *current = dialog.form().stackedWidget->currentWidget();
    if (addedLater) {
        // Added once the dialog is already up, to cover an input that was not there when the pages
        // were set up. It is shown explicitly because inputsOf() skips hidden widgets.
        auto *box = new QSpinBox(current);
        current->layout()->addWidget(box);
        box->show();
    }
    // Both snapshots are taken with the dialog open, so whatever opening it writes does not count
    // as a change made by the wheel.
    const QVariantMap before = SettingsPageFixture::storedValues();
    const QStringList feeds = feedsOf(dialog);
    const QList<QWidget *> inputs = inputsOf(current);
    // The loop below would pass on an empty list. With the added box in the count, at least two
    // inputs are needed, so that one of the page's own is among them.
    QVERIFY(inputs.size() > (addedLater ? 1 : 0));
    QVERIFY2(shown.bar()->maximum() > 0, "the page scrolls");

    for (QWidget *input : inputs) {
        const QByteArray name
                = input->metaObject()->className() + (' ' + input->objectName().toUtf8());
        QVERIFY2(input->isEnabled(), name.constData());
        // WheelFocus contains all the bits of StrongFocus plus one of its own, so the masked value
        // has to be compared with the whole of WheelFocus. A plain non-zero test would also reject
        // inputs that take focus by click or Tab.
        QVERIFY2((input->focusPolicy() & Qt::WheelFocus) != Qt::WheelFocus, name.constData());
        dialog.form().pageScroll->ensureWidgetVisible(input);
        const QVariant value = valueOf(input);
        const int scrolled = shown.bar()->value();
        // Turns towards where there is room: down by one notch, or up once the bar is at its end.
        // Otherwise the last inputs of a page could not move it, and the next check would fail
        // without cause.
        turnWheel(input, scrolled < shown.bar()->maximum() ? -120 : 120);
        QVERIFY2(shown.bar()->value() != scrolled, name.constData());
        QVERIFY2(!input->hasFocus(), name.constData());
        QCOMPARE(valueOf(input), value);
    }
    // Checked once after all turns, to catch a write that left the shown values as they were.
    QCOMPARE(SettingsPageFixture::storedValues(), before);
    QCOMPARE(feedsOf(dialog), feeds);
}

void TestSettingsScroll::focusedInputTakesTheWheel_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("click");
    QTest::addColumn<QString>("key");
    // Up from the lowest value, down from the first entry.
    QTest::addColumn<int>("angle");
    QTest::newRow("download limit, clicked")
            << 1 << "dlSpeedLimit" << true << "Connection/DownloadSpeedLimit" << 120;
    QTest::newRow("file-server port, tabbed")
            << 1 << "fsport" << false << "Connection/FSPort" << -120;
    QTest::newRow("check time, clicked") << 4 << "checkTime" << true << "Feed/CheckTime" << 120;
    QTest::newRow("chart height, tabbed")
            << 3 << "performanceChartHeight" << false << "Appearance/SpeedChartHeight" << 120;
    // An editable box, whose edit holds the focus; the page keeps its feeds until it closes.
    QTest::newRow("feed folder, clicked") << 4 << "rssDestination" << true << QString() << -120;
}

// A click in its text or a Tab onto it gives the input the focus; then the turn is its own.
void TestSettingsScroll::focusedInputTakesTheWheel()
{
    QFETCH(int, page);
    QFETCH(QString, name);
    QFETCH(bool, click);
    QFETCH(QString, key);
    QFETCH(int, angle);
    storeAll(EverythingEnabled);
    storeAll(TwoFolders);
    ShownDialog shown(page);
    QVERIFY(QTest::qWaitForWindowExposed(&shown.dialog));
    auto *input = shown.dialog.form().stackedWidget->findChild<QWidget *>(name);
    QVERIFY(input);
    shown.dialog.form().pageScroll->ensureWidgetVisible(input);
    if (click) {
        // Eight pixels from the left edge at half height is in the text, away from the arrows at
        // the other end.
        QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, QPoint(8, input->height() / 2));
    } else {
        // Walks back to the nearest visible widget that takes Tab focus, so that one Tab from
        // there should land on the input. Hidden widgets and those without Tab focus are passed
        // over, as Tab skips them too.
        QWidget *before = input->previousInFocusChain();
        while (!(before->focusPolicy() & Qt::TabFocus) || !before->isVisible())
            before = before->previousInFocusChain();
        before->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
    }
    QVERIFY(input->hasFocus());
    const QVariant value = valueOf(input);
    // Read after the focus has moved, so that the comparison below covers the wheel turn alone.
    const QVariant storedValue = store()->value(key);
    const int scrolled = shown.bar()->value();

    turnWheel(input, angle);
    QVERIFY(valueOf(input) != value);
    // A row without a key checks just the shown value.
    QVERIFY(key.isEmpty() || store()->value(key) != storedValue);
    // The input has used up the turn, so nothing of it may reach the scroll area.
    QCOMPARE(shown.bar()->value(), scrolled);
}

void TestSettingsScroll::chosenPageShowsFromItsTop()
{
    ShownDialog shown(0);
    QVERIFY(QTest::qWaitForWindowExposed(&shown.dialog));
    // Starts from the bottom and makes sure that is not 0; on a page too short to scroll, the
    // final check would prove nothing.
    shown.bar()->setValue(shown.bar()->maximum());
    QVERIFY(shown.bar()->value() > 0);
    QListWidget *list = shown.dialog.form().listWidget;
    // Item rectangles are in viewport coordinates, so the click goes to the viewport and not to
    // the list itself.
    QTest::mouseClick(list->viewport(),
                      Qt::LeftButton,
                      Qt::NoModifier,
                      list->visualItemRect(list->item(1)).center());
    QCOMPARE(shown.dialog.form().stackedWidget->currentWidget(), shown.dialog.form().page_3);
    QCOMPARE(shown.bar()->value(), 0);
}

QTEST_MAIN(TestSettingsScroll)
#include "tst_settingsscroll.moc"
