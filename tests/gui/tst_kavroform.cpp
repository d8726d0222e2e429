/*
 * Builds the main window over a cleared settings store and checks what it restores and writes
 * back: encoded Qt states, column widths, the stored page and the task file. init() resets the
 * settings, the task file and the global flags and creates the recorders. A test then writes the
 * settings it needs and calls buildWindow(), in that order, because the window reads them while it
 * is constructed. Warnings about unmatched slots are collected throughout, and cleanup() fails the
 * test that raised one.
 */
#include <QtTest>

#include <QFile>
#include <QHeaderView>
#include <QMainWindow>
#include <QStackedWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <memory>

#include "app/kavro.h"
#include "app/listtabs.h"
#include "app/windowstates.h"
#include "core/appflags.h"
#include "core/sessioninfo.h"
#include "core/task.h"
#include "core/tasks.h"
#include "core/tools.h"
#include "recordingdesktopservices.h"
#include "recordingmessages.h"
#include "recordingtrayservices.h"
#include "sharedstate.h"
#include "taskfixtures.h"
#include "unusedaddress.h"
#include "widgets/mylistwidget.h"

namespace {

QStringList unmatchedSlots;
QtMessageHandler previousHandler = nullptr;

// A typo in a by-name slot only shows as this warning, and the action stays unplugged.
void recordUnmatchedSlots(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.contains(QLatin1String("connectSlotsByName")))
        unmatchedSlots.append(text);
    previousHandler(type, context, text);
}

QSettings *store()
{
    return Tools::instance()->settings();
}

enum Account { Both, DownloadOnly, UploadOnly };

qint32 rightsOf(Account account)
{
    switch (account) {
    case DownloadOnly:
        return RightsFlag::CanDownload;
    case UploadOnly:
        return RightsFlag::CanUpload;
    default:
        return RightsFlag::CanDownload | RightsFlag::CanUpload;
    }
}

} // namespace

// addColumn() and QFETCH carry the enum in a QVariant; the macro specializes a Qt template and so
// stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Account)

class TestKavroForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void stateText_data();
    void stateText();
    void currentList_data();
    void currentList();
    void savedWidthsSurviveRestart();
    void unusableHeaderReset();
    void storedPageOutOfReach_data();
    void storedPageOutOfReach();
    void rebuiltOverTaskFile();

private:
    std::unique_ptr<Kavro> buildWindow(Account account);

    std::unique_ptr<RecordingDesktopServices> m_desktop;
    std::unique_ptr<RecordingTrayServices> m_tray;
    std::unique_ptr<RecordingMessages> m_messages;
};

void TestKavroForm::initTestCase()
{
    previousHandler = qInstallMessageHandler(recordUnmatchedSlots);
}

void TestKavroForm::init()
{
    resetSharedState();
    store()->clear();
    UnusedAddress::pointAtNoService(store());
    QFile::remove(Tools::dataFilePath(QStringLiteral("tasks.bin")));
    closingApplication = false;
    unmatchedSlots.clear();
    m_desktop = std::make_unique<RecordingDesktopServices>();
    m_tray = std::make_unique<RecordingTrayServices>();
    m_messages = std::make_unique<RecordingMessages>();
}

void TestKavroForm::cleanup()
{
    // The windows are locals of the test functions and are gone by now, so the recorders are
    // released after everything that could call them.
    QCOMPARE(unmatchedSlots, QStringList());
    m_messages.reset();
    m_tray.reset();
    m_desktop.reset();
}

std::unique_ptr<Kavro> TestKavroForm::buildWindow(Account account)
{
    // The rights come first: storedPageOutOfReach() checks a page that the constructor picks by
    // them.
    sessionRecord.rights = rightsOf(account);
    sessionRecord.accountFlags = AccountFlag::Premium;
    return std::make_unique<Kavro>();
}

