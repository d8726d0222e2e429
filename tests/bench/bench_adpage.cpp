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
constexpr int Elements = AdPageBound::MaxElements;
constexpr int Cells = AdPageBound::MaxCells;

// Text of words as long as the bound lets through, chars in all.
QString words(int chars)
{
    const QString word = QString(AdPageBound::MaxWord, QLatin1Char('m')) + QLatin1Char(' ');
    return word.repeated(chars / word.size() + 1).left(chars);
}

// count copies of before and after (as many as the elements allow when 0), each pair opening
// unitElements, with the bound's text spread between them.
QString repeated(const QString &before, const QString &after, int unitElements, int count = 0)
{
    const int units = count > 0 ? count : Elements / unitElements;
    return (before + words(AdPageBound::MaxText / units) + after).repeated(units);
}

QString table(const QString &rows, const QString &attributes = QString())
{
    return QStringLiteral("<table border=1%1>%2</table>").arg(attributes, rows);
}

QString paragraphs()
{
    return repeated(QStringLiteral("<p>"), QString(), 1);
}

QString cellsOfOneRow()
{
    return table(QStringLiteral("<tr>") + repeated(QStringLiteral("<td>"), QString(), 1, Cells));
}

// Twenty rows of ten cells.
QString grid()
{
    const QString row = QStringLiteral("<tr>") + QStringLiteral("<td>").repeated(10);
    return table(repeated(row, QString(), 11, Cells / 10));
}

// One cell spanning as many columns as the bound allows over all rows: the view fills every
// other row to that width.
QString spannedColumns()
{
    const int rows = 20;
    return table(QStringLiteral("<tr><td colspan=%1>").arg(Cells / rows) + words(100)
                 + QStringLiteral("<tr><td>").repeated(rows - 1));
}

// A table one pixel wide: every word is wider than its line.
QString narrowTable()
{
    return table(QStringLiteral("<tr><td>") + words(AdPageBound::MaxText),
                 QStringLiteral(" width=1"));
}

QString nestedNarrowTables()
{
    constexpr int Depth = AdPageBound::MaxTableDepth;
    return QStringLiteral("<table width=1><tr><td>").repeated(Depth) + words(AdPageBound::MaxText);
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
                    Depth,
                    50);
}

// Divs left open to the depth the bound allows, the rest of the page paragraphs inside them.
QString unclosedDivs()
{
    constexpr int Divs = AdPageBound::MaxDepth - 1;
    return QStringLiteral("<div>").repeated(Divs)
            + repeated(QStringLiteral("<p>"), QString(), 1, Elements - Divs);
}

QString nestedLists()
{
    constexpr int Depth = AdPageBound::MaxDepth / 2;
    return repeated(QStringLiteral("<ul><li>").repeated(Depth),
                    QStringLiteral("</ul>").repeated(Depth),
                    2 * Depth);
}

// Letters wider than the view: each word is wider than its line.
QString largeLetters()
{
    return QStringLiteral("<p style=\"font-size: 400px\">") + words(AdPageBound::MaxText);
}

// The rest of the page's length in the elements' attributes.
QString longMarkup()
{
    const QString text = paragraphs();
    const int attribute = (AdPageBound::MaxLength - text.size()) / Elements - 10;
    return QString(text).replace(
            QStringLiteral("<p>"),
            QStringLiteral("<p title=\"%1\">").arg(QString(attribute, QLatin1Char('t'))));
}

// Rules that every element matches, as many as the bound allows with that many elements.
QString styledElements(int elements)
{
    const QString rule = QStringLiteral("* { color: #123456; margin: 1px } ");
    constexpr int PiecesPerRule = 3;
    const int rules = int(AdPageBound::MaxStyleWork / elements / PiecesPerRule);
    return QStringLiteral("<style>") + rule.repeated(rules) + QStringLiteral("</style>")
            + QStringLiteral("<span>mmm</span> ").repeated(elements - 1);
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
    QTest::newRow("paragraphs with long attributes") << longMarkup();
    QTest::newRow("cells of one row") << cellsOfOneRow();
    QTest::newRow("table of 20 rows of 10 cells") << grid();
    QTest::newRow("a cell spanning columns that every row fills") << spannedColumns();
    QTest::newRow("a table one pixel wide") << narrowTable();
    QTest::newRow("tables one pixel wide nested to the limit") << nestedNarrowTables();
    QTest::newRow("tables nested to the limit") << nestedTables();
    QTest::newRow("tables nested to the limit around all the text") << nestedTables(1);
    QTest::newRow("divs nested to the limit") << nestedDivs();
    QTest::newRow("divs left open to the limit, paragraphs inside") << unclosedDivs();
    QTest::newRow("lists nested to the limit") << nestedLists();
    QTest::newRow("one paragraph") << repeated(QStringLiteral("<p>"), QString(), 1, 1);
    QTest::newRow("letters wider than the view") << largeLetters();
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
