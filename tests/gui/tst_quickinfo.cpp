/*
 * Tests a pop-up that sums up the rows of a download and an upload list, and the tray icon that
 * goes with the program. Tasks are added to shared lists, the pop-up is built over them, and its
 * size, position, pixels and closing are checked. Changes in the lists' models reach it through
 * connections made in popUp(), while some tests call updateTasks() themselves. The lists are
 * registered once for all tests, so each test must drop its pop-up first and then its tasks. In
 * the heights checked, a row takes 30 px and the frame 2 px: 32, 62 and 92 for one, two and three
 * rows.
 */
#include <QtTest>

#include <QScreen>
#include <memory>

#include "core/appflags.h"
#include "core/task.h"
#include "core/tasks.h"
#include "core/tools.h"
#include "paintcounter.h"
#include "recordingdesktopservices.h"
#include "sharedstate.h"
#include "simulatedtime.h"
#include "taskfixtures.h"
#include "widgets/mylistwidget.h"
#include "widgets/quickinfo.h"
#include "widgets/trayicon.h"

using namespace TaskFixtures;

namespace {

// The exact colours the pop-up paints behind the finished part of a row; the tests compare them
// without tolerance.
const QColor doneFill(200, 233, 190);
const QColor runningFill(191, 217, 230);

void setSetting(const QString &key, const QVariant &value)
{
    Tools::instance()->settings()->setValue(key, value);
}

} // namespace

class TestQuickInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void closesAfterStatusTime_data();
    void closesAfterStatusTime();
    void layout();
    void painting();
    void includeQueue_data();
    void includeQueue();
    void clickAndDrag_data();
    void clickAndDrag();
    void taskDeleted_data();
    void taskDeleted();
    void zoom_data();
    void zoom();
    void trayIcon();
    void trayIconSizes_data();
    void trayIconSizes();

private:
    QuickInfo *popUp();
    QuickInfo *shownPopUp();
    QImage shot(const QString &name) const;
    QPoint corner() const;

    std::unique_ptr<QWidget> m_owner;
    // A QPointer because the pop-up may delete itself after closing. It then turns null, which the
    // tests wait for and which makes the delete in cleanup() harmless.
    QPointer<QuickInfo> m_popUp;
    RecordingDesktopServices m_desktop;
};

void TestQuickInfo::initTestCase()
{
    // Runs once, before the first init(). The lists then stay for the whole run, and only their
    // tasks are cleared between tests.
    registerLists();
}

void TestQuickInfo::init()
{
    resetSharedState();
    Tools::instance()->settings()->clear();
    // Only the close test lets the pop-up close itself.
    setSetting("Notify/CloseTimer", false);
    m_owner = std::make_unique<QWidget>();
}

void TestQuickInfo::cleanup()
{
    // The pop-up goes first: its connections end with it, so clearing the tasks afterwards cannot
    // make it rebuild from rows that are disappearing.
    delete m_popUp;
    m_owner.reset();
    clearTasks();
}

// As the owner does it: rows that come and go rebuild the pop-up.
QuickInfo *TestQuickInfo::popUp()
{
    m_popUp = new QuickInfo(
            m_owner.get(), lists().at(Tasks::DownloadList), lists().at(Tasks::UploadList));
    for (const int index : {Tasks::DownloadList, Tasks::UploadList}) {
        const QAbstractItemModel *model = lists().at(index)->model();
        connect(model, &QAbstractItemModel::layoutChanged, m_popUp, &QuickInfo::updateTasks);
        connect(model, &QAbstractItemModel::rowsInserted, m_popUp, &QuickInfo::updateTasks);
        connect(model, &QAbstractItemModel::rowsRemoved, m_popUp, &QuickInfo::updateTasks);
    }
    return m_popUp;
}

