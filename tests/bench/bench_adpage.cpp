#include <QElapsedTimer>
#include <QTextBrowser>
#include <QVector>
#include <QtTest>

#include "app/adpagebound.h"
#include "app/adwidget.h"
#include "benchmode.h"
#include "recordingdesktopservices.h"

namespace {
const int Runs = quickBenchmarks() ? 3 : 10;
const double LayoutGoalMs = 100;
constexpr int Length = AdPageBound::MaxLength;
constexpr int Elements = AdPageBound::MaxElements;

// As many copies of before and after as the bound's elements allow (count, when given), each
// pair opening unitElements, with text between spread so that they come to length.
QString repeated(const QString &before,
                 const QString &after,
                 int unitElements,
                 int count = 0,
                 int length = Length)
{
    const int units = count > 0
            ? count
            : qMin(Elements / unitElements, length / int(before.size() + after.size() + 8));
    const int text = (length - units * (before.size() + after.size())) / units;
    const QString word = QStringLiteral("Premium ");
    const QString filler = word.repeated(text / word.size() + 1).left(text);
    return (before + filler + after).repeated(units);
}

QString paragraphs()
{
    return repeated(QStringLiteral("<p>"), QString(), 1);
}

constexpr int Cells = AdPageBound::MaxCells;

QString table(const QString &rows)
{
    return QStringLiteral("<table border=1>") + rows + QStringLiteral("</table>");
}

QString cellsOfOneRow()
{
    return table(QStringLiteral("<tr>")
                 + repeated(QStringLiteral("<td>"), QString(), 1, Cells, Length - 40));
}

// Twenty rows of ten cells.
QString grid()
{
    const QString cell = QStringLiteral("<td>") + QStringLiteral("Premium ").repeated(8);
    return table((QStringLiteral("<tr>") + cell.repeated(10)).repeated(Cells / 10));
}

// One cell spanning as many columns as the bound allows over all rows: the view fills every
// other row to that width.
QString spannedColumns()
{
    const int rows = 20;
    return table(QStringLiteral("<tr><td colspan=%1>Premium").arg(Cells / rows)
                 + QStringLiteral("<tr><td>Premium").repeated(rows - 1));
}

QString nestedTables(int count = 0)
{
    constexpr int Depth = AdPageBound::MaxTableDepth;
    return repeated(QStringLiteral("<table border=1><tr><td>").repeated(Depth),
                    QStringLiteral("</table>").repeated(Depth),
                    3 * Depth,
                    count > 0 ? count : Cells / Depth);
}

QString nestedDivs()
{
    constexpr int Depth = AdPageBound::MaxDepth;
    return repeated(QStringLiteral("<div style=\"margin: 2px\">").repeated(Depth),
                    QStringLiteral("</div>").repeated(Depth),
                    Depth);
}

// Divs left open to the depth the bound allows, the rest of the page paragraphs inside them.
QString unclosedDivs()
{
    constexpr int Divs = AdPageBound::MaxDepth - 1;
    const QString divs = QStringLiteral("<div>").repeated(Divs);
    return divs
            + repeated(QStringLiteral("<p>"), QString(), 1, Elements - Divs, Length - divs.size());
}

QString nestedLists()
{
    constexpr int Depth = AdPageBound::MaxDepth / 2;
    return repeated(QStringLiteral("<ul><li>").repeated(Depth),
                    QStringLiteral("</ul>").repeated(Depth),
                    2 * Depth);
}

QString oneParagraph()
{
    return repeated(QStringLiteral("<p>"), QString(), 1, 1);
}

// Rules that every element matches, as many as the bound allows with that many elements, and
// the rest of the page text in them.
QString styledElements(int elements)
{
    const QString rule = QStringLiteral("* { color: #123456; margin: 1px } ");
    constexpr int PiecesPerRule = 3;
    const int rules = int(AdPageBound::MaxStyleWork / elements / PiecesPerRule);
    const QString style
            = QStringLiteral("<style>") + rule.repeated(rules) + QStringLiteral("</style>");
    return style
            + repeated(QStringLiteral("<span>"),
                       QStringLiteral("</span>"),
                       1,
                       elements - 1,
                       Length - style.size());
}

AdInfo htmlAd(const QString &html)
{
    AdInfo ad;
    ad.url = html;
    ad.id = 1;
    ad.kind = AdKind::Html;
    ad.width = 300;
    ad.height = 250;
    return ad;
}

} // namespace

// Prints how long an advertisement's page at the bound's limits holds the window's thread: the
// bound's scan, the view's parse and its whole layout, and one paint.
class BenchAdPage : public QObject
{
    Q_OBJECT

private slots:
    void layout_data();
    void layout();

private:
    RecordingDesktopServices m_desktop;
};

void BenchAdPage::layout_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("paragraphs") << paragraphs();
    QTest::newRow("cells of one row") << cellsOfOneRow();
    QTest::newRow("table of 20 rows of 10 cells") << grid();
    QTest::newRow("a cell spanning columns that every row fills") << spannedColumns();
    QTest::newRow("tables nested to the limit") << nestedTables();
    QTest::newRow("tables nested to the limit around all the text") << nestedTables(1);
    QTest::newRow("divs nested to the limit") << nestedDivs();
    QTest::newRow("divs left open to the limit, paragraphs inside") << unclosedDivs();
    QTest::newRow("lists nested to the limit") << nestedLists();
    QTest::newRow("one paragraph") << oneParagraph();
    QTest::newRow("rules that every element matches") << styledElements(Elements);
    QTest::newRow("rules that every element matches, 100 elements") << styledElements(100);
}

void BenchAdPage::layout()
{
    QFETCH(QString, page);
    QVERIFY(AdPageBound::fits(page));
    QVector<double> times;
    for (int n = 0; n < Runs; ++n) {
        AdWidget widget;
        QElapsedTimer timer;
        timer.start();
        widget.setAd(htmlAd(page));
        auto *view = widget.findChild<QTextBrowser *>();
        QVERIFY(view);
        view->document()->pageCount();
        widget.grab();
        times << timer.nsecsElapsed() / 1e6;
    }
    const Spread ms = spread(times);
    qInfo("Ad page, %s (%d characters): median %.1f ms, most %.1f ms over %d runs "
          "(goal < %.0f ms: %s)",
          QTest::currentDataTag(),
          int(page.size()),
          ms.median,
          ms.max,
          Runs,
          LayoutGoalMs,
          goalText(ms.max < LayoutGoalMs));
}

QTEST_MAIN(BenchAdPage)
#include "bench_adpage.moc"
