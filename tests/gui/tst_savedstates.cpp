/*
 * Tests the checks that decide whether a saved header or tool-bar state may be handed to Qt, alone
 * and through a whole window. Real states come from Qt's own saveState calls, and the bad ones are
 * made by cutting them short or overwriting one number at a known offset. The table-driven tests
 * pass these straight to the two fits functions with a limit on sections or tool bars. The last
 * two tests go through the settings store instead, so what they write there must be in place
 * before the window is built.
 */
#include <QtTest>

#include <QHeaderView>
#include <QMainWindow>
#include <QToolBar>
#include <QTreeWidget>
#include <QtEndian>
#include <memory>

#include "app/kavro.h"
#include "app/windowstates.h"
#include "app/windowtoolbars.h"
#include "core/tools.h"
#include "recordingdesktopservices.h"
#include "recordingmessages.h"
#include "recordingtrayservices.h"
#include "sharedstate.h"
#include "widgets/headerstate.h"
#include "widgets/mylistwidget.h"
#include "widgets/toolbarstate.h"
#include "windowfixtures.h"

namespace {

constexpr int Columns = 7;
// Equals the number of bars that toolBarState adds, so the rows with one fewer or three more
// depend on both staying in step.
constexpr int ToolBars = 4;
// The largest positive signed 32-bit value, so int(Huge) keeps it when it also serves as the
// limit.
constexpr quint32 Huge = 0x7fffffff;
// Where QHeaderView::saveState puts the count of visual indices and the bits of hidden sections
// when no section was moved.
constexpr int VisualCountAt = 21;
// Two empty index lists take only their 4-byte counts: 21 + 4 + 4 = 29. A moved section fills
// those lists and shifts this offset.
constexpr int HiddenBitsAt = 29;
// After the section items: the contents' precision, a custom default size, the last section's.
constexpr int HeaderTrailerBytes = 9;
// Three 4-byte numbers for each item: size, span, resize mode.
constexpr int SectionItemBytes = 12;
// Where QMainWindow::saveState puts the dock areas' count, the tool bars' marker, their line
// count and the first line's tool-bar count.
constexpr int DockAreasAt = 9;
// Holds only while no dock area is saved, since dock data would come before the marker.
constexpr int ToolBarMarkerAt = 37;
constexpr int LineCountAt = 38;
// The line count and the line's area take 4 bytes each: 38 + 4 + 4 = 46.
constexpr int FirstLineBarsAt = 46;
// A state seen to keep QMainWindow::restoreState busy, in the program's own encoding.
const char *const Reproducer = "|/w|D9|||||B|AQ|I|CPw|B|Ago";

// Works on its own copy, so one base state can serve many rows. Four bytes from at onwards must
// exist, as nothing checks the range; big-endian is QDataStream's default order.
QByteArray withNumber(QByteArray state, int at, quint32 number)
{
    qToBigEndian(number, state.data() + at);
    return state;
}

QByteArray plainHeader(int columns)
{
    QTreeWidget list;
    list.setColumnCount(columns);
    return list.header()->saveState();
}

// The move makes Qt write both index lists in full, so the offsets after VisualCountAt don't apply
// to this state.
QByteArray arrangedHeader()
{
    QTreeWidget list;
    list.setColumnCount(Columns);
    QHeaderView *header = list.header();
    header->resizeSection(1, 120);
    header->moveSection(0, 3);
    header->hideSection(2);
    header->setSortIndicator(1, Qt::AscendingOrder);
    return header->saveState();
}

// Where the first section item's span lies in a plain header's state of Columns sections.
int firstSpanAt(const QByteArray &state)
{
    // Counted from the end: with 7 sections, 9 + 84 bytes back is the first item, and 4 more skip
    // its size. The trailer must still be there.
    return state.size() - HeaderTrailerBytes - SectionItemBytes * Columns + 4;
}

// The program's tool bars on three lines; an area may keep an empty line after a break.
QByteArray toolBarState(bool trailingBreak)
{
    QMainWindow window;
    auto addBar = [&window](const char *name, Qt::ToolBarArea area, bool visible) {
        auto *bar = new QToolBar(&window);
        // Qt identifies a bar in a saved state by its object name.
        bar->setObjectName(QLatin1String(name));
        window.addToolBar(area, bar);
        bar->setVisible(visible);
    };
    addBar("MainMenu", Qt::TopToolBarArea, false);
    addBar("StatusBar", Qt::BottomToolBarArea, true);
    window.addToolBarBreak(Qt::BottomToolBarArea);
    addBar("DlChart", Qt::BottomToolBarArea, false);
    window.addToolBarBreak(Qt::BottomToolBarArea);
    addBar("UlChart", Qt::BottomToolBarArea, true);
    if (trailingBreak)
        window.addToolBarBreak(Qt::LeftToolBarArea);
    return window.saveState(0);
}

} // namespace