// Returns null when the window does not appear. QVERIFY cannot be used here because it returns
// without a value, so each caller checks the pointer.
QuickInfo *TestQuickInfo::shownPopUp()
{
    QuickInfo *info = popUp();
    info->show();
    if (!QTest::qWaitForWindowExposed(info))
        return nullptr;
    return info;
}

QImage TestQuickInfo::shot(const QString &name) const
{
    const QImage image = m_popUp->grab().toImage().convertToFormat(QImage::Format_RGB32);
    image.save(QCoreApplication::applicationDirPath() + QStringLiteral("/quickinfo-") + name
               + QStringLiteral(".png"));
    return image;
}

// Where the pop-up belongs: 2 px off the right and bottom edges of the free screen area.
// QRect::bottomRight() lies one pixel inside, hence the added 1. On a free area of 1920 x 1080 at
// 0, 0, a pop-up of 200 x 32 goes to 1718, 1046.
QPoint TestQuickInfo::corner() const
{
    const QRect area = m_popUp->screen()->availableGeometry();
    return area.bottomRight() + QPoint(1, 1) - QPoint(2, 2)
            - QPoint(m_popUp->width(), m_popUp->height());
}

void TestQuickInfo::closesAfterStatusTime_data()
{
    QTest::addColumn<QVariant>("closeTimer");
    QTest::addColumn<QVariant>("statusTime");
    QTest::addColumn<int>("closesAt");

    QTest::newRow("3 s") << QVariant(true) << QVariant(3) << 3000;
    // Invalid values are not written, so this row checks what holds when neither setting exists:
    // closing after 10 s.
    QTest::newRow("defaults") << QVariant() << QVariant() << 10000;
    // -1 stands for a pop-up that must not close by itself.
    QTest::newRow("timer off") << QVariant(false) << QVariant(3) << -1;
}

void TestQuickInfo::closesAfterStatusTime()
{
    QFETCH(QVariant, closeTimer);
    QFETCH(QVariant, statusTime);
    QFETCH(int, closesAt);
    // init() has switched the close timer off; without clearing that again, the row for the
    // defaults would test the wrong setting.
    Tools::instance()->settings()->clear();
    if (closeTimer.isValid())
        setSetting("Notify/CloseTimer", closeTimer);
    if (statusTime.isValid())
        setSetting("Notify/StatusTime", statusTime);

    SimulatedTime time;
    QuickInfo *info = shownPopUp();
    QVERIFY(info);
    QSignalSpy closed(info, &QuickInfo::closed);
    // Stops 1 ms short of the expected moment, so for 3 s it advances 2999 ms and then 1 ms. That
    // catches closing too early as well as too late. With the timer off, a whole hour must pass
    // without closing.
    time.advance(closesAt < 0 ? 3600 * 1000 : closesAt - 1);
    QCOMPARE(closed.count(), 0);
    if (closesAt < 0)
        return;
    time.advance(1);
    QCOMPARE(closed.count(), 1);
    // The pop-up is deleted some time after it reports closing, so events have to run until the
    // pointer turns null.
    QTRY_VERIFY_WITH_TIMEOUT(m_popUp.isNull(), 5000);
}

void TestQuickInfo::layout()
{
    QuickInfo *info = popUp();
    const QFontMetrics metrics = info->fontMetrics();
    // Without rows there is only the text, with 30 px added to its width and a fixed height of 30
    // px.
    QCOMPARE(info->size(),
             QSize(metrics.horizontalAdvance(QStringLiteral("No active transfers")) + 30, 30));
    QCOMPARE(info->pos(), corner());

    // A row arrives queued; the pop-up learns of the new status at the next change of rows.
    addTask(QStringLiteral("same.bin"), 4096, false, Task::Running);
    info->updateTasks();
    const QSize one = info->size();
    QCOMPARE(one.height(), 32);
    QCOMPARE(info->pos(), corner());

    // Two equal rows: the width grows by the totals column alone.
    addTask(QStringLiteral("same.bin"), 4096, true, Task::Running);
    info->updateTasks();
    // The totals column is as wide as its speed text plus 51 px. Nothing is being transferred, so
    // the speed is that of zero bytes.
    const int totals = metrics.horizontalAdvance(Tools::formatSize(0) + QStringLiteral("/s")) + 51;
    QCOMPARE(info->size(), QSize(one.width() + totals, 62));
    // The pop-up has grown, so it must have moved up and left to stay in the corner.
    QCOMPARE(info->pos(), corner());
}

