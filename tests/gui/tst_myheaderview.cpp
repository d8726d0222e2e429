/*
 * Tests the list's header view (check box, column menu, sorting by click) and the painting of the
 * header button. init() gives each test a shown list with three columns and three rows, and the
 * header tests send real mouse, key and context menu events to the header's viewport, then read
 * signals and list state. The button tests need no list: they grab a button into an image and
 * compare single pixels, or compare the tab outlines directly.
 */
#include "core/tools.h"
#include "recordingdesktopservices.h"
#include "widgets/myheaderbutton.h"
#include "widgets/myheaderview.h"
#include "widgets/mylistwidget.h"
#include "widgets/mylistwidgetitem.h"

#include <QIconEngine>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

// An icon that can paint at any size but names none, as a scalable icon does.
class SizelessIconEngine : public QIconEngine
{
public:
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        painter->fillRect(rect, Qt::red);
    }
    // The engine has no state, so a new one is as good as a copy when QIcon needs its own.
    QIconEngine *clone() const override { return new SizelessIconEngine; }
};

} // namespace

class TestMyHeaderView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void checkBoxCycles_data();
    void checkBoxCycles();
    void rightPressIsIgnored();
    void columnMenu_data();
    void columnMenu();
    void sortOnClick();
    void tabRadiusIsClamped_data();
    void tabRadiusIsClamped();
    void panelStrip_data();
    void panelStrip();
    void iconWithoutSizes();

private:
    // Valid only between init() and cleanup(), as the header belongs to the list.
    MyHeaderView *header() const { return m_list->headerView(); }
    QPoint sectionPoint(int section) const;

    std::unique_ptr<MyListWidget> m_list;
    RecordingDesktopServices m_desktop;
};

void TestMyHeaderView::init()
{
    m_list = std::make_unique<MyListWidget>();
    m_list->setHeaderLabels(
            {QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Rank")});
    // Rank runs against Name: rows 0, 1, 2 get ranks 2, 1, 0, so sorting by either column gives
    // opposite orders. Size stays empty.
    for (int row = 0; row < 3; ++row) {
        auto *item = new MyListWidgetItem(m_list.get());
        item->setText(0, QString::number(row));
        item->setText(2, QString::number(2 - row));
    }
    m_list->resize(400, 200);
    m_list->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_list.get()));
}

void TestMyHeaderView::cleanup()
{
    m_list.reset();
}

// Gives a point 10 pixels into the section and halfway down, in viewport coordinates: a section
// starting at 100 in a header 20 high gives (110, 10). In section 0 of a checkable header this
// point must hit the check box.
QPoint TestMyHeaderView::sectionPoint(int section) const
{
    return QPoint(header()->sectionViewportPosition(section) + 10, header()->height() / 2);
}

void TestMyHeaderView::checkBoxCycles_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QList<int>>("emitted");
    QTest::newRow("unchecked") << 0 << QList<int>{1, 0, 1};
    // State 2 means partly checked here, while Qt::CheckState uses 1 for that. A click on it
    // clears the box first, hence 0, 1, 0.
    QTest::newRow("partly checked") << 2 << QList<int>{0, 1, 0};
}

void TestMyHeaderView::checkBoxCycles()
{
    QFETCH(int, start);
    QFETCH(QList<int>, emitted);
    header()->setCheckable(true);
    QSignalSpy spy(header(), &MyHeaderView::checkBoxStateChanged);
    // Set after the spy is attached, to prove that a state set from code emits nothing and only
    // clicks do.
    header()->setCheckState(start);
    QCOMPARE(spy.count(), 0);
    const int sortColumn = m_list->sortColumn();
    for (int i = 0; i < emitted.size(); ++i)
        QTest::mouseClick(header()->viewport(), Qt::LeftButton, Qt::NoModifier, sectionPoint(0));
    QCOMPARE(spy.count(), emitted.size());
    for (int i = 0; i < emitted.size(); ++i)
        QCOMPARE(spy.at(i).at(0).toInt(), emitted.at(i));
    // A press on the check box never sorts.
    QCOMPARE(m_list->sortColumn(), sortColumn);
}

