/*
 * Drives the Feeds dialog on a controller with two feeds whose found files are put in by fill().
 * Each test fills the feeds first and then builds the dialog, since rows are tied to the
 * controller's own Hashcode entries: ticking a row changes the entry's flag, and fileFlags() reads
 * it back from the controller. Tests cover row order and labels, ticking by row and by header,
 * sorting, copying, the hashcode windows and both ways of closing. Steps that block, such as a
 * menu or exec(), have their reaction armed beforehand.
 */
#include <QtTest>

#include <algorithm>
#include <limits>
#include <memory>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QPointer>

#include "core/hashcode.h"
#include "core/rsscontroller.h"
#include "core/tasks.h"
#include "core/tools.h"
#include "dialogs/feedsdialog.h"
#include "dialogs/showhashcode.h"
#include "keytextfixtures.h"
#include "popupchoice.h"
#include "recordingdesktopservices.h"
#include "sharedstate.h"
#include "widgets/myheaderview.h"
#include "widgets/mylistwidget.h"

namespace {

// One file a check found: its feed (0 or 1), name, size and whether it was new.
struct Found
{
    // Index passed to feedAt(), following the order in which init() adds the feeds.
    int feed;
    QString name;
    qint64 size;
    bool selected;
};

using FoundList = QList<Found>;

// Each row as "name|size|folder".
QStringList rowTexts(const MyListWidget *list)
{
    QStringList rows;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        const QTreeWidgetItem *item = list->topLevelItem(row);
        rows << QStringList{item->text(FeedsDialog::NameColumn),
                            item->text(FeedsDialog::SizeColumn),
                            item->text(FeedsDialog::FolderColumn)}
                        .join('|');
    }
    return rows;
}

// Flags come feed by feed in the order the files were filled in, which need not be the dialog's
// row order.
QList<bool> fileFlags(const RssController &controller)
{
    QList<bool> flags;
    for (int feed = 0; feed < controller.feedCount(); ++feed) {
        for (const Hashcode &file : controller.feedAt(feed).foundFiles)
            flags << file.selected();
    }
    return flags;
}

} // namespace

// Lets the list travel through a QTest data column.
Q_DECLARE_METATYPE(FoundList)

// The Feeds dialog on a controller whose feeds hold found files set from code.
class TestFeedsDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rowsAndLabels_data();
    void rowsAndLabels();
    void rowChecksFollowTheFiles();
    void headerClicks();
    void sizeColumnSortsBySize();
    void copyPutsWrappedKeys();
    void showHashcodePerSelectedRow();
    void downloadTicked_data();
    void downloadTicked();
    void closeRejects();

private:
    void fill(const FoundList &files);

    // The controller has to outlive the dialog built on it. Dialogs are locals of the tests, so
    // they are gone before cleanup() resets it.
    std::unique_ptr<RecordingDesktopServices> m_desktop;
    std::unique_ptr<RssController> m_controller;
};

void TestFeedsDialog::init()
{
    resetSharedState();
    // Cleared before the controller is created, so that it cannot start with feeds or choices from
    // an earlier test.
    Tools::instance()->settings()->clear();
    m_desktop = std::make_unique<RecordingDesktopServices>();
    m_controller = std::make_unique<RssController>();
    // The two folders are what the rows later show in their folder column: /data/a for feed 0 and
    // /data/b for feed 1.
    m_controller->addFeed(QStringLiteral("http://feeds.test/a"), QStringLiteral("/data/a"), {}, {});
    m_controller->addFeed(QStringLiteral("http://feeds.test/b"), QStringLiteral("/data/b"), {}, {});
}

void TestFeedsDialog::cleanup()
{
    m_controller.reset();
    m_desktop.reset();
}