void TestQuickInfo::painting()
{
    // Downloads come before uploads, so the rows are done.iso at y 0, empty.txt at y 30 and
    // new.txt at y 60. The pixels checked at y 15, 45 and 75 are in the middle of each.
    Task *done = addTask(QStringLiteral("done.iso"), 4096, false, Task::Done);
    done->setTransferred(4096);
    // More bytes than the file holds: the fill must stop at the row's end.
    Task *over = addTask(QStringLiteral("empty.txt"), 0, true, Task::Running);
    over->setTransferred(5);
    addTask(QStringLiteral("new.txt"), 4096, true, Task::Running);
    QuickInfo *info = shownPopUp();
    QVERIFY(info);
    const QImage image = shot(QStringLiteral("rows"));

    const int totals = info->fontMetrics().horizontalAdvance(Tools::formatSize(0) + "/s") + 51;
    // The rows end where the totals column begins; the fill may reach this x but not cross it.
    const int rowEnd = info->width() - totals;
    QCOMPARE(image.pixelColor(5, 15), doneFill);
    QCOMPARE(image.pixelColor(5, 45), runningFill);
    QCOMPARE(image.pixelColor(rowEnd - 1, 45), runningFill);
    QCOMPARE(image.pixelColor(rowEnd + 4, 45), info->palette().color(QPalette::Base));
    // Nothing of new.txt has been transferred, so its row shows no fill even at the left edge.
    QCOMPARE(image.pixelColor(5, 75), info->palette().color(QPalette::Window));
    // Each row's file-type icon, 16 px square at x 14, 7 px below the row's top.
    for (int top : {0, 30, 60}) {
        // The pixel just left of the icon gives the row's own background, which differs from row
        // to row.
        const QColor fill = image.pixelColor(13, top + 15);
        int drawn = 0;
        for (int y = top + 7; y < top + 23; ++y) {
            for (int x = 14; x < 30; ++x)
                drawn += image.pixelColor(x, y) != fill ? 1 : 0;
        }
        // More than 16 of the icon's 256 pixels must differ from the background, so a few stray
        // pixels do not pass for an icon.
        QVERIFY2(drawn > 16, qPrintable(QStringLiteral("row at %1: %2").arg(top).arg(drawn)));
    }
}

void TestQuickInfo::includeQueue_data()
{
    QTest::addColumn<bool>("include");
    QTest::addColumn<int>("height");

    QTest::newRow("off") << false << 32;
    // Both queued tasks join the running one: 3 * 30 + 2 = 92.
    QTest::newRow("on") << true << 92;
}

void TestQuickInfo::includeQueue()
{
    QFETCH(bool, include);
    QFETCH(int, height);
    setSetting("Notify/IncludeQueue", include);
    addTask(QStringLiteral("queued.bin"), 4096, false, Task::Queued);
    addTask(QStringLiteral("running.bin"), 4096, false, Task::Running);
    addTask(QStringLiteral("queued-up.bin"), 4096, true, Task::Queued);
    QuickInfo *info = shownPopUp();
    QVERIFY(info);
    QCOMPARE(info->height(), height);

    const QImage image = shot(QTest::currentDataTag());
    const QColor window = info->palette().color(QPalette::Window);
    const QColor base = info->palette().color(QPalette::Base);
    // A queued row is laid over the base at 60 %.
    const auto channel = [](int over, int under) { return qRound(over * 0.6 + under * 0.4); };
    // The first row is queued.bin when queued tasks are included, and otherwise running.bin, which
    // is laid on the plain window colour.
    const QColor expected = include ? QColor(channel(window.red(), base.red()),
                                             channel(window.green(), base.green()),
                                             channel(window.blue(), base.blue()))
                                    : window;
    const QColor first = image.pixelColor(5, 15);
    // Allows a difference of 1, as blending may round differently from qRound().
    QVERIFY2(qAbs(first.red() - expected.red()) <= 1 && qAbs(first.blue() - expected.blue()) <= 1,
             qPrintable(first.name() + " " + expected.name()));
}