class TestSavedStates : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void headerStates_data();
    void headerStates();
    void toolBarStates_data();
    void toolBarStates();
    void windowKeepsItsOwnStates();
    void windowRefusesCraftedStates();

private:
    // The fakes are declared before the window, so a window still held at destruction goes first.
    std::unique_ptr<RecordingDesktopServices> m_desktop;
    std::unique_ptr<RecordingTrayServices> m_tray;
    std::unique_ptr<RecordingMessages> m_messages;
    std::unique_ptr<Kavro> m_window;
};

// Runs before every data row too, so no row sees settings left by an earlier one.
void TestSavedStates::init()
{
    m_desktop = std::make_unique<RecordingDesktopServices>();
    m_tray = std::make_unique<RecordingTrayServices>();
    m_messages = std::make_unique<RecordingMessages>();
    resetSharedState();
    Tools::store()->clear();
    Tools::store()->setValue(QStringLiteral("Main/KavroVersion"), QStringLiteral("2"));
}

void TestSavedStates::cleanup()
{
    // Rows that only call a fits function never build a window. One that exists is closed while
    // the fakes are still there.
    if (m_window)
        WindowFixtures::closeWindow(m_window);
    resetSharedState();
    m_messages.reset();
    m_tray.reset();
    m_desktop.reset();
}

void TestSavedStates::headerStates_data()
{
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<int>("sections");
    QTest::addColumn<bool>("fits");

    const QByteArray plain = plainHeader(Columns);
    const QByteArray arranged = arrangedHeader();
    QTest::newRow("plain") << plain << Columns << true;
    QTest::newRow("moved, hidden, sorted") << arranged << Columns << true;
    QTest::newRow("fewer sections than the list") << plainHeader(3) << Columns << true;
    // Ends exactly after the last section item, and must still be accepted.
    QTest::newRow("without what later versions add")
            << plain.left(plain.size() - HeaderTrailerBytes) << Columns << true;
    QTest::newRow("empty") << QByteArray() << Columns << false;
    QTest::newRow("other marker") << withNumber(plain, 0, 0xfe) << Columns << false;
    // Leaves the count of 7 and 6 bytes, one and a half indices out of seven.
    QTest::newRow("cut in the indices") << arranged.left(VisualCountAt + 10) << Columns << false;
    QTest::newRow("cut in the section items")
            << plain.left(plain.size() - HeaderTrailerBytes - 6) << Columns << false;
    QTest::newRow("more sections than the list") << plainHeader(Columns + 1) << Columns << false;
    QTest::newRow("huge index count") << withNumber(plain, VisualCountAt, Huge) << Columns << false;
    // With the limit as high as the count, only the missing bytes can give this state away.
    QTest::newRow("index count beyond the bytes")
            << withNumber(plain, VisualCountAt, Huge) << int(Huge) << false;
    QTest::newRow("huge hidden-bit count")
            << withNumber(plain, HiddenBitsAt, 0xffffffffu) << Columns << false;
    QTest::newRow("huge section span")
            << withNumber(plain, firstSpanAt(plain), 0x40000000) << Columns << false;
    // Seven items, the first spanning 2 and the others 1, cover 8 sections where 7 are allowed.
    QTest::newRow("span beyond the sections")
            << withNumber(plain, firstSpanAt(plain), 2) << Columns << false;
    // As a signed number these bytes read -1.
    QTest::newRow("negative span")
            << withNumber(plain, firstSpanAt(plain), 0xffffffffu) << Columns << false;
}

void TestSavedStates::headerStates()
{
    QFETCH(QByteArray, state);
    QFETCH(int, sections);
    QFETCH(bool, fits);

    QCOMPARE(HeaderState::fits(state, sections), fits);
}