// Turns each description into a key text and parses that into a Hashcode, so the dialog gets
// entries made the same way as from real text. A name that does not survive the parsing fails the
// test, but the failed check leaves only this function, not the calling test.
void TestFeedsDialog::fill(const FoundList &files)
{
    for (const Found &found : files) {
        KeyTextFixtures::OldKey key;
        key.fileName = found.name;
        key.size = found.size;
        Hashcode file(KeyTextFixtures::oldKeyText(key));
        QCOMPARE(file.fileName(), found.name);
        file.setSelected(found.selected);
        m_controller->feedAt(found.feed).foundFiles.append(file);
    }
}

void TestFeedsDialog::rowsAndLabels_data()
{
    QTest::addColumn<FoundList>("files");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("fresh");
    QTest::addColumn<QString>("selection");
    // The header's state as a number: 0 for nothing ticked, 1 for everything, 2 for some. These
    // are not the values of Qt::CheckState, where 1 is partial and 2 is checked.
    QTest::addColumn<int>("header");

    QTest::newRow("nothing found") << FoundList() << QStringList() << false
                                   << QStringLiteral("Selected files: 0 (0.00 B)") << 0;
    // Sizes use steps of 1024: 900 stays in bytes and 2048 becomes 2.00 KB. Files that are not new
    // start unticked, so the count is 0.
    QTest::newRow("nothing new") << FoundList{{0, "a.avi", 900, false}, {1, "b.avi", 2048, false}}
                                 << QStringList{"a.avi|900.00 B|/data/a", "b.avi|2.00 KB|/data/b"}
                                 << false << QStringLiteral("Selected files: 0 (0.00 B)") << 0;
    // New files lead, each group feed by feed in the order found.
    QTest::newRow("some new") << FoundList{{0, "old1.avi", 5000, false},
                                           {0, "new1.avi", 1024, true},
                                           {1, "old2.avi", 7000, false},
                                           {1, "new2.avi", 1024 * 1024, true}}
                              << QStringList{"new1.avi|1.00 KB|/data/a",
                                             "new2.avi|1.00 MB|/data/b",
                                             "old1.avi|4.88 KB|/data/a",
                                             "old2.avi|6.84 KB|/data/b"}
                              << true << QStringLiteral("Selected files: 2 (1.00 MB)") << 2;
    // The files are given with feed 1 first, yet feed 0's row must lead. 512 + 512 = 1024 bytes
    // gives the 1.00 KB.
    QTest::newRow("all new") << FoundList{{1, "x.avi", 512, true}, {0, "y.avi", 512, true}}
                             << QStringList{"y.avi|512.00 B|/data/a", "x.avi|512.00 B|/data/b"}
                             << true << QStringLiteral("Selected files: 2 (1.00 KB)") << 1;
    // Adding 1 to the largest value would overflow, so the sum must stop at that largest value.
    // The count still includes both files.
    const qint64 largest = std::numeric_limits<qint64>::max();
    QTest::newRow("sum beyond qint64")
            << FoundList{{0, "big.avi", largest, true}, {0, "one.avi", 1, true}}
            << QStringList{"big.avi|" + Tools::formatSize(largest) + "|/data/a",
                           "one.avi|1.00 B|/data/a"}
            << true << "Selected files: 2 (" + Tools::formatSize(largest) + ")" << 1;
}

