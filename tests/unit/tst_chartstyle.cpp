/*
 * Checks the path of a chart's style text: a compact list of semicolon-separated fields is
 * expanded into full declarations, those are tested for validity, and a chart takes its colours
 * from them. Except for the two slots that read the preset list directly, the tests are
 * table-driven, with a _data slot filling rows that the slot of the same name runs on one by one.
 * No state passes between rows, since each one that needs a chart builds its own.
 */
#include <QtTest>

#include "widgets/performancechart.h"

// The chart's style language: the compact form, the validity test and which declarations apply.
class TestChartStyle : public QObject
{
    Q_OBJECT

private slots:
    void presetsExpandToValidStyles();
    void expandStyle_data();
    void expandStyle();
    void isValidStyle_data();
    void isValidStyle();
    void setStyle_data();
    void setStyle();
    void incompleteValues_data();
    void incompleteValues();
    void styleAtFallsBackToFirstPreset();
};

void TestChartStyle::presetsExpandToValidStyles()
{
    const QStringList presets = PerformanceChart::presetStyles();
    // Rows further down index presets 4, 6 and 12, and the fallback test takes 13 as the first
    // index out of range, so a change in the count reaches them too.
    QCOMPARE(presets.size(), 13);
    for (const QString &preset : presets) {
        const QString full = PerformanceChart::expandStyle(preset);
        // Text that expandStyle does not take as compact comes back unchanged, so this catches a
        // preset that was passed through instead of expanded.
        QVERIFY2(full.startsWith(QLatin1String("grid-strips-color: ")), qPrintable(full));
        // The compact form writes options and gradient attributes with an equals sign, and the
        // full form with a colon; one left over means a part was not converted.
        QVERIFY(!full.contains(QLatin1Char('=')));
        QVERIFY2(PerformanceChart::isValidStyle(full), qPrintable(full));
    }
}

void TestChartStyle::expandStyle_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expanded");

    // The second and third fields do not get declarations of their own: they become stops 0 and 1
    // of the one grid-background gradient. The options after the last field follow as
    // declarations, and the text ends without a line feed.
    QTest::newRow("preset 4 with options")
            << PerformanceChart::presetStyles().at(4)
            << QStringLiteral("grid-strips-color: rgb(1, 128, 64);\n"
                              "grid-background: qlineargradient(spread:pad, x1:0, y1:0, "
                              "x2:0, y2:1, stop:0 rgb(149, 198, 49), stop:1 rgb(105, 137, "
                              "41));\n"
                              "info-foreground-color: yellow;\n"
                              "info-background-color: black;\n"
                              "last-value-color: white;\n"
                              "data-color: yellow;\n"
                              "data-fill-color: transparent;\n"
                              "border-color: black;\n"
                              "draw-zero: false;\n"
                              "unit-alignment: bottom;");
    // Dropping the preset's last character must not alter the result, so a closing separator adds
    // no field.
    QTest::newRow("preset 12 trailing semicolon")
            << PerformanceChart::presetStyles().at(12)
            << PerformanceChart::expandStyle(PerformanceChart::presetStyles().at(12).chopped(1));
    // A gradient may stand as a field because its commas do not split it. Here it is the eighth,
    // data-fill-color, and its attributes change from x1=0 to x1:0 and from stop=1 red to stop:1
    // red.
    QTest::newRow("field 8 gradient")
            << QStringLiteral("a;b;c;d;e;f;g;qlineargradient(spread=pad, x1=0, stop=1 red);h")
            << QStringLiteral("grid-strips-color: a;\n"
                              "grid-background: qlineargradient(spread:pad, x1:0, y1:0, x2:0, "
                              "y2:1, stop:0 b, "
                              "stop:1 c);\n"
                              "info-foreground-color: d;\ninfo-background-color: "
                              "e;\nlast-value-color: f;\n"
                              "data-color: g;\ndata-fill-color: qlineargradient(spread:pad, x1:0, "
                              "stop:1 red);\n"
                              "border-color: h;");
    QTest::newRow("fields after the ninth ignored")
            << QStringLiteral("a;b;c;d;e;f;g;h;i;j;k")
            << PerformanceChart::expandStyle(QStringLiteral("a;b;c;d;e;f;g;h;i"));
    // Two fields are given and the other seven take defaults: white is stop 0, and the missing
    // third field gives stop 1 as rgb(105, 137, 41). Without options, no draw-zero or
    // unit-alignment line is written.
    QTest::newRow("short text fills empty fields")
            << QStringLiteral("red;white")
            << QStringLiteral("grid-strips-color: red;\n"
                              "grid-background: qlineargradient(spread:pad, x1:0, y1:0, x2:0, "
                              "y2:1, stop:0 white, stop:1 rgb(105, 137, 41));\n"
                              "info-foreground-color: rgb(255, 255, 0);\n"
                              "info-background-color: rgb(0, 0, 0);\n"
                              "last-value-color: rgb(255, 255, 255);\n"
                              "data-color: rgb(255, 255, 0);\n"
                              "data-fill-color: transparent;\n"
                              "border-color: rgb(0, 0, 0);");
    // A lone space counts as empty, like the third field. The ninth holds only an option, so the
    // default border colour goes in before the slash and the option is kept.
    QTest::newRow("blank fields and a border without colour")
            << QStringLiteral(" ;a;;b;c;d;e;f;/draw-zero=false")
            << PerformanceChart::expandStyle(
                       QStringLiteral("rgb(1, 128, 64);a;rgb(105, 137, 41);b;c;d;e;f;"
                                      "rgb(0, 0, 0)/draw-zero=false"));
    QTest::newRow("full form with a colon")
            << QStringLiteral("data-color: red; border-color: blue;")
            << QStringLiteral("data-color: red; border-color: blue;");
    // One colon anywhere, even inside an option's brackets, marks the text as already full, so it
    // is returned as it is in spite of its nine fields.
    QTest::newRow("colon hidden in compact text") << QStringLiteral("a;b;c;d;e;f;g;h;i/x=rgb(1:2)")
                                                  << QStringLiteral("a;b;c;d;e;f;g;h;i/x=rgb(1:2)");
    QTest::newRow("line feed") << QStringLiteral("a;\nb") << QStringLiteral("a;\nb");
    QTest::newRow("no semicolon") << QStringLiteral("red") << QStringLiteral("red");
    QTest::newRow("empty") << QString() << QString();
}

