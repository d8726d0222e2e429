#include "app/adpagebound.h"

#include <QRegularExpression>

namespace {

// The elements the view never gives children.
bool childless(const QString &name)
{
    return name == QLatin1String("img") || name == QLatin1String("br")
            || name == QLatin1String("hr") || name == QLatin1String("meta");
}

// The view opens a table's parts and a list of definitions' items only inside the element they
// belong to, closing whatever is open between; anything else opens where it stands.
bool belongsIn(const QString &name, const QString &parent)
{
    if (name == QLatin1String("td") || name == QLatin1String("th"))
        return parent == QLatin1String("tr");
    if (name == QLatin1String("tr"))
        return parent == QLatin1String("table") || parent == QLatin1String("thead")
                || parent == QLatin1String("tbody") || parent == QLatin1String("tfoot");
    if (name == QLatin1String("thead") || name == QLatin1String("tbody")
        || name == QLatin1String("tfoot") || name == QLatin1String("caption"))
        return parent == QLatin1String("table");
    if (name == QLatin1String("dd"))
        return parent == QLatin1String("dt") || parent == QLatin1String("dl");
    if (name == QLatin1String("dt"))
        return parent == QLatin1String("dl");
    return true;
}

bool space(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')
            || c == QLatin1Char('\r') || c == QLatin1Char('\f');
}

// Where the view may break a line inside a run of text.
bool breaksWord(QChar c)
{
    const ushort code = c.unicode();
    return space(c) || (code >= 0x3400 && code <= 0x4dbf) || (code >= 0x4e00 && code <= 0x9fff);
}

// The elements that start a block of their own, so that no word runs on across them.
bool startsBlock(const QString &name)
{
    static const QStringList Blocks{"p",  "div", "br",         "td",  "th",     "li",  "ul", "ol",
                                    "dl", "dt",  "dd",         "h1",  "h2",     "h3",  "h4", "h5",
                                    "h6", "hr",  "blockquote", "pre", "center", "body"};
    return Blocks.contains(name);
}

} // namespace

bool AdPageBound::fits(const QString &html)
{
    return html.size() <= MaxLength && AdPageBound(html).scan();
}

// Every '<' that starts no comment or declaration opens an element, as it does in the view.
bool AdPageBound::scan()
{
    int text = 0;
    for (m_pos = m_html.indexOf(QLatin1Char('<')); m_pos >= 0;
         m_pos = m_html.indexOf(QLatin1Char('<'), m_pos)) {
        if (!countText(text, m_pos))
            return false;
        ++m_pos;
        skipSpace();
        if (at('!'))
            skipDeclaration();
        else if (at('/'))
            close();
        else if (!open())
            return false;
        text = m_pos;
    }
    return countText(text, m_html.size()) && m_stylePieces * m_elements <= MaxStyleWork;
}

bool AdPageBound::countText(int from, int to)
{
    countStyle(from, to);
    if (m_hidden) {
        m_hidden = false;
        return true;
    }
    m_text += to - from;
    for (int at = from; at < to && m_word <= MaxWord; ++at)
        m_word = breaksWord(m_html.at(at)) ? 0 : m_word + 1;
    return m_text <= MaxText && m_word <= MaxWord;
}

// Text inside a style element is its rules: each selector and each declaration is weighed
// against every element of the page. A rule's braces and the commas and semicolons between
// stand for its selectors and declarations.
void AdPageBound::countStyle(int from, int to)
{
    if (m_styles == 0)
        return;
    for (int at = from; at < to; ++at) {
        const QChar c = m_html.at(at);
        if (c == QLatin1Char('{') || c == QLatin1Char('}') || c == QLatin1Char(',')
            || c == QLatin1Char(';'))
            ++m_stylePieces;
    }
}

bool AdPageBound::at(char c) const
{
    return m_pos < m_html.size() && m_html.at(m_pos) == QLatin1Char(c);
}

void AdPageBound::skipSpace()
{
    while (m_pos < m_html.size() && space(m_html.at(m_pos)))
        ++m_pos;
}

// Past the tag's attributes. A '>' inside quotes ends it early here, which can only count more.
void AdPageBound::skipTag()
{
    const int end = m_html.indexOf(QLatin1Char('>'), m_pos);
    m_pos = end < 0 ? m_html.size() : end + 1;
}