void TestQuickInfo::clickAndDrag_data()
{
    QTest::addColumn<bool>("draggable");
    QTest::addColumn<bool>("closeOnClick");
    QTest::addColumn<QPoint>("drag");
    QTest::addColumn<bool>("closes");

    QTest::newRow("click") << true << true << QPoint(0, 0) << true;
    QTest::newRow("5 px") << true << true << QPoint(-5, 0) << true;
    // The distance is the sum of both axes: 3 + 2 = 5 still counts as a click, while 3 + 3 = 6 is
    // a drag.
    QTest::newRow("3 + 2 px") << true << true << QPoint(3, -2) << true;
    QTest::newRow("6 px") << true << true << QPoint(-6, 0) << false;
    QTest::newRow("3 + 3 px") << true << true << QPoint(-3, 3) << false;
    // A pop-up that cannot be dragged stays where it is, so even 40 px of movement ends as a
    // click.
    QTest::newRow("not draggable") << false << true << QPoint(-40, 0) << true;
    QTest::newRow("no close on click") << true << false << QPoint(-40, -10) << false;
    QTest::newRow("neither") << false << false << QPoint(-40, 0) << false;
}

void TestQuickInfo::clickAndDrag()
{
    QFETCH(bool, draggable);
    QFETCH(bool, closeOnClick);
    QFETCH(QPoint, drag);
    QFETCH(bool, closes);
    setSetting("Notify/Draggable", draggable);
    setSetting("Notify/CloseOnClick", closeOnClick);
    QuickInfo *info = shownPopUp();
    QVERIFY(info);
    QSignalSpy closed(info, &QuickInfo::closed);
    const QPoint start = info->pos();

    const QPoint local(10, 10);
    const QPoint global = start + local;
    const auto send = [info](QEvent::Type type, QPoint local, QPoint global) {
        // On release Qt reports the buttons still held, which no longer include the one let go.
        const Qt::MouseButtons buttons
                = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(info->viewport(), &event);
    };
    send(QEvent::MouseButtonPress, local, global);
    send(QEvent::MouseMove, local + drag, global + drag);
    // Checked before the release, since the pop-up has to follow the mouse while the button is
    // down.
    const QPoint dragged = draggable ? start + drag : start;
    QCOMPARE(info->pos(), dragged);
    // The local position is that of the press again, because a dragged pop-up has moved along
    // under the mouse.
    send(QEvent::MouseButtonRelease, local, global + drag);

    QCOMPARE(closed.count(), closes ? 1 : 0);
    if (closes) {
        QTRY_VERIFY_WITH_TIMEOUT(m_popUp.isNull(), 5000);
        return;
    }
    // Only a drag that kept the pop-up open holds its place when the rows change.
    const bool keepsPlace = draggable && closeOnClick;
    info->updateTasks();
    // Otherwise the change of rows puts the pop-up back into its corner, which is where it
    // started.
    QCOMPARE(info->pos(), keepsPlace ? dragged : start);
}

void TestQuickInfo::taskDeleted_data()
{
    QTest::addColumn<bool>("withRows");
    QTest::addColumn<int>("height");

    QTest::newRow("with its rows") << true << 32;
    // While the program closes, tasks go before their rows.
    QTest::newRow("without its rows") << false << 62;
}