void TestChartStyle::expandStyle()
{
    QFETCH(QString, text);
    QFETCH(QString, expanded);
    QCOMPARE(PerformanceChart::expandStyle(text), expanded);
}

void TestChartStyle::isValidStyle_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    QTest::newRow("empty") << QString() << true;
    QTest::newRow("sheet") << QStringLiteral("PerformanceChart { data-color: red; }") << true;
    QTest::newRow("declarations only")
            << QStringLiteral("data-color: red; border-color: blue;") << true;
    // Validity is a matter of structure: a property the chart does not know still passes, while
    // the rows below fail on their braces alone.
    QTest::newRow("unknown names") << QStringLiteral("no-such-thing: 12px;") << true;
    QTest::newRow("closing brace too many") << QStringLiteral("data-color: red; }") << false;
    QTest::newRow("sheet closing brace too many")
            << QStringLiteral("* { data-color: red; } }") << false;
    QTest::newRow("opening brace unclosed") << QStringLiteral("* { data-color: red; } {") << false;
}

void TestChartStyle::isValidStyle()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(PerformanceChart::isValidStyle(text), valid);
}

void TestChartStyle::setStyle_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("border");
    QTest::addColumn<QColor>("infoBackground");
    QTest::addColumn<bool>("accepted");

    const QColor black(0, 0, 0);
    // Both colours differ from the default black, so a row that starts from this text shows
    // whether the old values were kept or reset.
    const QString red = QStringLiteral("border-color: red; info-background-color: red;");
    QTest::newRow("preset 6") << QString()
                              << PerformanceChart::expandStyle(
                                         PerformanceChart::presetStyles().at(6))
                              << QColor(130, 135, 144) << QColor(Qt::white) << true;
    QTest::newRow("first rule has a type selector")
            << QString()
            << QStringLiteral("PerformanceChart { border-color: red; } * { border-color: blue; }")
            << QColor(Qt::red) << black << true;
    // The first rule decides, not the more specific one as in CSS: the type selector comes second
    // here, and the border stays blue.
    QTest::newRow("type selector after the first rule")
            << QString()
            << QStringLiteral("* { border-color: blue; } PerformanceChart { border-color: red; }")
            << QColor(Qt::blue) << black << true;
    QTest::newRow("first rule has an id selector")
            << QString()
            << QStringLiteral("QWidget { border-color: red; } #x { border-color: blue; }")
            << QColor(Qt::red) << black << true;
    // The named colour green is (0, 128, 0), whereas Qt::green is (0, 255, 0), hence the explicit
    // numbers.
    QTest::newRow("id selector first")
            << QString()
            << QStringLiteral("#x { border-color: green; } QWidget { border-color: red; }")
            << QColor(0, 128, 0) << black << true;
    QTest::newRow("later declaration wins")
            << QString() << QStringLiteral("border-color: red; border-color: blue;")
            << QColor(Qt::blue) << black << true;
    // Property names are case-sensitive. The text is accepted although neither name matches, and
    // the earlier red gives way to the defaults.
    QTest::newRow("wrong letter case is unknown")
            << red << QStringLiteral("Border-Color: blue; INFO-background-color: blue;") << black
            << black << true;
    QTest::newRow("starts from the defaults")
            << red << QStringLiteral("data-color: blue;") << black << black << true;
    // Empty text is the exception to starting from the defaults: the colours stay red, yet
    // styleText() becomes empty.
    QTest::newRow("empty text changes nothing")
            << red << QString() << QColor(Qt::red) << QColor(Qt::red) << true;
    QTest::newRow("unbalanced braces") << red << QStringLiteral("border-color: blue; }")
                                       << QColor(Qt::red) << QColor(Qt::red) << false;
    // The fifth field is info-background-color, hence blue; the border is the ninth, which is
    // missing, so it falls back to black instead of keeping the earlier red.
    QTest::newRow("short compact text")
            << red << PerformanceChart::expandStyle(QStringLiteral("red;white;white;yellow;blue"))
            << black << QColor(Qt::blue) << true;
    QTest::newRow("a colour read as a bool stays a colour")
            << QString() << QStringLiteral("draw-zero: red; border-color: red;") << QColor(Qt::red)
            << black << true;
}

