/*
 * Tests dragging, dropping, scrolling and selecting in the list widget by sending hand-made events
 * to its viewport. fill() adds numbered rows with their tasks, payload() packs chosen rows as a
 * drag would, dragTo() plays enter, move and drop, and names() reads the resulting order back as
 * text. The geometry rests on rows 21 pixels high and a list scrolled to its top. m_tasks owns the
 * tasks while the rows hold plain pointers to them, so the list has to go first.
 */
#include "core/task.h"
#include "recordingdesktopservices.h"
#include "widgets/mydragdropmimedata.h"
#include "widgets/mylistwidget.h"
#include "widgets/mylistwidgetitem.h"

#include <QDrag>
#include <QRubberBand>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

// Drags are played by sending the events a drag would bring to the viewport: under the
// offscreen platform QDrag::exec returns at once.
class TestMyListWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void reorder_data();
    void reorder();
    void runningRowReturnsToItsPlace();
    void placeholderLife();
    void rowDeletedDuringDrag();
    void rowWithReusedAddress();
    void foreignRowsOnlyShowPlaceholder();
    void fileDrops();
    void dragScroll();
    void rubberBand_data();
    void rubberBand();
    void moveBelowRowsClearsSelection_data();
    void moveBelowRowsClearsSelection();
    void dragStart_data();
    void dragStart();

private:
    void fill(int count, int runningRow = -1);
    // The rows are positions in the source at the time of the call.
    MyDragDropData payload(const QList<int> &rows, MyListWidget *source) const;
    bool dragTo(const MyDragDropData &data, int beforeRow, bool drop);
    QPoint pointBefore(int row) const;
    QStringList names() const;

    std::unique_ptr<MyListWidget> m_list;
    std::vector<std::unique_ptr<Task>> m_tasks;
    RecordingDesktopServices m_desktop;
};

void TestMyListWidget::init()
{
    m_list = std::make_unique<MyListWidget>();
    m_list->setColumnCount(2);
    m_list->setInternalMoveEnabled(true);
    m_list->resize(400, 300);
    m_list->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_list.get()));
}

void TestMyListWidget::cleanup()
{
    // The list goes before the tasks, so that no row is left pointing at a deleted task.
    m_list.reset();
    m_tasks.clear();
}

// Appends rows named after their starting position, so names() shows later where each one went.
// The default runningRow of -1 matches no row, and every task is then queued.
void TestMyListWidget::fill(int count, int runningRow)
{
    for (int row = 0; row < count; ++row) {
        auto *item = new MyListWidgetItem(m_list.get());
        item->setText(0, QString::number(row));
        m_tasks.push_back(std::make_unique<Task>());
        m_tasks.back()->setStatus(row == runningRow ? Task::Running : Task::Queued);
        // The row stores only the pointer; m_tasks keeps the task alive.
        item->setData(0, TaskRole, QVariant::fromValue(m_tasks.back().get()));
    }
}

// Items and tasks are filled in step: the task at one index belongs to the item at the same index.
// The data is a snapshot, so a test can delete or change a row afterwards and see how the drop
// copes. The picture gets 21 pixels of height per row, 42 for two.
MyDragDropData TestMyListWidget::payload(const QList<int> &rows, MyListWidget *source) const
{
    MyDragDropData data;
    data.source = source;
    for (int row : rows) {
        QTreeWidgetItem *item = source->topLevelItem(row);
        data.items << item;
        data.tasks << MyListWidgetItem::taskOf(item);
    }
    data.picture = QPixmap(source->width(), 21 * rows.size());
    data.picture.fill(Qt::red);
    return data;
}

QPoint TestMyListWidget::pointBefore(int row) const
{
    // The top part of a row: the rows land before it.
    return QPoint(20, 21 * row + 3);
}

// Returns false if the list refuses the enter event, and sends nothing more then. True says only
// that the drag was let in, not that a row moved. Without the drop no leave event follows either,
// so the placeholder is still in the list on return.
bool TestMyListWidget::dragTo(const MyDragDropData &data, int beforeRow, bool drop)
{
    MyDragDropMimeData mime(data);
    const QPoint pos = pointBefore(beforeRow);
    QDragEnterEvent enter(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_list->viewport(), &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_list->viewport(), &move);
    if (drop) {
        QDropEvent dropEvent(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_list->viewport(), &dropEvent);
    }
    return true;
}

QStringList TestMyListWidget::names() const
{
    QStringList result;
    for (int row = 0; row < m_list->topLevelItemCount(); ++row)
        result << m_list->topLevelItem(row)->text(0);
    return result;
}

