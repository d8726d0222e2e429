/*
 * Checks the row order of the task list and the percentage held by its progress bars. init() fills
 * a fresh list from the rows table, with a typed value in each column, and ties most items to a
 * Task whose status decides whether the row counts as queued. An ordinary sort orders the other
 * rows and leaves the queued ones at the bottom; a sort started with Ctrl held orders the queued
 * ones alone. Items hold plain pointers to tasks owned by m_tasks, so the list must be destroyed
 * before the tasks.
 */
#include "core/task.h"
#include "widgets/itemprogressbar.h"
#include "widgets/myheaderview.h"
#include "widgets/mylistwidget.h"
#include "widgets/mylistwidgetitem.h"

#include <QDateTime>
#include <QtTest>
#include <memory>

namespace {

// The values serve as column numbers; a new one also needs a higher count in init().
enum Column { Name, Size, SizeWithTime, Time, Progress, Date };

struct RowSpec
{
    const char *name;
    int status; // -1: a row without a task
    const char *size;
    const char *sizeWithTime;
    const char *time;
    ItemProgressBar bar;
    // Day of January 2024 for the date column.
    int day;
};

// Queued rows and the row without a task hold the values that would sort first, so a sort that
// ignored the queue rule would show it.
const RowSpec rows[] = {
        {"q1", Task::Queued, "1.00 B", "1.00 B (1s)", "1s", {0, false}, 1},
        {"run", Task::Running, "2.00 GB", "12.00 MB (1m:5s)", "5m", {40, false}, 13},
        {"none", -1, "0.00 B", "0.00 B", "0s", {1, false}, 10},
        {"pause", Task::Paused, "900.00 KB", "3.00 GB", "30s", {90, false}, 11},
        {"q2", Task::Queued, "0.00 B", "0.00 B", "0s", {2, false}, 2},
        {"done", Task::Done, "5.00 GB", "5.00 GB", "1h", {100, true}, 15},
        {"fail", Task::Failed, "3.00 GB", "900.00 KB (30s)", "2m", {10, false}, 12},
};

} // namespace

class TestMyListWidgetItem : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sortKeepsQueuedLast_data();
    void sortKeepsQueuedLast();
    void queueOnlySort();
    void progressFromBytes_data();
    void progressFromBytes();

private:
    QStringList names() const;
    void clickSection(int section, Qt::KeyboardModifiers modifiers);

    // Declared before m_tasks and so destroyed after it by default, which is why cleanup() resets
    // it first by hand.
    std::unique_ptr<MyListWidget> m_list;
    std::vector<std::unique_ptr<Task>> m_tasks;
};

void TestMyListWidgetItem::init()
{
    m_list = std::make_unique<MyListWidget>();
    m_list->setColumnCount(6);
    // With sorting on, filling in the rows could move them, and the queued rows are expected to
    // keep their insertion order.
    m_list->setSortingEnabled(false);
    for (const RowSpec &spec : rows) {
        auto *item = new MyListWidgetItem(m_list.get());
        item->setText(Name, QString::fromLatin1(spec.name));
        if (spec.status >= 0) {
            // Each Task has its own allocation, so growth of the vector leaves the pointers stored
            // in items valid.
            m_tasks.push_back(std::make_unique<Task>());
            m_tasks.back()->setStatus(Task::TaskStatus(spec.status));
            item->setData(Name, TaskRole, QVariant::fromValue(m_tasks.back().get()));
        }
        item->setText(Size, QString::fromLatin1(spec.size));
        item->setItemType(Size, MyListWidgetItem::Size);
        item->setText(SizeWithTime, QString::fromLatin1(spec.sizeWithTime));
        item->setItemType(SizeWithTime, MyListWidgetItem::SizeWithTime);
        item->setText(Time, QString::fromLatin1(spec.time));
        item->setItemType(Time, MyListWidgetItem::Time);
        item->setProgressColumn(Progress);
        item->setData(Progress, Qt::DisplayRole, QVariant::fromValue(spec.bar));
        const QDateTime at(QDate(2024, 1, spec.day), QTime(12, 0));
        item->setText(Date, at.toString(Qt::ISODate));
        // TaskRole carries the date here, while in the Name column the same role carries the task.
        item->setData(Date, TaskRole, at);
        item->setItemType(Date, MyListWidgetItem::DateTime);
    }
}

void TestMyListWidgetItem::cleanup()
{
    m_list.reset();
    m_tasks.clear();
}

QStringList TestMyListWidgetItem::names() const
{
    QStringList result;
    for (int row = 0; row < m_list->topLevelItemCount(); ++row)
        result << m_list->topLevelItem(row)->text(Name);
    return result;
}

void TestMyListWidgetItem::sortKeepsQueuedLast_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<Qt::SortOrder>("order");
    QTest::addColumn<QString>("expected");
    // The queued rows and the row without a task stand in insertion order, whichever direction is
    // sorted.
    const QString queued = QStringLiteral(" q1 none q2");
    struct Case
    {
        const char *tag;
        int column;
        const char *ascending;
    };
    // By text the times would run 1h, 2m, 30s, 5m; by duration they run 30s, 2m, 5m, 1h. Under
    // size with time, rows without a bracketed time come first even when larger: 3.00 GB and 5.00
    // GB stand ahead of 900.00 KB (30s).
    const Case cases[] = {
            {"text", Name, "done fail pause run"},
            {"size, 64-bit", Size, "pause run fail done"},
            {"size with time", SizeWithTime, "pause done fail run"},
            {"time", Time, "pause fail run done"},
            {"progress, finished last", Progress, "fail run pause done"},
            {"date", Date, "pause fail run done"},
    };
    for (const Case &c : cases) {
        const QString ascending = QString::fromLatin1(c.ascending);
        QStringList reversed = ascending.split(QLatin1Char(' '));
        std::reverse(reversed.begin(), reversed.end());
        QTest::addRow("%s, ascending", c.tag)
                << c.column << Qt::AscendingOrder << ascending + queued;
        QTest::addRow("%s, descending", c.tag)
                << c.column << Qt::DescendingOrder << reversed.join(QLatin1Char(' ')) + queued;
    }
}