void TestQuickInfo::taskDeleted()
{
    QFETCH(bool, withRows);
    QFETCH(int, height);
    Task *gone = addTask(QStringLiteral("gone.bin"), 4096, false, Task::Running);
    gone->setTransferred(2048);
    addTask(QStringLiteral("stays.bin"), 4096, false, Task::Done)->setTransferred(4096);
    QuickInfo *info = shownPopUp();
    QVERIFY(info);
    QCOMPARE(info->height(), 62);

    PaintCounter counter;
    info->viewport()->installEventFilter(&counter);
    Tasks::instance()->removeTask(gone, true);
    // Stands for the program closing while the task is deleted, so that its row stays behind. It
    // is reset at once, as the flag is global and would change how later tests delete their tasks.
    closingApplication = !withRows;
    delete gone;
    closingApplication = false;
    QCOMPARE(info->height(), height);
    // The repaint timer's own paints: the first meets the deleted task, the next draws the rest.
    QTRY_VERIFY_WITH_TIMEOUT(counter.paints >= 2, 5000);
    QCOMPARE(shot(QTest::currentDataTag()).pixelColor(5, 15), doneFill);

    // A list that changes afterwards rebuilds the rows past the deleted task's row, if it stayed.
    addTask(QStringLiteral("later.bin"), 4096, true, Task::Running);
    // Sorting makes the model report a changed layout, which popUp() has connected to
    // updateTasks().
    lists().at(Tasks::UploadList)->sortItems(0, Qt::AscendingOrder);
    // Two rows in both cases: stays.bin and later.bin. A row kept for the deleted task would make
    // it 92.
    QCOMPARE(info->height(), 62);
    QCOMPARE(shot(QTest::currentDataTag()).pixelColor(5, 15), doneFill);

    // Deleted before the leftover row is taken out, so that removing the row does not trigger one
    // more rebuild.
    delete m_popUp;
    if (!withRows) {
        // The task is gone but its row is not, so the row is removed by hand here. It was added
        // first and only the upload list was sorted, so it is at the top. takeTopLevelItem() hands
        // over ownership, hence the delete.
        MyListWidget *downloads = lists().at(Tasks::DownloadList);
        delete downloads->takeTopLevelItem(
                downloads->indexOfTopLevelItem(downloads->topLevelItem(0)));
    }
}

void TestQuickInfo::zoom_data()
{
    QTest::addColumn<QList<int>>("deltas");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<double>("zoom");

    // One notch scales by the square root of a half, about 0.707, so two notches halve the size.
    const double step = std::sqrt(0.5);
    QTest::newRow("one notch away")
            << QList<int>{120} << Qt::KeyboardModifiers(Qt::ControlModifier) << step;
    QTest::newRow("one notch closer")
            << QList<int>{-120} << Qt::KeyboardModifiers(Qt::ControlModifier) << 1 / step;
    QTest::newRow("there and back")
            << QList<int>{-120, 120} << Qt::KeyboardModifiers(Qt::ControlModifier) << 1.0;
    // Three notches would give about 0.354, but the zoom stays at 0.5, which two notches reach.
    QTest::newRow("floor 0.5") << QList<int>{120, 120, 120}
                               << Qt::KeyboardModifiers(Qt::ControlModifier) << 0.5;
    // Four notches give 4.0 and a fifth would give about 5.66. A step past 5.5 is not taken at
    // all, so the zoom stays at 4.0 instead of going to 5.5.
    QTest::newRow("ceiling 5.5") << QList<int>{-120, -120, -120, -120, -120, -120}
                                 << Qt::KeyboardModifiers(Qt::ControlModifier) << 4.0;
    QTest::newRow("without ctrl") << QList<int>{120} << Qt::KeyboardModifiers() << 1.0;
}