void TestKavroForm::stateText_data()
{
    QTest::addColumn<QByteArray>("state");
    // The stored text where the test pins it; empty where only the round trip counts.
    QTest::addColumn<QString>("text");

    // Three zero bytes are AAAA in Base64, and each such group is stored as one bar: six bytes
    // give two bars, and 00 00 00 01, which is AAAAAQ==, gives a bar and AQ==.
    QTest::newRow("six zero bytes") << QByteArray(6, '\0') << QStringLiteral("||");
    QTest::newRow("a zero run before a byte")
            << QByteArray::fromHex("00000001") << QStringLiteral("|AQ==");

    QByteArray runs(700, '\0');
    runs[5] = 1;
    // Index 333 starts a group of three, so it encodes as /wAA and the A's of the zeros after it
    // follow two more A's: the run to fold does not begin on a group boundary.
    runs[333] = '\xff';
    QTest::newRow("long zero runs") << runs << QString();
    // These are 21 bytes, seven groups: x at index 7 is the middle of the third, AHgA, with an A
    // on each side touching the neighbouring runs.
    QTest::newRow("zero runs not a multiple of three")
            << QByteArray(7, '\0') + "x" + QByteArray(13, '\0') << QString();

    QMainWindow window;
    auto *bar = new QToolBar(QStringLiteral("a"), &window);
    bar->setObjectName(QStringLiteral("Bar"));
    window.addToolBar(Qt::TopToolBarArea, bar);
    QTest::newRow("window state") << window.saveState(0) << QString();
    window.resize(640, 480);
    QTest::newRow("geometry") << window.saveGeometry() << QString();

    QTreeWidget tree;
    tree.setColumnCount(6);
    tree.header()->resizeSection(2, 123);
    QTest::newRow("header state") << tree.header()->saveState() << QString();
}

void TestKavroForm::stateText()
{
    QFETCH(QByteArray, state);
    QFETCH(QString, text);

    const QString encoded = WindowStates::encodeState(state);
    QVERIFY(!encoded.contains(QLatin1String("AAAA")));
    QVERIFY(encoded.contains(QLatin1Char('|')));
    QCOMPARE(WindowStates::decodeState(encoded), state);
    if (!text.isEmpty())
        QCOMPARE(encoded, text);
}

void TestKavroForm::currentList_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("activeOnly");
    QTest::addColumn<QString>("expected");

    const QStringList names = {"DownloadList", "UploadList", "DownloadedList", "UploadedList"};
    for (int page = 0; page < 4; ++page) {
        // Despite its name this is the list expected for an active-only request: pages 0 and 1
        // give their own list, 2 and 3 give null, compared as an empty name.
        const QString finished = page < 2 ? names.at(page) : QString();
        QTest::addRow("page %d, active only", page) << page << true << finished;
        QTest::addRow("page %d, any", page) << page << false << names.at(page);
    }
    QTest::newRow("no page, active only") << -1 << true << QString();
    QTest::newRow("no page, any") << -1 << false << QStringLiteral("DownloadList");
}

void TestKavroForm::currentList()
{
    QFETCH(int, page);
    QFETCH(bool, activeOnly);
    QFETCH(QString, expected);

    const auto window = buildWindow(Both);
    // -1 stands for a hidden tab widget; then an active-only request gives null and the other one
    // falls back to DownloadList.
    if (page < 0)
        window->form().tabWidget->hide();
    else
        window->form().tabWidget->setCurrentIndex(page);

    MyListWidget *list = window->currentList(activeOnly);
    QCOMPARE(list ? list->objectName() : QString(), expected);
}

void TestKavroForm::savedWidthsSurviveRestart()
{
    int sizeColumn = 0;
    {
        const auto first = buildWindow(Both);
        // Column 1 is left alone, so its width must come back as the window first set it.
        sizeColumn = first->form().DownloadList->header()->sectionSize(1);
        first->form().DownloadList->header()->resizeSection(0, 333);
        first->form().UploadedList->header()->resizeSection(5, 123);
        // The first window is closed and destroyed before the second is built, as the second reads
        // what the first one stored.
        first->close();
    }
    // init() clears this global flag only between tests, so a test that closes one window and
    // builds another clears it itself.
    closingApplication = false;

    const auto second = buildWindow(Both);
    QCOMPARE(second->form().DownloadList->header()->sectionSize(0), 333);
    QCOMPARE(second->form().UploadedList->header()->sectionSize(5), 123);
    QCOMPARE(second->form().DownloadList->header()->sectionSize(1), sizeColumn);
    QCOMPARE(second->property("dontSaveStates").toInt(), 0);
}