void TestFeedsDialog::rowsAndLabels()
{
    QFETCH(FoundList, files);
    QFETCH(QStringList, rows);
    QFETCH(bool, fresh);
    QFETCH(QString, selection);
    QFETCH(int, header);
    fill(files);
    FeedsDialog dialog(m_controller.get());
    MyListWidget *list = dialog.list();
    QCOMPARE(rowTexts(list), rows);
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        const QTreeWidgetItem *item = list->topLevelItem(row);
        // Ties each row to its own file; comparing the names would reveal a row that points to a
        // neighbour's entry.
        const Hashcode *file = FeedsDialog::hashcodeOf(item);
        QVERIFY(file);
        QCOMPARE(file->fileName(), item->text(FeedsDialog::NameColumn));
        QCOMPARE(item->checkState(FeedsDialog::CheckColumn) == Qt::Checked, file->selected());
    }
    QCOMPARE(dialog.statusLabel()->text(),
             fresh ? QStringLiteral("New files are available!")
                   : QStringLiteral("No new files available."));
    QCOMPARE(dialog.statusLabel()->styleSheet(),
             fresh ? QStringLiteral("color: green;") : QStringLiteral("color: gray;"));
    // Only ticked files count. For "some new" that is 1024 + 1048576 = 1049600 bytes, shown as
    // 1.00 MB, while the two old files are left out.
    QCOMPARE(dialog.selectionLabel()->text(), selection);
    QCOMPARE(list->headerView()->checkState(), header);
    // Room for one line more than there are rows, at 21 pixels each: four rows ask for 105 and an
    // empty list for 21.
    QCOMPARE(list->minimumHeight(), (rows.size() + 1) * 21);
    // One row of the table also leaves a picture beside the test program. Whether it could be
    // saved does not affect the result.
    if (QByteArray(QTest::currentDataTag()) == "some new") {
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.grab().save(QCoreApplication::applicationDirPath()
                           + QStringLiteral("/feeds-dialog.png"));
    }
}

// A user's tick reaches the file's flag, the count and the header; the status stays as found.
void TestFeedsDialog::rowChecksFollowTheFiles()
{
    // Files alternate between the feeds, with numbers padded to two digits (f00.bin, f01.bin). The
    // number 25 is chosen to exceed the height limit checked below.
    FoundList files;
    for (int i = 0; i < 25; ++i)
        files.append({i % 2, QStringLiteral("f%1.bin").arg(i, 2, 10, QChar('0')), 100, false});
    fill(files);
    FeedsDialog dialog(m_controller.get());
    MyListWidget *list = dialog.list();
    // The height stops growing at 20 lines, 420 pixels; without the limit 25 rows would ask for 26
    // * 21 = 546.
    QCOMPARE(list->minimumHeight(), 20 * 21);
    QTreeWidgetItem *first = list->topLevelItem(0);
    first->setCheckState(FeedsDialog::CheckColumn, Qt::Checked);
    QVERIFY(FeedsDialog::hashcodeOf(first)->selected());
    // Read from the controller, this shows that the row changes the controller's entry rather than
    // a copy, and no other entry with it.
    QCOMPARE(fileFlags(*m_controller).count(true), 1);
    QCOMPARE(dialog.selectionLabel()->text(), QStringLiteral("Selected files: 1 (100.00 B)"));
    QCOMPARE(list->headerView()->checkState(), 2);
    QCOMPARE(dialog.statusLabel()->text(), QStringLiteral("No new files available."));
    // Ticking sorts nothing anew: the row stays where it was.
    QCOMPARE(list->topLevelItem(0), first);
    // The way back must undo everything: flag, sum and header state.
    first->setCheckState(FeedsDialog::CheckColumn, Qt::Unchecked);
    QVERIFY(!FeedsDialog::hashcodeOf(first)->selected());
    QCOMPARE(dialog.selectionLabel()->text(), QStringLiteral("Selected files: 0 (0.00 B)"));
    QCOMPARE(list->headerView()->checkState(), 0);
}

// From partial the first click unticks all, the next ticks all.
void TestFeedsDialog::headerClicks()
{
    // The sizes add up to 300 + 700 + 24 = 1024, so ticking all reads exactly 1.00 KB. One ticked
    // file out of three gives the partial start.
    fill({{0, "a.bin", 300, true}, {1, "b.bin", 700, false}, {1, "c.bin", 24, false}});
    FeedsDialog dialog(m_controller.get());
    dialog.show();
    // The click is aimed by header geometry, which is settled only once the window is shown.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    MyHeaderView *header = dialog.list()->headerView();
    QCOMPARE(header->checkState(), 2);
    // A few pixels into the first section, where the header's check box is.
    const QPoint box(header->sectionPosition(0) + 8, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, box);
    // The flags are read from the controller, so the click has to reach the files and not just the
    // row marks.
    QCOMPARE(fileFlags(*m_controller), (QList<bool>{false, false, false}));
    QCOMPARE(header->checkState(), 0);
    QCOMPARE(dialog.selectionLabel()->text(), QStringLiteral("Selected files: 0 (0.00 B)"));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, box);
    QCOMPARE(fileFlags(*m_controller), (QList<bool>{true, true, true}));
    QCOMPARE(header->checkState(), 1);
    QCOMPARE(dialog.selectionLabel()->text(), QStringLiteral("Selected files: 3 (1.00 KB)"));
}

