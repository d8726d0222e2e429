#include <QtTest>

#include "app/adpagebound.h"

namespace {

QString times(const QString &piece, int count)
{
    return piece.repeated(count);
}

// An advertisement as a designer writes one: a head with its style, a banner table of a few
// rows, paragraphs and a list, about 30 KB with a few hundred elements.
QString realPage()
{
    QString page = QStringLiteral(
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Premium</title>"
            "<style>body { margin: 0 } td.price { color: #c00; font-weight: bold }</style>"
            "</head><body><!-- banner --><table width=\"100%\" cellpadding=\"4\">");
    for (int row = 0; row < 12; ++row)
        page += QStringLiteral("<tr><td class=\"price\">Plan %1</td><td colspan=\"2\"><a "
                               "href=\"http://example.com/buy?plan=%1\"><img src=\"plan%1.png\" "
                               "width=\"32\" height=\"32\"> Buy</a></td></tr>")
                        .arg(row);
    page += QStringLiteral("</table><div class=\"text\">");
    for (int n = 0; n < 150; ++n)
        page += QStringLiteral("<p>Faster downloads, no waiting, <b>more room</b> for your files "
                               "and no ads: the premium account gives you everything the free "
                               "one does, and more, for a small price each month.<br>");
    page += QStringLiteral("<ul>") + times(QStringLiteral("<li>More speed"), 40)
            + QStringLiteral("</ul></div></body></html>");
    return page;
}

} // namespace

// The pre-scan of an advertisement's page: what the view's layout would be asked is measured
// the way the view nests the elements.
class TestAdPageBound : public QObject
{
    Q_OBJECT

private slots:
    void pages_data();
    void pages();
};

void TestAdPageBound::pages_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("fits");
    constexpr int Depth = AdPageBound::MaxDepth;
    constexpr int Tables = AdPageBound::MaxTableDepth;
    constexpr int Cells = AdPageBound::MaxCells;
    const QString table = QStringLiteral("<table><tr><td>");

    QTest::newRow("an ad page as written") << realPage() << true;
    QTest::newRow("plain text at the length")
            << QString(AdPageBound::MaxLength, QLatin1Char('a')) << true;
    QTest::newRow("plain text beyond the length")
            << QString(AdPageBound::MaxLength + 1, QLatin1Char('a')) << false;
    QTest::newRow("elements at the count") << times("<b>a</b>", AdPageBound::MaxElements) << true;
    QTest::newRow("elements beyond the count")
            << times("<b>a</b>", AdPageBound::MaxElements + 1) << false;
    QTest::newRow("line breaks beyond the count")
            << times("<br>", AdPageBound::MaxElements + 1) << false;
    // A '<' opens an element in the view, text or not, up to the next '>' or the end.
    QTest::newRow("less-than signs beyond the count")
            << times("a < b > ", AdPageBound::MaxElements + 1) << false;
    QTest::newRow("a tag left open runs to the end") << "<a " + times("<div", Depth + 1) << true;

    QTest::newRow("divs open to the depth") << times("<div>", Depth) << true;
    QTest::newRow("divs open beyond the depth") << times("<div>", Depth + 1) << false;
    QTest::newRow("divs closed in turn") << times("<div>a</div>", 1000) << true;
    QTest::newRow("closing tags of other elements close no div")
            << times("<div></span></p>", Depth + 1) << false;
    QTest::newRow("a div's end closes what it holds")
            << times("<div><b><i><span>a</div>", 500) << true;
    QTest::newRow("self-closed elements still open") << times("<span/>", Depth + 1) << false;
    QTest::newRow("line breaks open nothing") << times("<div><br><img src=a><hr>", Depth) << true;
    QTest::newRow("paragraphs left open follow each other") << times("<p>a", 1000) << true;
    QTest::newRow("paragraphs open inside others") << times("<p><b>", Depth / 2 + 1) << false;
    QTest::newRow("list items left open") << "<ul>" + times("<li>a", 1000) + "</ul>" << true;
    QTest::newRow("rows and cells left open")
            << "<table>" + times("<tr>" + times("<td>a", 9), 20) + "</table>" << true;
    QTest::newRow("definitions left open") << "<dl>" + times("<dt>a<dd>b", 500) + "</dl>" << true;
    QTest::newRow("tag names in capitals") << times("<DIV>a</div>", 1000) << true;
    QTest::newRow("a comment hides its tags") << "<!-- " + times("<div>", 1000) + " -->" << true;
    QTest::newRow("an unclosed comment runs to the end") << "<!-- " + times("<div>", 1000) << true;
    QTest::newRow("a declaration hides nothing after it")
            << "<!DOCTYPE html>" + times("<div>", Depth + 1) << false;

    // Three pieces a rule: two selectors and a declaration; each weighs on every element.
    const QString rule = QStringLiteral("a, b { color: red } ");
    const int rules = int(AdPageBound::MaxStyleWork / 100 / 3);
    const QString spans = times("<span>a</span>", 99);
    QTest::newRow("style rules at the bound")
            << "<style>" + times(rule, rules) + "</style>" + spans << true;
    QTest::newRow("style rules beyond the bound")
            << "<style>" + times(rule, rules + 1) + "</style>" + spans << false;
    QTest::newRow("braces outside a style weigh nothing")
            << times("{a, b; c}", 3000) + spans << true;
    QTest::newRow("tables nested to the depth") << times(table, Tables) << true;
    QTest::newRow("tables nested beyond the depth") << times(table, Tables + 1) << false;
    QTest::newRow("tables closed in turn") << times(table + "a</table>", Cells) << true;
    QTest::newRow("cells at the bound")
            << "<table>" + times("<tr>" + times("<td>a", 10), Cells / 10) << true;
    QTest::newRow("cells beyond the bound")
            << "<table>" + times("<tr>" + times("<td>a", 10), Cells / 10 + 1) << false;
    QTest::newRow("cells over tables beyond the bound")
            << times(table + "a</table>", Cells + 1) << false;
    // The view widens every row to the widest one.
    QTest::newRow("one wide row beyond the bound")
            << QStringLiteral("<table><tr><td colspan=\"%1\">").arg(Cells / 2)
                    + times("<tr><td>", 2)
            << false;
    QTest::newRow("a span beyond the bound")
            << QStringLiteral("<table><tr><td COLSPAN = '%1'>").arg(Cells + 1) << false;
    QTest::newRow("a span of many digits")
            << "<table><tr><td colspan=" + QString(5000, QLatin1Char('9')) + ">" << false;
    QTest::newRow("cells outside a table make none") << times("<tr><td>a", Cells + 1) << true;
}

void TestAdPageBound::pages()
{
    QFETCH(QString, html);
    QFETCH(bool, fits);
    QCOMPARE(AdPageBound::fits(html), fits);
}

QTEST_MAIN(TestAdPageBound)
#include "tst_adpagebound.moc"