void TestSavedStates::toolBarStates_data()
{
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<int>("toolBars");
    QTest::addColumn<bool>("fits");

    const QByteArray saved = toolBarState(false);
    QTest::newRow("three lines") << saved << ToolBars << true;
    QTest::newRow("with an empty line") << toolBarState(true) << ToolBars << true;
    QTest::newRow("more tool bars than saved") << saved << ToolBars + 3 << true;
    QTest::newRow("empty") << QByteArray() << ToolBars << false;
    QTest::newRow("markers only") << saved.left(8) << ToolBars << false;
    QTest::newRow("cut short") << saved.left(saved.size() - 3) << ToolBars << false;
    QTest::newRow("reproducer") << WindowStates::decodeState(QLatin1String(Reproducer)) << ToolBars
                                << false;
    // The state holds 4 bars and the limit is 3.
    QTest::newRow("more tool bars than the window") << saved << ToolBars - 1 << false;
    QTest::newRow("huge line count") << withNumber(saved, LineCountAt, Huge) << ToolBars << false;
    QTest::newRow("tool-bar count beyond the bytes")
            << withNumber(saved, FirstLineBarsAt, Huge) << int(Huge) << false;
    QTest::newRow("huge tool-bar count")
            << withNumber(saved, FirstLineBarsAt, Huge) << ToolBars << false;
    QTest::newRow("dock areas") << withNumber(saved, DockAreasAt, 1) << ToolBars << false;
    // The marker is a single byte, so it is spliced in; withNumber would also overwrite the line
    // count's first three bytes.
    QTest::newRow("unknown marker")
            << saved.left(ToolBarMarkerAt) + char(0xfb) + saved.mid(ToolBarMarkerAt + 1) << ToolBars
            << false;
}

void TestSavedStates::toolBarStates()
{
    QFETCH(QByteArray, state);
    QFETCH(int, toolBars);
    QFETCH(bool, fits);

    QCOMPARE(ToolBarState::fits(state, toolBars), fits);
}

// What the window saves on its close, it restores at the next start: the main tool bar moved to
// the left stays there, and so do the widths of the columns.
void TestSavedStates::windowKeepsItsOwnStates()
{
    QVERIFY((m_window = WindowFixtures::buildQuietWindow()));
    m_window->removeToolBar(m_window->findChild<WindowToolBars *>()->mainToolBar());
    m_window->addToolBar(Qt::LeftToolBarArea,
                         m_window->findChild<WindowToolBars *>()->mainToolBar());
    // removeToolBar hides the bar, and adding it again doesn't show it.
    m_window->findChild<WindowToolBars *>()->mainToolBar()->show();
    QHeaderView *header = m_window->form().DownloadList->header();
    header->resizeSection(0, header->sectionSize(0) + 17);
    // Read back instead of computed, because the header may bound the size asked for.
    const int width = header->sectionSize(0);
    m_window->close();
    WindowFixtures::closeWindow(m_window);

    // The store isn't cleared between the two windows, so this one starts from what the first one
    // saved.
    QVERIFY((m_window = WindowFixtures::buildQuietWindow()));
    QCOMPARE(m_window->toolBarArea(m_window->findChild<WindowToolBars *>()->mainToolBar()),
             Qt::LeftToolBarArea);
    QCOMPARE(m_window->form().DownloadList->header()->sectionSize(0), width);
    // A property that was never set would read as 0 as well.
    QCOMPARE(m_window->property("dontSaveStates").toInt(), 0);
}

// A crafted state is never given to Qt: the tool bars keep their places, and the header is reset
// as an unusable one is, its key gone.
void TestSavedStates::windowRefusesCraftedStates()
{
    const QByteArray plain = plainHeader(Columns);
    // Encoded as the program does it, so that decoding succeeds and the content itself has to be
    // refused.
    Tools::store()->setValue(
            QStringLiteral("States/MainToolBars"),
            WindowStates::encodeState(withNumber(toolBarState(false), LineCountAt, Huge)));
    Tools::store()->setValue(
            QStringLiteral("States/DlList"),
            WindowStates::encodeState(withNumber(plain, firstSpanAt(plain), 0x40000000)));

    QVERIFY((m_window = WindowFixtures::buildQuietWindow()));
    QCOMPARE(m_window->toolBarArea(m_window->findChild<WindowToolBars *>()->mainToolBar()),
             Qt::TopToolBarArea);
    QVERIFY(!Tools::store()->contains(QStringLiteral("States/DlList")));
    QCOMPARE(m_window->property("dontSaveStates").toInt(), 1);
}

// The moc output has to follow the class definition, because Q_OBJECT is used in a .cpp file.
QTEST_MAIN(TestSavedStates)
#include "tst_savedstates.moc"