// beforeRow counts in the order before the move: rows 2 and 3 dropped before 7 end up between 6
// and 7. Rows 1 and 8 are apart at first but land as one block in front of 5.
void TestMyListWidget::reorder_data()
{
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<int>("beforeRow");
    QTest::addColumn<QString>("expected");
    QTest::newRow("block down") << QList<int>{2, 3} << 7 << "0 1 4 5 6 2 3 7 8 9";
    QTest::newRow("spread rows") << QList<int>{1, 8} << 5 << "0 2 3 4 1 8 5 6 7 9";
    QTest::newRow("up to the top") << QList<int>{5, 6} << 0 << "5 6 0 1 2 3 4 7 8 9";
    QTest::newRow("onto itself") << QList<int>{4} << 4 << "0 1 2 3 4 5 6 7 8 9";
    QTest::newRow("to the end") << QList<int>{0} << 10 << "1 2 3 4 5 6 7 8 9 0";
}

void TestMyListWidget::reorder()
{
    QFETCH(QList<int>, rows);
    QFETCH(int, beforeRow);
    QFETCH(QString, expected);
    fill(10);
    QSignalSpy dropped(m_list.get(), &MyListWidget::taskDropped);
    QVERIFY(dragTo(payload(rows, m_list.get()), beforeRow, true));
    QCOMPARE(names().join(QLatin1Char(' ')), expected);
    // One signal per drop, however many rows it carries, and also when a row is dropped onto its
    // own place.
    QCOMPARE(dropped.count(), 1);
    // The moved rows must be the selected ones after the drop, whatever was selected before.
    QCOMPARE(m_list->selectedItems().size(), rows.size());
    for (QTreeWidgetItem *item : m_list->selectedItems())
        QVERIFY(rows.contains(item->text(0).toInt()));
}

void TestMyListWidget::runningRowReturnsToItsPlace()
{
    fill(6, 0);
    // The drop alone would give 1 2 3 0 4 5. The check below polls, as sorting may put row 0 back
    // some time after the drop event has returned.
    QVERIFY(dragTo(payload({0}, m_list.get()), 4, true));
    // Sorting is on: a running row sorts before the queued ones wherever it is dropped.
    QTRY_COMPARE_WITH_TIMEOUT(names().join(QLatin1Char(' ')), QStringLiteral("0 1 2 3 4 5"), 5000);
}

void TestMyListWidget::placeholderLife()
{
    fill(5);
    // With sorting off, the placeholder's position depends on the pointer alone.
    m_list->setSortingEnabled(false);
    MyDragDropMimeData mime(payload({1}, m_list.get()));
    QDragEnterEvent enter(pointBefore(3), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_list->viewport(), &enter);
    // Pointer row, then where the placeholder stands: over itself it stays put.
    const QList<QPair<int, int>> steps = {{3, 3}, {3, 3}, {1, 1}, {6, 5}};
    for (const auto &step : steps) {
        QDragMoveEvent move(
                pointBefore(step.first), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_list->viewport(), &move);
        // Five rows and one placeholder: each move must shift the same placeholder and never add a
        // second.
        QCOMPARE(m_list->topLevelItemCount(), 6);
        // The placeholder is told from real rows by having no task.
        QVERIFY(!MyListWidgetItem::taskOf(m_list->topLevelItem(step.second)));
    }
    // The placeholder's dotted black line runs along its top.
    const QImage shown = m_list->viewport()->grab().toImage();
    const int lineY = m_list->visualItemRect(m_list->topLevelItem(5)).top() + 1;
    // The line is dotted, so black pixels are counted over the first 40 columns; 10 are enough.
    int black = 0;
    for (int x = 0; x < 40; ++x)
        black += shown.pixelColor(x, lineY) == QColor(Qt::black) ? 1 : 0;
    QVERIFY2(black >= 10, qPrintable(QString::number(black)));
    QDragLeaveEvent leave;
    QApplication::sendEvent(m_list->viewport(), &leave);
    // Leaving takes the placeholder away, and the dragged row 1 is still in its place.
    QCOMPARE(names().join(QLatin1Char(' ')), QStringLiteral("0 1 2 3 4"));
}