void AdPageBound::skipDeclaration()
{
    if (m_html.midRef(m_pos, 3) != QLatin1String("!--")) {
        skipTag();
        return;
    }
    const int end = m_html.indexOf(QLatin1String("-->"), m_pos + 3);
    m_pos = end < 0 ? m_html.size() : end + 3;
}

QString AdPageBound::name()
{
    const int start = m_pos;
    while (m_pos < m_html.size() && !space(m_html.at(m_pos)) && !at('>') && !at('/') && !at('<')
           && !at('='))
        ++m_pos;
    return m_html.mid(start, m_pos - start).toLower();
}

// A closing tag closes the innermost open element of its name and all inside it; one that
// closes nothing is passed over.
void AdPageBound::close()
{
    ++m_pos;
    skipSpace();
    const QString closed = name();
    skipTag();
    const int found = m_open.lastIndexOf(closed);
    if (found >= 0)
        closeFrom(found);
}

// A paragraph or list item opened right inside another one closes it first.
bool AdPageBound::open()
{
    const int tagStart = m_pos;
    const QString opened = name();
    skipTag();
    if (++m_elements > MaxElements)
        return false;
    if (startsBlock(opened))
        m_word = 0;
    m_hidden = hidesText(tagStart);
    if (childless(opened))
        return true;
    if (!m_open.isEmpty() && m_open.last() == opened
        && (opened == QLatin1String("p") || opened == QLatin1String("li")))
        closeFrom(m_open.size() - 1);
    int parent = m_open.size() - 1;
    while (parent >= 0 && !belongsIn(opened, m_open.at(parent)))
        --parent;
    closeFrom(parent + 1);
    m_open << opened;
    if (opened == QLatin1String("table"))
        m_tables << Table();
    if (opened == QLatin1String("style"))
        ++m_styles;
    return m_open.size() <= MaxDepth && m_tables.size() <= MaxTableDepth
            && countCells(opened, tagStart);
}

void AdPageBound::closeFrom(int index)
{
    while (m_open.size() > index) {
        const QString closed = m_open.takeLast();
        if (closed == QLatin1String("table"))
            m_tables.removeLast();
        else if (closed == QLatin1String("style"))
            --m_styles;
    }
}

// A row or cell outside any table makes none.
bool AdPageBound::countCells(const QString &opened, int tagStart)
{
    const bool row = opened == QLatin1String("tr");
    const bool cell = opened == QLatin1String("td") || opened == QLatin1String("th");
    if (m_tables.isEmpty() || (!row && !cell))
        return true;
    Table &table = m_tables.last();
    m_cells -= table.rows * table.widest;
    if (row) {
        ++table.rows;
        table.columns = 0;
    } else {
        table.columns += spannedColumns(tagStart);
        table.widest = qMax(table.widest, table.columns);
    }
    m_cells += table.rows * table.widest;
    return m_cells <= MaxCells;
}

// The largest number after any "colspan" in the tag, at least 1, counted only to just beyond the
// bound. Each search stops at what is no part of its value, so the tag is read once.
int AdPageBound::spannedColumns(int tagStart) const
{
    const QStringRef tag = m_html.midRef(tagStart, m_pos - tagStart);
    int widest = 1;
    for (int at = tag.indexOf(QLatin1String("colspan"), 0, Qt::CaseInsensitive); at >= 0;
         at = tag.indexOf(QLatin1String("colspan"), at + 1, Qt::CaseInsensitive)) {
        int digit = at + 7;
        while (digit < tag.size() && QStringLiteral(" \t\r\n=\"'+").contains(tag.at(digit)))
            ++digit;
        qint64 span = 0;
        for (; digit < tag.size() && tag.at(digit).isDigit() && span <= MaxCells; ++digit)
            span = span * 10 + tag.at(digit).digitValue();
        widest = qMax(widest, int(qMin<qint64>(span, MaxCells + 1)));
    }
    return widest;
}

// Only a style or script tag whose end the view finds where the scan does, and which does not
// close itself: inside quotes the view reads past a '>' and may find a "/>" beyond it.
bool AdPageBound::hidesText(int tagStart) const
{
    static const QRegularExpression Plain(
            QStringLiteral("^(style|script)(\\s+type=\"text/(css|javascript)\")?\\s*>$"),
            QRegularExpression::CaseInsensitiveOption);
    return Plain.match(m_html.midRef(tagStart, m_pos - tagStart)).hasMatch();
}