void TestQuickInfo::zoom()
{
    QFETCH(QList<int>, deltas);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(double, zoom);
    addTask(QStringLiteral("done.iso"), 4096, false, Task::Done)->setTransferred(4096);
    QuickInfo *info = shownPopUp();
    QVERIFY(info);
    // Kept as QSizeF so that the expected size is rounded once, after scaling.
    const QSizeF base = info->size();
    for (const int delta : deltas) {
        QWheelEvent event(QPointF(5, 5),
                          QPointF(info->mapToGlobal(QPoint(5, 5))),
                          QPoint(),
                          QPoint(0, delta),
                          Qt::NoButton,
                          modifiers,
                          Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(info->viewport(), &event);
    }
    QCOMPARE(info->size(), (base * zoom).toSize());

    // A change of rows keeps the zoom and the rows in their place.
    info->updateTasks();
    QCOMPARE(info->size(), (base * zoom).toSize());
    const QImage image = shot(QTest::currentDataTag());
    // Both points lie left of the icon, in the middle and near the bottom of the 30 px row. At
    // zoom 0.5 they are 2, 8 and 2, 14, inside a row 15 px high, so the fill must scale with the
    // row.
    QCOMPARE(image.pixelColor(qRound(4 * zoom), qRound(15 * zoom)), doneFill);
    QCOMPARE(image.pixelColor(qRound(4 * zoom), qRound(28 * zoom)), doneFill);
}

void TestQuickInfo::trayIcon()
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("Kavro 2.0"));
    window.setWindowIcon(QIcon(QStringLiteral(":/Kavro/icon")));
    TrayIcon tray(&window);
    QCOMPARE(tray.parent(), &window);
    QCOMPARE(tray.toolTip(), QStringLiteral("Kavro 2.0"));
    QCOMPARE(tray.icon().pixmap(32, 32).toImage(), window.windowIcon().pixmap(32, 32).toImage());
    QVERIFY(!tray.hoverPending());
    QVERIFY(!tray.shownOnHover());
    tray.setHoverPending(true);
    tray.setShownOnHover(true);
    QVERIFY(tray.hoverPending());
    QVERIFY(tray.shownOnHover());
    // The two flags are independent: clearing one must leave the other set.
    tray.setShownOnHover(false);
    QVERIFY(tray.hoverPending());
    QVERIFY(!tray.shownOnHover());

    // Without a window there is nothing to take a title or picture from, and the icon must cope
    // with that.
    TrayIcon bare(nullptr);
    QVERIFY(bare.toolTip().isEmpty());
    QVERIFY(bare.icon().isNull());
}

void TestQuickInfo::trayIconSizes_data()
{
    QTest::addColumn<QString>("windowIcon");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("picture");
    // These sizes have pictures of their own, named after the size; at 32 px the plain picture is
    // expected.
    for (int size : {16, 22, 48}) {
        QTest::addRow("program's picture at %d px", size)
                << ":/Kavro/icon" << size << QStringLiteral(":/Kavro/icon_%1").arg(size);
    }
    QTest::newRow("program's picture at 32 px") << ":/Kavro/icon" << 32 << ":/Kavro/icon";
    // Any other picture is not swapped for one of the program's, even at a size that has its own.
    QTest::newRow("another picture as given") << ":/Kavro/warning" << 16 << ":/Kavro/warning";
}

// The tray's own sizes are drawn for them, whether the icon comes from the window or is set.
void TestQuickInfo::trayIconSizes()
{
    QFETCH(QString, windowIcon);
    QFETCH(int, size);
    QFETCH(QString, picture);
    const QImage expected = QIcon(picture).pixmap(size, size).toImage();
    QWidget window;
    window.setWindowIcon(QIcon(windowIcon));
    TrayIcon fromWindow(&window);
    QCOMPARE(fromWindow.icon().pixmap(size, size).toImage(), expected);
    // Takes the other way in, setIcon() with no window, which must end in the same picture.
    TrayIcon set(nullptr);
    set.setIcon(QIcon(windowIcon));
    QCOMPARE(set.icon().pixmap(size, size).toImage(), expected);
}

QTEST_MAIN(TestQuickInfo)
#include "tst_quickinfo.moc"