void TestMyListWidgetItem::sortKeepsQueuedLast()
{
    QFETCH(int, column);
    QFETCH(Qt::SortOrder, order);
    QFETCH(QString, expected);
    m_list->sortItems(column, order);
    QCOMPARE(names().join(QLatin1Char(' ')), expected);
}

void TestMyListWidgetItem::clickSection(int section, Qt::KeyboardModifiers modifiers)
{
    QHeaderView *header = m_list->header();
    const QPoint pos(header->sectionViewportPosition(section) + 5, header->height() / 2);
    // A scroll area gets its mouse events through the viewport, so the click goes there. The list
    // has to be shown first, so that its sections are laid out.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, modifiers, pos);
}

void TestMyListWidgetItem::queueOnlySort()
{
    // Queued rows of growing size, in an order that a size sort changes.
    const char *sizes[] = {"3.00 KB", "1.00 KB", "2.00 KB"};
    for (const char *size : sizes) {
        auto *item = new MyListWidgetItem(m_list.get());
        item->setText(Name, QLatin1String("q ") + QLatin1String(size));
        m_tasks.push_back(std::make_unique<Task>());
        // No status is set, as a new Task is expected to count as queued.
        item->setData(Name, TaskRole, QVariant::fromValue(m_tasks.back().get()));
        item->setText(Size, QString::fromLatin1(size));
        item->setItemType(Size, MyListWidgetItem::Size);
    }
    m_list->resize(600, 400);
    m_list->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_list.get()));
    m_list->setSortingEnabled(true);
    m_list->sortItems(Name, Qt::AscendingOrder);
    // By size these four would run pause, run, fail, done or the reverse, so an ordinary size sort
    // could not leave this order unchanged.
    const QStringList unqueued = names().mid(0, 4);
    QCOMPARE(unqueued.join(QLatin1Char(' ')), QStringLiteral("done fail pause run"));

    clickSection(Size, Qt::ControlModifier);
    QCOMPARE(names().mid(0, 4), unqueued);
    // The header picks the direction of the click, so the expected list follows its indicator.
    const Qt::SortOrder order = m_list->header()->sortIndicatorOrder();
    QStringList queued = {
            QStringLiteral("q 1.00 KB"), QStringLiteral("q 2.00 KB"), QStringLiteral("q 3.00 KB")};
    if (order == Qt::DescendingOrder)
        std::reverse(queued.begin(), queued.end());
    QStringList sortedQueued;
    for (const QString &name : names()) {
        // The space keeps out q1 and q2, which are not in the expected list.
        if (name.startsWith(QLatin1String("q ")))
            sortedQueued << name;
    }
    QCOMPARE(sortedQueued, queued);

    // A click without Ctrl ends the queue-only mode and sorts by name; run stands above q1 in
    // either direction, since queued rows go last.
    clickSection(Name, Qt::NoModifier);
    QVERIFY(!static_cast<MyHeaderView *>(m_list->header())->isQueueOnlySort());
    QCOMPARE(m_list->sortColumn(), int(Name));
    QVERIFY(names().indexOf(QStringLiteral("run")) < names().indexOf(QStringLiteral("q1")));
}

void TestMyListWidgetItem::progressFromBytes_data()
{
    QTest::addColumn<qint64>("transferred");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("percent");
    QTest::newRow("half") << qint64(50) << qint64(100) << 50;
    QTest::newRow("rounds down") << qint64(999) << qint64(1000) << 99;
    // 3 GB is 3221225472, beyond a signed 32-bit value; casting the first factor makes the whole
    // product 64-bit.
    QTest::newRow("beyond 2 GB") << qint64(3) * 1024 * 1024 * 1024 << qint64(4) * 1024 * 1024 * 1024
                                 << 75;
    // 256 kept in 8 bits would turn into 0; the percentage has to stop at 100.
    QTest::newRow("256 % does not wrap") << qint64(256) << qint64(100) << 100;
    QTest::newRow("empty file") << qint64(0) << qint64(0) << 0;
    QTest::newRow("negative") << qint64(-5) << qint64(100) << 0;
    // Multiplying this by 100 would overflow qint64.
    QTest::newRow("huge") << std::numeric_limits<qint64>::max() << qint64(1) << 100;
}

void TestMyListWidgetItem::progressFromBytes()
{
    QFETCH(qint64, transferred);
    QFETCH(qint64, total);
    QFETCH(int, percent);
    const ItemProgressBar bar = ItemProgressBar::fromBytes(transferred, total, true);
    QCOMPARE(int(bar.percent), percent);
    // The flag comes from the argument and not from the percentage, so it holds even at 0 percent.
    QVERIFY(bar.done);
}

QTEST_MAIN(TestMyListWidgetItem)
#include "tst_mylistwidgetitem.moc"
