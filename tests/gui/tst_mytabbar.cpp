/*
 * Checks how a MyTabBar maps tabs to pages, and how it paints them. Each test sets the rights in
 * sessionRecord, then builds a bar and gives it tabs. A tab's index depends on those rights, its
 * page number does not: pages 0 and 1 are downloads and uploads on the active bar, 2 and 3 the
 * same on the finished one. Some tests compare index, page and currentChanged signals, others grab
 * the bar and read pixels.
 */
#include <QtTest>

#include <QIconEngine>
#include <QPainter>
#include <QStyle>

#include "core/sessioninfo.h"
#include "core/tools.h"
#include "imagechecks.h"
#include "recordingdesktopservices.h"
#include "sharedstate.h"
#include "widgets/mytabbar.h"

namespace {

const int Down = RightsFlag::CanDownload;
const int Up = RightsFlag::CanUpload;

// Adds the tabs in rights order, as the main window does.
void addTabs(MyTabBar *bar, bool active)
{
    if (sessionRecord.rights & Down)
        bar->addTab(QIcon(active ? ":/Kavro/tab_download" : ":/Kavro/tab_done"),
                    QStringLiteral("Downloads"));
    // Without the download right this tab comes first, so the upload only rows expect index 0 for
    // pages 1 and 3.
    if (sessionRecord.rights & Up)
        bar->addTab(QIcon(active ? ":/Kavro/tab_upload" : ":/Kavro/tab_done"),
                    QStringLiteral("Uploads"));
}

// An icon that names no size, as an SVG icon does; its pixmaps are plain red.
class SizelessEngine : public QIconEngine
{
public:
    // Only paint is supplied: the inherited availableSizes stays empty, and the inherited pixmap
    // calls paint for whatever size is asked.
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        painter->fillRect(rect, Qt::red);
    }
    QIconEngine *clone() const override { return new SizelessEngine; }
};

const QColor separatorColor(130, 135, 144);

} // namespace

class TestMyTabBar : public QObject
{
    Q_OBJECT

private slots:
    // Tab geometry and painting depend on the widget style, so it is fixed once before any bar
    // exists.
    void initTestCase() { QApplication::setStyle(QStringLiteral("fusion")); }
    void cleanup();
    void setCurrentPage_data();
    void setCurrentPage();
    void clickWithoutCurrentTab();
    void painting_data();
    void painting();
    void sizelessIconIsDrawn();

private:
    RecordingDesktopServices m_desktop;
};

// Qt Test runs this after every data row, so the Appearance values stored by painting do not carry
// over to the next bar.
void TestMyTabBar::cleanup()
{
    resetSharedState();
    Tools::instance()->settings()->clear();
}

void TestMyTabBar::setCurrentPage_data()
{
    QTest::addColumn<int>("rights");
    QTest::addColumn<bool>("active");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("currentPage");
    QTest::addColumn<QList<int>>("emitted");

    using L = QList<int>;
    QTest::newRow("both, current tab again") << (Down | Up) << true << 0 << 0 << 0 << L{0};
    // Moving from tab 0 to tab 1 signals twice; asking for the tab that is already current, as in
    // the row above, still signals once.
    QTest::newRow("both, upload page") << (Down | Up) << true << 1 << 1 << 1 << L{1, 1};
    QTest::newRow("both, finished uploads") << (Down | Up) << false << 3 << 1 << 3 << L{1, 1};
    QTest::newRow("both, finished downloads") << (Down | Up) << false << 2 << 0 << 2 << L{0};
    // A page of the other bar leaves index 0 in place and signals nothing, yet currentPage becomes
    // -1. The index alone does not tell whether a tab counts as current.
    QTest::newRow("both, page of the other bar") << (Down | Up) << false << 1 << 0 << -1 << L{};
    QTest::newRow("both, no page") << (Down | Up) << true << -1 << 0 << -1 << L{};
    // Here the page is of this bar's kind but its tab is missing for lack of the right, so the
    // request is ignored and page 0 stays current.
    QTest::newRow("download only, upload page") << Down << true << 1 << 0 << 0 << L{};
    QTest::newRow("download only, finished") << Down << false << 2 << 0 << 2 << L{0};
    QTest::newRow("upload only, upload page") << Up << true << 1 << 0 << 1 << L{0};
    QTest::newRow("upload only, download page") << Up << true << 0 << 0 << 1 << L{};
    QTest::newRow("upload only, finished uploads") << Up << false << 3 << 0 << 3 << L{0};
    QTest::newRow("neither, download page") << 0 << true << 0 << -1 << -1 << L{};
    QTest::newRow("neither, upload page") << 0 << false << 3 << -1 << -1 << L{};
}