// A header of 99 px: one narrow section left, moved, the others hidden.
void TestKavroForm::unusableHeaderReset()
{
    MyListWidget stored;
    stored.setColumnCount(7);
    QHeaderView *header = stored.header();
    // A stretched last section would fill the view, and the length would not stay at 99.
    header->setStretchLastSection(false);
    header->resizeSection(0, 99);
    header->moveSection(0, 3);
    for (int section = 1; section < 7; ++section)
        header->hideSection(section);
    QCOMPARE(header->length(), 99);
    store()->setValue(QStringLiteral("Main/KavroVersion"), QStringLiteral("2"));
    store()->setValue(QStringLiteral("States/DlList"),
                      WindowStates::encodeState(header->saveState()));

    const auto window = buildWindow(Both);
    QHeaderView *reset = window->form().DownloadList->header();
    // The stored move put section 0 at position 3 and sections 1 to 3 one place to the left, so a
    // partly restored header fails here.
    for (int section = 0; section < 7; ++section) {
        QCOMPARE(reset->visualIndex(section), section);
        QVERIFY(!reset->isSectionHidden(section));
    }
    QCOMPARE(reset->sectionSize(0), reset->defaultSectionSize());
    // The rejected state is removed from the store as well, and the property below reads 1 where
    // savedWidthsSurviveRestart() expects 0.
    QVERIFY(!store()->contains(QStringLiteral("States/DlList")));
    QCOMPARE(window->property("dontSaveStates").toInt(), 1);
}

void TestKavroForm::storedPageOutOfReach_data()
{
    QTest::addColumn<Account>("account");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("page");

    // Even pages are downloads and odd ones uploads. A stored page the account may not use falls
    // back to the unfinished page of the direction it has: upload only turns 0 and 2 into 1,
    // download only turns 1 and 3 into 0.
    QTest::newRow("upload only, page 0") << UploadOnly << 0 << 1;
    QTest::newRow("upload only, page 2") << UploadOnly << 2 << 1;
    QTest::newRow("upload only, page 3 kept") << UploadOnly << 3 << 3;
    QTest::newRow("download only, page 1") << DownloadOnly << 1 << 0;
    QTest::newRow("download only, page 3") << DownloadOnly << 3 << 0;
    QTest::newRow("download only, page 2 kept") << DownloadOnly << 2 << 2;
    QTest::newRow("both, page 3 kept") << Both << 3 << 3;
    QTest::newRow("both, no such page") << Both << 7 << 0;
}

void TestKavroForm::storedPageOutOfReach()
{
    QFETCH(Account, account);
    QFETCH(int, stored);
    QFETCH(int, page);

    store()->setValue(QStringLiteral("Main/ActiveTab"), stored);
    const auto window = buildWindow(account);

    QCOMPARE(window->form().tabWidget->currentIndex(), page);
    QCOMPARE(store()->value(QStringLiteral("Main/ActiveTab")).toInt(), page);
    // Pages 0 and 1 belong to one tab bar, 2 and 3 to the other; the bar without the current page
    // must report -1.
    MyTabBar *owner = page < 2 ? window->findChild<ListTabs *>()->transfersTabBar()
                               : window->findChild<ListTabs *>()->finishedTabBar();
    MyTabBar *other = page < 2 ? window->findChild<ListTabs *>()->finishedTabBar()
                               : window->findChild<ListTabs *>()->transfersTabBar();
    QCOMPARE(owner->currentPage(), page);
    QCOMPARE(other->currentPage(), -1);
}

// Tests build the window again in one process: the first one's lists and tasks must not linger in
// the task collection, nor its tasks outlive the lists that hold their rows.
void TestKavroForm::rebuiltOverTaskFile()
{
    TaskFixtures::StoredTask done;
    done.hashcode = TaskFixtures::keyText(QStringLiteral("done.bin"), 1000);
    done.folder = QDir::tempPath();
    done.status = Task::Done;
    TaskFixtures::StoredTask paused = done;
    paused.hashcode = TaskFixtures::keyText(QStringLiteral("paused.bin"), 2000);
    paused.status = Task::Paused;
    TaskFixtures::writeTaskFile(TaskFixtures::taskFile(4, {done, paused}));

    // Built and destroyed at once: the collection is shared by the whole process, so both loaded
    // tasks must leave it with their window.
    buildWindow(Both).reset();
    QCOMPARE(Tasks::instance()->tasks().size(), 0);

    const auto second = buildWindow(Both);
    QCOMPARE(Tasks::instance()->tasks().size(), 2);
    // A list pointer kept from the first window would dangle by now.
    QCOMPARE(Tasks::instance()->listWidget(Tasks::DownloadList), second->form().DownloadList);
    QCOMPARE(Tasks::instance()->listWidget(Tasks::UploadedList), second->form().UploadedList);
    QCOMPARE(second->form().DownloadList->topLevelItemCount(), 1);
    QCOMPARE(second->form().DownloadedList->topLevelItemCount(), 1);
}

QTEST_MAIN(TestKavroForm)
#include "tst_kavroform.moc"