void TestChartStyle::setStyle()
{
    QFETCH(QString, before);
    QFETCH(QString, text);
    QFETCH(QColor, border);
    QFETCH(QColor, infoBackground);
    QFETCH(bool, accepted);

    PerformanceChart chart(nullptr, 205, 45, false);
    chart.setStyle(before);
    chart.setStyle(text);
    QCOMPARE(chart.borderBrush().color(), border);
    QCOMPARE(chart.infoBackgroundBrush().color(), infoBackground);
    // A refused text leaves the earlier one in place, so the stored text tells whether the new one
    // was accepted.
    QCOMPARE(chart.styleText(), accepted ? text : before);
}

void TestChartStyle::incompleteValues_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("border");
    QTest::addColumn<QColor>("infoBackground");
    const QColor black(0, 0, 0);
    // The third field is empty and would leave stop 1 of the grid gradient without a colour.
    QTest::newRow("empty gradient colour")
            << QStringLiteral(";Ming(for ISO1.0646);") << black << black;
    QTest::newRow("empty border before options")
            << QStringLiteral("red;red;red;red;blue;red;red;red;/draw-zero=false") << black
            << QColor(Qt::blue);
    // The whole border gradient is dropped, not just its bad stop, and the declaration after it
    // still applies.
    QTest::newRow("stop without colour")
            << QStringLiteral("border-color: qlineargradient(x1:0, stop:0 red, stop:1); "
                              "info-background-color: red;")
            << black << QColor(Qt::red);
    QTest::newRow("stop without position")
            << QStringLiteral("border-color: qlineargradient(stop:);") << black << black;
    QTest::newRow("attribute without value")
            << QStringLiteral("* { info-background-color: qradialgradient(cx:); }") << black
            << black;
}

// Qt's gradient reader runs past its text on a stop or attribute that lacks its value: such a
// value keeps its property's default, and an empty compact field stands for the default.
void TestChartStyle::incompleteValues()
{
    QFETCH(QString, text);
    QFETCH(QColor, border);
    QFETCH(QColor, infoBackground);
    const QString full = PerformanceChart::expandStyle(text);
    // These are the traces of an empty field put in as it stands: a declaration with no value, or
    // a gradient whose last stop ends right after its position.
    QVERIFY2(!full.contains(QLatin1String(": ;")) && !full.contains(QLatin1String(" )")),
             qPrintable(full));
    PerformanceChart chart(nullptr, 205, 45, false);
    chart.setStyle(full);
    // An incomplete value does not get the style refused: the text is kept whole, and only the
    // property concerned stays at its default.
    QCOMPARE(chart.styleText(), full);
    QCOMPARE(chart.borderBrush().color(), border);
    QCOMPARE(chart.infoBackgroundBrush().color(), infoBackground);
}

void TestChartStyle::styleAtFallsBackToFirstPreset()
{
    const QStringList presets = PerformanceChart::presetStyles();
    QCOMPARE(PerformanceChart::styleAt(12), presets.at(12));
    // With 13 presets, 12 is the last index; one past it and one below zero both give preset 0.
    QCOMPARE(PerformanceChart::styleAt(13), presets.at(0));
    QCOMPARE(PerformanceChart::styleAt(-1), presets.at(0));
}

QTEST_MAIN(TestChartStyle)
#include "tst_chartstyle.moc"