void TestMyHeaderView::rightPressIsIgnored()
{
    // Sorting starts on column 1 so that a right press wrongly handled on section 2 would show as
    // a changed sort column; the press on section 0 would show as a changed check state.
    m_list->sortItems(1, Qt::AscendingOrder);
    header()->setCheckable(true);
    QSignalSpy spy(header(), &MyHeaderView::checkBoxStateChanged);
    QTest::mouseClick(header()->viewport(), Qt::RightButton, Qt::NoModifier, sectionPoint(2));
    QTest::mouseClick(header()->viewport(), Qt::RightButton, Qt::NoModifier, sectionPoint(0));
    QCOMPARE(m_list->sortColumn(), 1);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(header()->checkState(), 0);
}

void TestMyHeaderView::columnMenu_data()
{
    QTest::addColumn<bool>("hiddenBefore");
    QTest::addColumn<QStringList>("signalOrder");
    QTest::newRow("hide") << false << QStringList{"aboutToBeHidden", "hidden"};
    QTest::newRow("show") << true << QStringList{"aboutToBeShown", "shown"};
}

// Opens the header's context menu, picks the second entry and checks that column 1 flips its
// visibility with the two signals in the right order. The menu opens over section 0, so the
// toggled column must come from the chosen entry and not from the pointer's place.
void TestMyHeaderView::columnMenu()
{
    QFETCH(bool, hiddenBefore);
    QFETCH(QStringList, signalOrder);
    header()->setSectionHidden(1, hiddenBefore);
    QStringList order;
    // Builds one slot per signal. A signal with another section or orientation is not recorded, so
    // it leaves the order list short and fails the final comparison.
    auto record = [&order](const char *name, int expected) {
        return [&order, name, expected](int index, Qt::Orientation orientation) {
            if (index == expected && orientation == Qt::Horizontal)
                order << QString::fromLatin1(name);
        };
    };
    connect(header(), &MyHeaderView::sectionAboutToBeHidden, this, record("aboutToBeHidden", 1));
    connect(header(), &MyHeaderView::sectionHidden, this, record("hidden", 1));
    connect(header(), &MyHeaderView::sectionAboutToBeShown, this, record("aboutToBeShown", 1));
    connect(header(), &MyHeaderView::sectionShown, this, record("shown", 1));
    QStringList texts;
    QList<bool> checks;
    // Queued before the menu opens, because exec() blocks inside sendEvent() below. The timer
    // fires in the menu's own event loop, reads the entries and closes the menu by choosing one.
    QTimer::singleShot(0, this, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // On failure this leaves only the lambda; the empty texts then fail the comparison after
        // sendEvent().
        QVERIFY(menu);
        for (QAction *action : menu->actions()) {
            texts << action->text();
            checks << action->isChecked();
        }
        // Chosen the way a user does, so that exec() returns it.
        menu->setActiveAction(menu->actions().at(1));
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QContextMenuEvent event(
            QContextMenuEvent::Mouse, sectionPoint(0), header()->mapToGlobal(sectionPoint(0)));
    QApplication::sendEvent(header()->viewport(), &event);
    QCOMPARE(texts, (QStringList{"Name", "Size", "Rank"}));
    // The marks were read before the choice, so they show the old state: with hiddenBefore false
    // all three are checked, and afterwards section 1 must be hidden.
    QCOMPARE(checks, (QList<bool>{true, !hiddenBefore, true}));
    QCOMPARE(order, signalOrder);
    QCOMPARE(header()->isSectionHidden(1), !hiddenBefore);
}

void TestMyHeaderView::sortOnClick()
{
    // With the list's own sorting off, the rows can only be ordered by the header's sort on click,
    // which must not switch sorting back on.
    m_list->setSortingEnabled(false);
    header()->setSortOnClick(true);
    QTest::mouseClick(header()->viewport(), Qt::LeftButton, Qt::NoModifier, sectionPoint(2));
    QVERIFY(!m_list->isSortingEnabled());
    QCOMPARE(header()->sortIndicatorSection(), 2);
    // The direction of the first click is left open. The indicator and the rows must agree:
    // ascending puts rank 0 on top, descending rank 2.
    const bool ascending = header()->sortIndicatorOrder() == Qt::AscendingOrder;
    QCOMPARE(m_list->topLevelItem(0)->text(2),
             ascending ? QStringLiteral("0") : QStringLiteral("2"));
    QCOMPARE(m_list->topLevelItem(2)->text(2),
             ascending ? QStringLiteral("2") : QStringLiteral("0"));
}

// Radii are held within 5 to 9: 0 and 1 rise to 5, 7 is kept, 19 falls to 9.
void TestMyHeaderView::tabRadiusIsClamped_data()
{
    QTest::addColumn<int>("radius");
    QTest::addColumn<int>("same");
    QTest::newRow("0 is 5") << 0 << 5;
    QTest::newRow("1 is 5") << 1 << 5;
    QTest::newRow("7 stays") << 7 << 7;
    QTest::newRow("19 is 9") << 19 << 9;
}

void TestMyHeaderView::tabRadiusIsClamped()
{
    QFETCH(int, radius);
    QFETCH(int, same);
    const QRect rect(0, 0, 60, 22);
    QCOMPARE(MyHeaderButton::tabPath(rect, radius), MyHeaderButton::tabPath(rect, same));
    // Proves that the radius matters at all; if every radius gave one outline, the comparison
    // above would pass for nothing.
    QVERIFY(MyHeaderButton::tabPath(rect, 5) != MyHeaderButton::tabPath(rect, 9));
}

void TestMyHeaderView::panelStrip_data()
{
    QTest::addColumn<double>("opacity");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("opaque") << 1.0 << true;
    QTest::newRow("faded") << 0.4 << false;
}

void TestMyHeaderView::panelStrip()
{
    QFETCH(double, opacity);
    QFETCH(bool, cleared);
    Tools::instance()->settings()->setValue(QStringLiteral("Appearance/TabRoundness"), 10);
    MyHeaderButton button;
    button.resize(180, 40);
    button.setPanelMode(true);
    // Covers rows 0 and 1 and columns 1 to 177, so the pixel read at (90, 0) lies inside the
    // strip.
    button.setPanelRect(QRect(1, 0, 177, 2));
    button.setMyOpacity(opacity);
    button.setText(QStringLiteral("Links"));
    const QImage shot = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Kept beside the test program for looking at by eye, one picture per data row, such as
    // header-button-opaque.png.
    shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/header-button-")
              + QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png"));
    const QColor window = button.palette().color(QPalette::Window);
    // The tab's top edge runs along row 0: a cleared strip hides it.
    QCOMPARE(shot.pixelColor(90, 0) == window, cleared);
}

void TestMyHeaderView::iconWithoutSizes()
{
    MyHeaderButton button;
    button.resize(120, 30);
    button.setText(QStringLiteral("Links"));
    button.setIcon(QIcon(new SizelessIconEngine));
    // Makes sure the button really meets an icon without sizes, and so has to choose a size
    // itself.
    QVERIFY(button.icon().availableSizes().isEmpty());
    const QImage shot = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Drawn at 16 x 16 from x 1, vertically centred.
    const int middle = button.height() / 2;
    // The icon spans columns 1 to 16: column 9 is inside it, and column 21 lies past its right
    // edge, so red there would mean it was drawn too large.
    QCOMPARE(shot.pixelColor(9, middle), QColor(Qt::red));
    QVERIFY(shot.pixelColor(21, middle) != QColor(Qt::red));
}

QTEST_MAIN(TestMyHeaderView)
#include "tst_myheaderview.moc"