void TestMyListWidget::rowDeletedDuringDrag()
{
    fill(6);
    MyDragDropData data = payload({1, 2}, m_list.get());
    // The payload still holds this row's old pointer, so the list must find out that the row is
    // gone before it uses it. With 0 1 3 4 5 left, position 4 is in front of 5, and row 1 alone
    // moves there.
    delete m_list->topLevelItem(2);
    QVERIFY(dragTo(data, 4, true));
    QCOMPARE(names().join(QLatin1Char(' ')), QStringLiteral("0 3 4 1 5"));

    data = payload({0}, m_list.get());
    // Now the only dragged row is gone: the drag is still let in, but the drop has nothing to
    // move.
    delete m_list->topLevelItem(0);
    QVERIFY(dragTo(data, 2, true));
    QCOMPARE(names().join(QLatin1Char(' ')), QStringLiteral("3 4 1 5"));
}

void TestMyListWidget::rowWithReusedAddress()
{
    // The dragged row's address now holds a row of another task, as after delete and new.
    fill(5);
    const MyDragDropData data = payload({1}, m_list.get());
    auto other = std::make_unique<Task>();
    // The item pointer in the payload still matches a row of the list while the task no longer
    // does. The drop must compare both and leave the order alone.
    m_list->topLevelItem(1)->setData(0, TaskRole, QVariant::fromValue(other.get()));
    QVERIFY(dragTo(data, 4, true));
    QCOMPARE(names().join(QLatin1Char(' ')), QStringLiteral("0 1 2 3 4"));
}

void TestMyListWidget::foreignRowsOnlyShowPlaceholder()
{
    fill(3);
    MyListWidget source;
    source.setColumnCount(2);
    source.resize(400, 300);
    auto *item = new MyListWidgetItem(&source);
    item->setText(0, QStringLiteral("other"));
    Task task;
    item->setData(0, TaskRole, QVariant::fromValue(&task));
    QSignalSpy dropped(m_list.get(), &MyListWidget::taskDropped);
    QVERIFY(dragTo(payload({0}, &source), 1, false));
    // Three rows of its own and the placeholder at position 1.
    QCOMPARE(m_list->topLevelItemCount(), 4);
    QVERIFY(!MyListWidgetItem::taskOf(m_list->topLevelItem(1)));
    // The data that dragTo() sent died with that call, so the drop brings its own. No new enter
    // event is needed, as the drag was never ended by a leave.
    MyDragDropMimeData mime(payload({0}, &source));
    QDropEvent realDrop(pointBefore(1), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_list->viewport(), &realDrop);
    // The drop takes the placeholder away and copies nothing, and the source keeps its row.
    // taskDropped is emitted all the same.
    QCOMPARE(names().join(QLatin1Char(' ')), QStringLiteral("0 1 2"));
    QCOMPARE(source.topLevelItemCount(), 1);
    QCOMPARE(dropped.count(), 1);
}

void TestMyListWidget::fileDrops()
{
    QMimeData files;
    const QList<QUrl> urls = {QUrl::fromLocalFile(QStringLiteral("/tmp/a.bin")),
                              QUrl::fromLocalFile(QStringLiteral("/tmp/b c.bin"))};
    files.setUrls(urls);
    QSignalSpy spy(m_list.get(), &MyListWidget::filesDropped);
    // The list allows internal moves from init() on, yet files must be refused until
    // setFileDropEnabled() is called.
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_list->viewport(), &refused);
    QVERIFY(!refused.isAccepted());

    m_list->setFileDropEnabled(true);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_list->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_list->viewport(), &move);
    // Files get no placeholder, so the empty list stays empty during the move.
    QCOMPARE(m_list->topLevelItemCount(), 0);
    QDropEvent drop(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_list->viewport(), &drop);
    QCOMPARE(spy.count(), 1);
    // All the files arrive in one signal, in their order, with the space in the second name
    // intact.
    QCOMPARE(spy.at(0).at(0).value<QList<QUrl>>(), urls);
}

void TestMyListWidget::dragScroll()
{
    fill(60);
    m_list->setSortingEnabled(false);
    QScrollBar *bar = m_list->verticalScrollBar();
    QCOMPARE(bar->value(), 0);
    MyDragDropMimeData mime(payload({0}, m_list.get()));
    // 5 pixels above the lower edge, where a drag has to scroll the list; 60 rows of 21 pixels are
    // far more than fit.
    const QPoint nearBottom(20, m_list->viewport()->height() - 5);
    QDragEnterEvent enter(nearBottom, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_list->viewport(), &enter);
    for (int i = 0; i < 5; ++i) {
        QDragMoveEvent move(nearBottom, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_list->viewport(), &move);
    }
    // Five moves inside one 50 ms window make a single step.
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() > 0, 5000);
    // A step for each move would have taken the bar five steps down.
    QCOMPARE(bar->value(), bar->singleStep());
}

