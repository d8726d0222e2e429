/*
 * Checks AdPageBound::fits() on generated pages, many of them in pairs: one that sits at a bound
 * and one just beyond it. The pages are built by repeating a small piece, often with counts taken
 * from the class's own constants, so those rows follow when a bound changes. A page meant to fail
 * should cross one bound at most, or its row could pass for the wrong reason; realPage() adds a
 * page with everything mixed.
 */
#include <QtTest>

#include "app/adpagebound.h"

namespace {

QString times(const QString &piece, int count)
{
    return piece.repeated(count);
}

// An advertisement as a designer writes one: a head with its minified style, a banner table of
// a few rows, with inline styles and long addresses, paragraphs and a list, about 25 KB with a
// few hundred elements and a few KB of text.
QString realPage()
{
    QString page = QStringLiteral(
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Premium</title>"
            "<style type=\"text/css\">body{margin:0;padding:0}td.price{color:#c00;font-weight:"
            "bold;font-family:Verdana,Arial,Helvetica,sans-serif}</style></head><body><!-- banner "
            "--><table width=\"100%\" cellpadding=\"4\" style=\"border-collapse: collapse\">");
    // arg() fills all places marked %1, so the row number lands in the label, the address and the
    // image name alike.
    for (int row = 0; row < 12; ++row)
        page += QStringLiteral("<tr><td class=\"price\" style=\"padding: 4px 8px; border-bottom: "
                               "1px solid #ddd; background-color: #fafafa\">Plan %1</td><td "
                               "colspan=\"2\"><a href=\"http://example.com/buy?plan=%1&amp;"
                               "campaign=winter-offer-2026&amp;source=client-banner&amp;medium="
                               "popup\"><img src=\"http://cdn.example.com/images/plans/plan%1-"
                               "icon-32x32.png\" width=\"32\" height=\"32\" alt=\"\"> Buy</a>"
                               "</td></tr>\n")
                        .arg(row);
    page += QStringLiteral("</table><div class=\"text\">");
    for (int n = 0; n < 30; ++n)
        page += QStringLiteral("<p style=\"margin: 6px 0; font-size: 13px; line-height: 1.4\">"
                               "Faster downloads, no waiting, <b>more room</b> for your files and "
                               "no ads.<br>\n");
    page += QStringLiteral("<ul>")
            + times(QStringLiteral("<li style=\"color: #333\">More speed"), 40)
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
    // The piece has eight characters, so MaxText / 8 copies reach the bound exactly when it is a
    // multiple of eight; the letter added in the next row then goes one over.
    const QString words = times("Premium ", AdPageBound::MaxText / 8);
    QTest::newRow("text at its bound") << words << true;
    QTest::newRow("text beyond its bound") << words + "a" << false;
    const QString styled = "<b style=\"color: red; margin: 0 4px 0 4px; padding: 1px\">a</b> ";
    QTest::newRow("markup to the length")
            << times(styled, AdPageBound::MaxLength / styled.size()) << true;
    // Two characters, MaxLength - 2 spaces and the closing bracket make MaxLength + 1, in a single
    // element without text.
    QTest::newRow("markup beyond the length")
            << "<p" + QString(AdPageBound::MaxLength - 2, QLatin1Char(' ')) + ">" << false;
    const QString word(AdPageBound::MaxWord, QLatin1Char('x'));
    QTest::newRow("a word at its bound") << "a " + word + " b" << true;
    QTest::newRow("a word beyond its bound") << "a " + word + "x b" << false;
    // Inline elements run a word on; the view breaks a line between ideographs.
    QTest::newRow("a word over inline elements") << word + "<b>x</b>" << false;
    QTest::newRow("a word over a paragraph's start") << word + "<p>" + word << true;
    QTest::newRow("ideographs") << QString(4000, QChar(0x4e00)) << true;
    // The view hides a plain style's rules; one whose tag it reads otherwise may show them.
    const QString css = "<style>" + times("td.price{color:#c00}", 100) + "</style>";
    // The 100 rules are 2000 characters without a space, so they would count as one long word if
    // they were taken for text.
    QTest::newRow("a style's rules") << css << true;
    // mid(7) drops the plain opening tag and leaves the rules with their closing tag, for another
    // opening tag to be put before them.
    QTest::newRow("a style's rules in a plain tag")
            << "<STYLE type=\"text/css\">" + css.mid(7) << true;
    // The first '>' stands inside a quoted value, so where the tag ends depends on the reader, and
    // the rules have to be measured as text that may show.
    QTest::newRow("a style's rules in a tag with quotes")
            << "<style x=\">\" />" + css.mid(7) << false;
    QTest::newRow("a script's text")
            << "<script>" + times("var_a=1;", 200) + "</script><p>" + word << true;
    // The space after each piece keeps the letters from joining into one word, and closing tags
    // are not counted.
    QTest::newRow("elements at the count") << times("<b>a</b> ", AdPageBound::MaxElements) << true;
    QTest::newRow("elements beyond the count")
            << times("<b>a</b> ", AdPageBound::MaxElements + 1) << false;
    QTest::newRow("line breaks beyond the count")
            << times("<br>", AdPageBound::MaxElements + 1) << false;
    // A '<' opens an element in the view, text or not, up to the next '>' or the end.
    QTest::newRow("less-than signs beyond the count")
            << times("a < b > ", AdPageBound::MaxElements + 1) << false;
    // The tag is not closed, so the rest of the page belongs to it and adds no depth.
    QTest::newRow("a tag left open runs to the end") << "<a " + times("<div", Depth + 1) << true;

    QTest::newRow("divs open to the depth") << times("<div>", Depth) << true;
    QTest::newRow("divs open beyond the depth") << times("<div>", Depth + 1) << false;
    QTest::newRow("divs closed in turn") << times("<div>a</div>", 1000) << true;
    QTest::newRow("closing tags of other elements close no div")
            << times("<div></span></p>", Depth + 1) << false;
    // Each round leaves three elements open inside the div; if its end closed the div alone, the
    // depth would grow to 1500.
    QTest::newRow("a div's end closes what it holds")
            << times("<div><b><i><span>a</div>", 500) << true;
    QTest::newRow("self-closed elements still open") << times("<span/>", Depth + 1) << false;
    QTest::newRow("line breaks open nothing") << times("<div><br><img src=a><hr>", Depth) << true;
    QTest::newRow("paragraphs left open follow each other") << times("<p>a", 1000) << true;
    // The open b keeps the next paragraph inside the last one, two levels a round: for a depth of
    // 10, six rounds make 12.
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
    // The page has 100 elements, the style and 99 spans, and a rule has three pieces, so one rule
    // costs 300. Rounded down, the count stays within MaxStyleWork, and one rule more exceeds it.
    const int rules = int(AdPageBound::MaxStyleWork / 100 / 3);
    const QString spans = times("<span>a</span> ", 99);
    QTest::newRow("style rules at the bound")
            << "<style>" + times(rule, rules) + "</style>" + spans << true;
    QTest::newRow("style rules beyond the bound")
            << "<style>" + times(rule, rules + 1) + "</style>" + spans << false;
    QTest::newRow("braces outside a style weigh nothing")
            << times("{a, b; c} ", 600) + spans << true;
    QTest::newRow("tables nested to the depth") << times(table, Tables) << true;
    QTest::newRow("tables nested beyond the depth") << times(table, Tables + 1) << false;
    // Each closed table leaves one cell, so the total reaches the bound while the nesting stays at
    // one.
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
    // Capitals, spaces around the equals sign and single quotes must not hide the span.
    QTest::newRow("a span beyond the bound")
            << QStringLiteral("<table><tr><td COLSPAN = '%1'>").arg(Cells + 1) << false;
    // 5000 digits overflow any integer type, and the span has to end up too large instead of
    // wrapping round or reading as 0.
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