void TestMyTabBar::setCurrentPage()
{
    QFETCH(int, rights);
    QFETCH(bool, active);
    QFETCH(int, page);
    QFETCH(int, index);
    QFETCH(int, currentPage);
    QFETCH(QList<int>, emitted);

    sessionRecord.rights = rights;
    MyTabBar bar(nullptr, active);
    addTabs(&bar, active);
    // Attached after the tabs are in, because adding the first tab to a QTabBar makes it current
    // and signals too.
    QSignalSpy changed(&bar, &QTabBar::currentChanged);
    bar.setCurrentPage(page);
    QList<int> indices;
    for (const QList<QVariant> &arguments : changed)
        indices << arguments.first().toInt();
    QCOMPARE(indices, emitted);
    QCOMPARE(bar.currentIndex(), index);
    QCOMPARE(bar.currentPage(), currentPage);
}

void TestMyTabBar::clickWithoutCurrentTab()
{
    sessionRecord.rights = Down | Up;
    MyTabBar bar(nullptr, false);
    addTabs(&bar, false);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    bar.setCurrentPage(0);
    QCOMPARE(bar.currentPage(), -1);
    QSignalSpy changed(&bar, &QTabBar::currentChanged);
    // The index is already 0, so a plain QTabBar would see no change; the click must still signal
    // once and make page 2 current.
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, bar.tabRect(0).center());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toInt(), 0);
    QCOMPARE(bar.currentPage(), 2);
    // Now the tab really is current, so the same click adds no signal.
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, bar.tabRect(0).center());
    QCOMPARE(changed.count(), 1);
}

void TestMyTabBar::painting_data()
{
    QTest::addColumn<bool>("systemTabs");
    QTest::addColumn<bool>("noCurrentTab");

    QTest::newRow("own tabs") << false << false;
    QTest::newRow("own tabs, none current") << false << true;
    QTest::newRow("system tabs") << true << false;
}

void TestMyTabBar::painting()
{
    QFETCH(bool, systemTabs);
    QFETCH(bool, noCurrentTab);

    Tools::instance()->settings()->setValue(QStringLiteral("Appearance/SystemTabs"), systemTabs);
    Tools::instance()->settings()->setValue(QStringLiteral("Appearance/TransparentMainWindow"),
                                            false);
    sessionRecord.rights = Down | Up;
    MyTabBar bar(nullptr, true);
    addTabs(&bar, true);
    if (noCurrentTab)
        bar.setCurrentPage(2);
    // Room below the tabs for the separator line, which lies one pixel under each tab.
    bar.resize(300, bar.sizeHint().height() + 4);
    const QImage image = bar.grab().toImage();
    // QRect::bottom() is the last row inside the tab, so one more is the first row below it.
    const int lineY = bar.tabRect(0).bottom() + 1;
    const QColor underFirst = image.pixelColor(bar.tabRect(0).center().x(), lineY);
    const QColor underSecond = image.pixelColor(bar.tabRect(1).center().x(), lineY);
    if (systemTabs) {
        QVERIFY(!containsColor(image, separatorColor));
        return;
    }
    // The line is interrupted under the current tab, so it shows under the first one only when
    // none is current.
    QCOMPARE(underFirst == separatorColor, noCurrentTab);
    QCOMPARE(underSecond, separatorColor);
    // The selected tab is lit towards white; the others are darker than the window.
    const QColor window = bar.palette().window().color();
    const QColor selected
            = image.pixelColor(bar.tabRect(0).center().x(), bar.tabRect(0).bottom() - 1);
    const QColor other = image.pixelColor(bar.tabRect(1).center().x(), bar.tabRect(1).bottom() - 1);
    QVERIFY(other.lightness() < window.lightness());
    QCOMPARE(selected.lightness() > window.lightness(), !noCurrentTab);
}

void TestMyTabBar::sizelessIconIsDrawn()
{
    sessionRecord.rights = Down;
    MyTabBar bar(nullptr, true);
    const QIcon icon(new SizelessEngine);
    QVERIFY(icon.availableSizes().isEmpty());
    bar.addTab(icon, QStringLiteral("Downloads"));
    bar.resize(200, bar.sizeHint().height() + 4);
    const QRect tab = bar.tabRect(0);
    const QImage image = bar.grab().toImage();
    // The icon is 16 pixels square. With a tab at 0, 0 and 24 high, x is 6 and top is 2 + 7 / 2 =
    // 5, so red covers columns 6 to 21 and rows 5 to 20.
    const int x = tab.x() - 1 + 7;
    const int top = tab.y() + 2 + (tab.height() + 1 - 2 - 16) / 2;
    QCOMPARE(image.pixelColor(x, top), QColor(Qt::red));
    QCOMPARE(image.pixelColor(x + 15, top + 15), QColor(Qt::red));
    QVERIFY(image.pixelColor(x + 16, top + 8) != QColor(Qt::red));
}

QTEST_MAIN(TestMyTabBar)
#include "tst_mytabbar.moc"
