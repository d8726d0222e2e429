#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// What an advertisement's page may ask of the rich-text view's layout, measured in one pass over
// its HTML before the view parses it. The elements are counted as the view nests them: one left
// unclosed stays open, and only what the view closes by itself is closed.
class AdPageBound
{
public:
    // Characters of HTML; of its text (all that is outside tags, comments and the rules of a
    // plain style or script element), and of its longest word (a run of text that no space, CJK
    // ideograph or block's start breaks): the view lays out a word wider than its line one
    // character a line, each line going over the word again, and a table lays out each cell
    // several times. Then elements (every tag that opens one), elements open at once, tables
    // open at once, and the cells of all tables, a table's being its rows times its widest row's
    // columns (a cell spanning columns counts as that many; the view fills the shorter rows). An
    // ad page of a few tens of KB, a few hundred elements and modest nesting fits well within them.
    static constexpr int MaxLength = 64 * 1024;
    static constexpr int MaxText = 8 * 1024;
    static constexpr int MaxWord = 64;
    static constexpr int MaxElements = 2000;
    static constexpr int MaxDepth = 32;
    static constexpr int MaxTableDepth = 3;
    static constexpr int MaxCells = 200;
    // The pieces of the page's style rules (selectors and declarations) times its elements.
    static constexpr qint64 MaxStyleWork = 100000;

    static bool fits(const QString &html);

private:
    explicit AdPageBound(const QString &html)
        : m_html(html)
    {
    }

    bool scan();
    bool countText(int from, int to);
    void countStyle(int from, int to);
    bool hidesText(int tagStart) const;
    bool at(char c) const;
    void skipSpace();
    void skipTag();
    void skipDeclaration();
    QString name();
    void close();
    bool open();
    void closeFrom(int index);
    bool countCells(const QString &opened, int tagStart);
    int spannedColumns(int tagStart) const;

    const QString &m_html;
    int m_pos = 0;
    // The open elements, the innermost last; never more than the bound allows.
    QStringList m_open;
    int m_elements = 0;
    // The open tables, the innermost last.
    struct Table
    {
        int rows = 0;
        int columns = 0;
        int widest = 0;
    };
    QVector<Table> m_tables;
    int m_cells = 0;
    int m_styles = 0;
    qint64 m_stylePieces = 0;
    int m_text = 0;
    int m_word = 0;
    // The text up to the next tag is a plain style or script element's, which the view hides.
    bool m_hidden = false;
};