// Sizes of different units sort by their value, not by their text.
void TestFeedsDialog::sizeColumnSortsBySize()
{
    // Chosen so that text order would be wrong: "1.00 KB", "1.00 MB", "4.88 KB" sorts as c, a, b,
    // while the byte counts 1024, 5000 and 1048576 sort as c, b, a. The ticked b.bin leads at
    // first, so the starting order is wrong too.
    fill({{0, "a.bin", 1024 * 1024, false}, {0, "b.bin", 5000, true}, {1, "c.bin", 1024, false}});
    FeedsDialog dialog(m_controller.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    MyHeaderView *header = dialog.list()->headerView();
    // Near the left edge of the size section, in viewport coordinates, as the click goes to the
    // viewport.
    const QPoint size(header->sectionViewportPosition(FeedsDialog::SizeColumn) + 5,
                      header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, size);
    QCOMPARE(header->sortIndicatorSection(), int(FeedsDialog::SizeColumn));
    QStringList ascending{
            "c.bin|1.00 KB|/data/b", "b.bin|4.88 KB|/data/a", "a.bin|1.00 MB|/data/a"};
    // Which direction the first click gives is not part of the test, so the expected rows follow
    // the indicator.
    if (header->sortIndicatorOrder() == Qt::DescendingOrder)
        std::reverse(ascending.begin(), ascending.end());
    QCOMPARE(rowTexts(dialog.list()), ascending);
}

// The program's own copy must not reach its clipboard watcher.
void TestFeedsDialog::copyPutsWrappedKeys()
{
    fill({{0, "a.bin", 10, true}, {0, "b.bin", 20, true}, {1, "c.bin", 30, true}});
    FeedsDialog dialog(m_controller.get());
    MyListWidget *list = dialog.list();
    // Set before the spy exists, so this change is not counted, and a copy that did nothing would
    // leave a text that differs from the expected one.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QSignalSpy changes(QApplication::clipboard(), &QClipboard::dataChanged);
    // The third row is selected before the first, because the copied keys are expected in the
    // order of selection, not of rows.
    list->topLevelItem(2)->setSelected(true);
    list->topLevelItem(0)->setSelected(true);
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    const QString expected
            = wrapHashcodeText(FeedsDialog::hashcodeOf(list->topLevelItem(2))->toString())
            + QStringLiteral("\r\n")
            + wrapHashcodeText(FeedsDialog::hashcodeOf(list->topLevelItem(0))->toString())
            + QStringLiteral("\r\n");
    // Joining two keys accounts for two line ends. More than two means the wrapping itself added
    // some, so the comparison below really tests wrapped text.
    QVERIFY(expected.count(QStringLiteral("\r\n")) > 2);
    QCOMPARE(QApplication::clipboard()->text(), expected);
    QCOMPARE(changes.count(), 0);
}

void TestFeedsDialog::showHashcodePerSelectedRow()
{
    fill({{0, "a.bin", 10, true}, {1, "b.bin", 20, false}, {1, "c.bin", 30, true}});
    FeedsDialog dialog(m_controller.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    MyListWidget *list = dialog.list();
    list->topLevelItem(0)->setSelected(true);
    list->topLevelItem(2)->setSelected(true);
    // Armed before the event is sent, because the open menu blocks until an entry has been chosen.
    PopupChoice::chooseFromNextMenu(QStringLiteral("Show hashcode"));
    // The click lands on a row that is already selected, in the viewport's coordinates, and the
    // event goes to the viewport accordingly.
    const QPoint pos = list->visualItemRect(list->topLevelItem(2)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, list->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(list->viewport(), &event);

    // Found as children of the feeds dialog, so the windows it opens must have it as parent. The
    // unselected middle row must not get one.
    const QList<ShowHashcode *> shown = dialog.findChildren<ShowHashcode *>();
    QCOMPARE(shown.size(), 2);
    // A set, because the order in which the windows were opened does not matter.
    QSet<Hashcode *> keys;
    for (ShowHashcode *each : shown) {
        QVERIFY(each->isVisible());
        QVERIFY(!each->isModal());
        keys.insert(each->hashcode());
    }
    // Comparing pointers shows that each window works on the row's own entry, not on a copy.
    QCOMPARE(keys,
             (QSet<Hashcode *>{FeedsDialog::hashcodeOf(list->topLevelItem(0)),
                               FeedsDialog::hashcodeOf(list->topLevelItem(2))}));
    // QPointer turns null when the object is destroyed. Deletion after close() may wait for the
    // event loop, so the check below keeps that loop running for a while.
    QPointer<ShowHashcode> closed = shown.first();
    closed->close();
    QTRY_VERIFY(closed.isNull());
}

void TestFeedsDialog::downloadTicked_data()
{
    QTest::addColumn<int>("tickedRow");
    // -1 means that no row is ticked.
    QTest::newRow("nothing ticked") << -1;
    QTest::newRow("one ticked") << 1;
}

// The dialog runs as the controller runs it: modal, until the click's queued accept. The task
// file is written once, also when nothing goes out.
void TestFeedsDialog::downloadTicked()
{
    QFETCH(int, tickedRow);
    // Both files start unticked, so what goes out depends only on the row ticked below.
    fill({{0, "a.bin", 10, false}, {1, "b.bin", 20, false}});
    // Both spies exist before the dialog runs, so that no signal sent during exec() is missed.
    QSignalSpy ready(m_controller.get(), &RssController::UpdateReady);
    QSignalSpy saves(Tasks::instance(), &Tasks::saved);
    FeedsDialog dialog(m_controller.get());
    if (tickedRow >= 0)
        dialog.list()->topLevelItem(tickedRow)->setCheckState(FeedsDialog::CheckColumn,
                                                              Qt::Checked);
    // Has to be set up before exec(), which returns only after the dialog has finished.
    PopupChoice::onNextModal<FeedsDialog>(
            [](FeedsDialog *shown) { shown->downloadButton()->click(); });
    // A dialog that stays open fails here instead of waiting for ever.
    QTimer::singleShot(5000, &dialog, &QDialog::reject);
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(saves.count(), 1);
    QCOMPARE(ready.count(), tickedRow < 0 ? 0 : 1);
    if (tickedRow >= 0) {
        // The dialog is a local object, so its rows can still be read after it has closed.
        const QTreeWidgetItem *row = dialog.list()->topLevelItem(tickedRow);
        // The signal carries the key text first and the feed's folder second. For row 1 these are
        // the key of b.bin and /data/b.
        QCOMPARE(ready.first().at(0).toString(), FeedsDialog::hashcodeOf(row)->toString());
        QCOMPARE(ready.first().at(1).toString(), row->text(FeedsDialog::FolderColumn));
    }
}

void TestFeedsDialog::closeRejects()
{
    fill({{0, "a.bin", 10, true}});
    FeedsDialog dialog(m_controller.get());
    PopupChoice::onNextModal<FeedsDialog>(
            [](FeedsDialog *shown) { shown->closeButton()->click(); });
    // Accepts if the dialog is still open after five seconds, the opposite of the expected result,
    // so a close button without effect fails the test instead of hanging it.
    QTimer::singleShot(5000, &dialog, &QDialog::accept);
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
}

QTEST_MAIN(TestFeedsDialog)
#include "tst_feedsdialog.moc"