// Rows end at y 63: a press at 10 is on row 0, one at 73 is below them all. On a row the press
// belongs to dragging, so the band appears there only with dragging switched off.
void TestMyListWidget::rubberBand_data()
{
    QTest::addColumn<int>("pressY");
    QTest::addColumn<bool>("dragEnabled");
    QTest::addColumn<bool>("shown");
    QTest::newRow("on a row") << 10 << true << false;
    QTest::newRow("below the rows") << 21 * 3 + 10 << true << true;
    QTest::newRow("on a row, no dragging") << 10 << false << true;
}

void TestMyListWidget::rubberBand()
{
    QFETCH(int, pressY);
    QFETCH(bool, dragEnabled);
    QFETCH(bool, shown);
    fill(3);
    m_list->setDragDropEnabled(dragEnabled);
    // The band has to exist, hidden, before any press; the test looks it up once and follows its
    // visibility.
    auto *band = m_list->viewport()->findChild<QRubberBand *>();
    QVERIFY(band);
    QTest::mousePress(m_list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, pressY));
    QCOMPARE(band->isVisible(), shown);
    QTest::mouseRelease(m_list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, pressY));
    QVERIFY(!band->isVisible());
}

void TestMyListWidget::moveBelowRowsClearsSelection_data()
{
    QTest::addColumn<Qt::MouseButtons>("buttons");
    QTest::newRow("no button") << Qt::MouseButtons(Qt::NoButton);
    QTest::newRow("left button") << Qt::MouseButtons(Qt::LeftButton);
}

void TestMyListWidget::moveBelowRowsClearsSelection()
{
    QFETCH(Qt::MouseButtons, buttons);
    fill(3);
    // Moves without a button reach a list only while it tracks the mouse.
    m_list->viewport()->setMouseTracking(true);
    m_list->topLevelItem(1)->setSelected(true);
    // The middle of row 1, which is selected: the first move shows that moving over a row keeps
    // the selection.
    const QPoint onRow(20, 21 + 10);
    QMouseEvent moveOnRow(QEvent::MouseMove, onRow, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(m_list->viewport(), &moveOnRow);
    QCOMPARE(m_list->selectedItems().size(), 1);
    // y 93, 30 pixels below the end of the three rows.
    const QPoint below(20, 21 * 3 + 30);
    QMouseEvent moveBelow(QEvent::MouseMove, below, Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(m_list->viewport(), &moveBelow);
    QVERIFY(m_list->selectedItems().isEmpty());
}

void TestMyListWidget::dragStart_data()
{
    // The distance is added to the platform's own threshold: if that is 10, the moves are 12 and 8
    // pixels long.
    QTest::addColumn<bool>("withTasks");
    QTest::addColumn<int>("extraDistance");
    QTest::addColumn<bool>("started");
    QTest::newRow("far enough") << true << 2 << true;
    QTest::newRow("too short") << true << -2 << false;
    QTest::newRow("rows without tasks") << false << 2 << false;
}

void TestMyListWidget::dragStart()
{
    QFETCH(bool, withTasks);
    QFETCH(int, extraDistance);
    QFETCH(bool, started);
    if (withTasks) {
        fill(4);
    } else {
        for (int row = 0; row < 4; ++row)
            new MyListWidgetItem(m_list.get());
    }
    const QPoint press(20, 21 + 10);
    QTest::mousePress(m_list->viewport(), Qt::LeftButton, Qt::NoModifier, press);
    // Selected after the press, because the press on row 1 makes that row the selection and would
    // drop row 2 from it. The drag should then carry both.
    m_list->topLevelItem(2)->setSelected(true);
    const QPoint to = press + QPoint(0, QApplication::startDragDistance() + extraDistance);
    QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_list->viewport(), &move);
    // The drag is deleted later, so it can still be looked at here.
    const MyDragDropMimeData *mime = nullptr;
    for (QDrag *drag : m_list->findChildren<QDrag *>()) {
        // Stays null when no drag was made, which is what the two refused cases expect.
        if (auto *rows = qobject_cast<MyDragDropMimeData *>(drag->mimeData()))
            mime = rows;
    }
    QCOMPARE(mime != nullptr, started);
    if (!mime)
        return;
    const MyDragDropData data = mime->dragData();
    QCOMPARE(data.source.data(), m_list.get());
    QCOMPARE(data.items.size(), 2);
    QCOMPARE(data.tasks.size(), 2);
    // Full list width, and 42 pixels high for the two rows.
    QCOMPARE(data.picture.size(), QSize(m_list->width(), 2 * 21));
}

QTEST_MAIN(TestMyListWidget)
#include "tst_mylistwidget.moc"
