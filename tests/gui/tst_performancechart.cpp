/*
 * Checks what a PerformanceChart draws by grabbing it and reading pixels. The tests up to
 * frameLeftEdge build a Chart, whose style from plainStyle hides what is not under test, feed it
 * samples through add, and compare the grab with computed positions, a drawn reference or an
 * earlier grab. The last two put the chart on a ChartToolBar, since there the bar and its palette
 * affect the colours as well. Samples also decide the scale, so one new value can shift the whole
 * curve.
 */
#include <QtTest>

#include <QPainter>

#include "recordingdesktopservices.h"
#include "widgets/charttoolbar.h"
#include "widgets/performancechart.h"

namespace {

// Everything transparent on a white ground, so each test turns on only what it looks at.
QString plainStyle(const QString &extra)
{
    // The extra declarations come last and often name a property already set here, so the tests
    // rely on the later declaration winning.
    return QStringLiteral("grid-strips-color: transparent; grid-background: white;"
                          "info-foreground-color: transparent; info-background-color: transparent;"
                          "last-value-color: transparent; data-color: transparent;"
                          "data-fill-color: transparent; border-color: transparent;")
            + extra;
}

// The tests use absolute coordinates that hold for this size only: columns run from 0 to 204 and
// rows from 0 to 44.
struct Chart
{
    explicit Chart(const QString &style, bool preview = false)
        : view(nullptr, 205, 45, preview)
    {
        view.setStyle(style);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }
    void add(int value, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            view.addValue(value);
    }
    // QImage counts images of different formats as unequal, so every grab is brought to the format
    // that maximumLabel uses for its reference.
    QImage grab() { return view.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    PerformanceChart view;
};

} // namespace

class TestPerformanceChart : public QObject
{
    Q_OBJECT

private slots:
    void curveFollowsTheScale_data();
    void curveFollowsTheScale();
    void maximumLabel_data();
    void maximumLabel();
    void zerosStandStill();
    void zeroRunNeedsMoreThanTwelveSamples();
    void labelAlignment_data();
    void labelAlignment();
    void dataReachesTheLeftEdgeWithoutInfo();
    void frameLeftEdge();
    void toolBarTakesTheChartsColours();
    void lastValueStandsOutFromThePalette_data();
    void lastValueStandsOutFromThePalette();

private:
    RecordingDesktopServices m_desktop;
};

void TestPerformanceChart::curveFollowsTheScale_data()
{
    QTest::addColumn<int>("newest");
    QTest::addColumn<int>("lineY");

    // y = H - (H - 1) * 25 / scale with H = 45
    QTest::newRow("scale 50") << 25 << 23;
    // 51 does not fit a scale of 50, so the scale becomes 100 and the older 25s drop from 45 - 44
    // * 25 / 50 = 23 to 45 - 44 * 25 / 100 = 34.
    QTest::newRow("scale 100") << 51 << 34;
}

void TestPerformanceChart::curveFollowsTheScale()
{
    QFETCH(int, newest);
    QFETCH(int, lineY);

    Chart chart(plainStyle(QStringLiteral("data-color: red; data-fill-color: blue;")));
    // Enough samples for the curve to pass x = 100, so the column read there holds a 25 and not
    // the newest value.
    chart.add(25, 80);
    chart.add(newest);
    const QImage image = chart.grab();
    const int x = 100;
    QCOMPARE(image.pixelColor(x, lineY), QColor(Qt::red));
    // Four rows clear the line's thickness on both sides: background above it, fill below it, and
    // the fill goes down to the last row.
    QCOMPARE(image.pixelColor(x, lineY - 4), QColor(Qt::white));
    QCOMPARE(image.pixelColor(x, lineY + 4), QColor(Qt::blue));
    QCOMPARE(image.pixelColor(x, 44), QColor(Qt::blue));
}

void TestPerformanceChart::maximumLabel_data()
{
    QTest::addColumn<QList<int>>("samples");
    QTest::addColumn<QString>("label");

    QTest::newRow("49") << QList<int>{49} << QStringLiteral("50");
    QTest::newRow("50") << QList<int>{50} << QStringLiteral("50");
    QTest::newRow("51") << QList<int>{51} << QStringLiteral("100");
    QTest::newRow("zeros") << QList<int>{0, 0, 0} << QStringLiteral("0");
    // A chart without samples still holds its anchor, which must not raise the maximum above 0.
    QTest::newRow("anchor does not count") << QList<int>{} << QStringLiteral("0");
}

void TestPerformanceChart::maximumLabel()
{
    QFETCH(QList<int>, samples);
    QFETCH(QString, label);

    Chart chart(plainStyle(
            QStringLiteral("info-foreground-color: black; draw-unit: false; draw-zero: 0;")));
    for (int sample : samples)
        chart.add(sample);

    QImage expected(chart.view.size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    QPainter painter(&expected);
    // The reference uses the view's own transform, the viewport's font and the label's pixel size,
    // so the text is rasterised alike and the images can be compared exactly.
    painter.setTransform(chart.view.viewportTransform());
    QFont font = chart.view.viewport()->font();
    font.setPixelSize(9);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(1, 1, 19, 43), Qt::AlignRight | Qt::AlignTop, label);
    painter.end();

    // Takes in the whole text area, columns 1 to 19, and leaves the rest of the chart out of the
    // comparison.
    const QRect labels(0, 0, 22, 45);
    QCOMPARE(chart.grab().copy(labels), expected.copy(labels));
}

void TestPerformanceChart::zerosStandStill()
{
    Chart chart(plainStyle(QStringLiteral("grid-strips-color: black; data-color: red;")));
    chart.add(7, 3);
    // With the anchor and the three sevens the chart now holds sixteen samples, the last twelve of
    // them zero, so one more zero must change nothing.
    chart.add(0, 12);
    const QImage still = chart.grab();
    chart.add(0);
    QCOMPARE(chart.grab(), still);
    chart.add(5);
    const QImage moved = chart.grab();
    QVERIFY(moved != still);
    // The maximum is still below 50, so the new 5 lies at 45 - 44 * 5 / 50 = 40.6, in row 40 near
    // the right edge.
    QCOMPARE(moved.pixelColor(202, 40), QColor(Qt::red));
}

// Twelve samples of zero, the anchor among them, are not yet more than twelve.
void TestPerformanceChart::zeroRunNeedsMoreThanTwelveSamples()
{
    // The curve is transparent, so a shift of the grid strips is the only thing that can tell two
    // grabs apart.
    Chart chart(plainStyle(QStringLiteral("grid-strips-color: black;")));
    chart.add(0, 11);
    const QImage twelve = chart.grab();
    // This zero is the thirteenth sample and still moves the grid; the next one finds more than
    // twelve and leaves the picture as it is.
    chart.add(0);
    const QImage thirteen = chart.grab();
    QVERIFY(thirteen != twelve);
    chart.add(0);
    QCOMPARE(chart.grab(), thirteen);
}

void TestPerformanceChart::labelAlignment_data()
{
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<int>("alignment");

    const QString lastValue = QStringLiteral("last-value-color: black;");
    const QRect lastValueArea(0, 0, 201, 45);
    QTest::newRow("last value, default")
            << lastValue << lastValueArea << int(Qt::AlignRight | Qt::AlignBottom);
    QTest::newRow("last value, left center")
            << lastValue + "last-value-alignment: left center;" << lastValueArea
            << int(Qt::AlignLeft | Qt::AlignVCenter);
    const QString maxValue
            = QStringLiteral("info-foreground-color: black; draw-unit: false; draw-zero: false;");
    const QRect labels(1, 1, 19, 43);
    QTest::newRow("max value, default") << maxValue << labels << int(Qt::AlignRight | Qt::AlignTop);
    // A single center applies to both axes, so both centring checks run for this row.
    QTest::newRow("max value, center")
            << maxValue + "max-value-alignment: center;" << labels << int(Qt::AlignCenter);
}

// Where the dark pixels of a label lie within its area.
void TestPerformanceChart::labelAlignment()
{
    QFETCH(QString, extra);
    QFETCH(QRect, area);
    QFETCH(int, alignment);
    Chart chart(plainStyle(extra));
    chart.add(40);
    const QImage image = chart.grab();
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // Uniting single pixels gives the bounding box of the text; the threshold leaves out
            // the faint edges of smoothed glyphs.
            if (qGray(image.pixel(x, y)) < 128)
                ink |= QRect(x, y, 1, 1);
        }
    }
    QVERIFY(!ink.isEmpty());
    const QPoint offset = ink.center() - area.center();
    // Each flag is checked on its own, with a few pixels allowed for the space around glyphs. For
    // the default last value the ink must reach column 200 - 4 = 196 and row 44 - 5 = 39.
    if (alignment & Qt::AlignLeft)
        QVERIFY2(ink.left() <= area.left() + 3, qPrintable(QString::number(ink.left())));
    if (alignment & Qt::AlignRight)
        QVERIFY2(ink.right() >= area.right() - 4, qPrintable(QString::number(ink.right())));
    if (alignment & Qt::AlignHCenter)
        QVERIFY2(qAbs(offset.x()) <= 2, qPrintable(QString::number(offset.x())));
    if (alignment & Qt::AlignTop)
        QVERIFY2(ink.top() <= area.top() + 4, qPrintable(QString::number(ink.top())));
    if (alignment & Qt::AlignBottom)
        QVERIFY2(ink.bottom() >= area.bottom() - 5, qPrintable(QString::number(ink.bottom())));
    if (alignment & Qt::AlignVCenter)
        QVERIFY2(qAbs(offset.y()) <= 3, qPrintable(QString::number(offset.y())));
}

void TestPerformanceChart::dataReachesTheLeftEdgeWithoutInfo()
{
    // With the info text transparent its column is given up to the curve, which reaches x = 5. Row
    // 23 is where 25 lies on a scale of 50.
    Chart hidden(plainStyle(QStringLiteral("data-color: red;")));
    hidden.add(25, 80);
    QCOMPARE(hidden.grab().pixelColor(5, 23), QColor(Qt::red));

    Chart shown(plainStyle(QStringLiteral("data-color: red; info-foreground-color: black;")));
    shown.add(25, 80);
    QCOMPARE(shown.grab().pixelColor(5, 23), QColor(Qt::white));
    QCOMPARE(shown.grab().pixelColor(30, 23), QColor(Qt::red));
}

void TestPerformanceChart::frameLeftEdge()
{
    const QString style
            = plainStyle(QStringLiteral("border-color: red; info-background-color: blue;"));
    Chart main(style);
    // The main chart has its info background in column 0 where the preview has its frame, although
    // both share one style.
    QCOMPARE(main.grab().pixelColor(0, 20), QColor(Qt::blue));
    QCOMPARE(main.grab().pixelColor(100, 0), QColor(Qt::red));
    Chart preview(style, true);
    QCOMPARE(preview.grab().pixelColor(0, 20), QColor(Qt::red));
}

void TestPerformanceChart::toolBarTakesTheChartsColours()
{
    ChartToolBar bar(nullptr);
    bar.resize(160, 30);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    const QColor window = bar.palette().window().color();
    // The same two pixels are read before and after the chart is added, so the change of colour
    // can only come from the chart.
    QImage empty = bar.grab().toImage();
    QCOMPARE(empty.pixelColor(150, 15), window);
    QCOMPARE(empty.pixelColor(159, 29), window);

    auto *chart = new PerformanceChart(&bar, 40, 20, false);
    // The bar is the parent and deletes the chart, so the test must not.
    chart->setStyle(PerformanceChart::expandStyle(PerformanceChart::presetStyles().at(6)));
    bar.addWidget(chart);
    const QImage painted = bar.grab().toImage();
    QCOMPARE(painted.pixelColor(150, 15), QColor(Qt::white));
    QCOMPARE(painted.pixelColor(159, 29), QColor(130, 135, 144));
}

void TestPerformanceChart::lastValueStandsOutFromThePalette_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QColor>("caption");

    // The first preset is white on glass; this desktop has none behind the window.
    QTest::newRow("white on the default palette") << 0 << false << QColor(Qt::black);
    QTest::newRow("white on a dark palette") << 0 << true << QColor(Qt::white);
    QTest::newRow("black on the default palette") << 1 << false << QColor(Qt::black);
    QTest::newRow("black on a dark palette") << 1 << true << QColor(Qt::white);
    // An opaque grid of its own keeps the style's colours.
    QTest::newRow("white on its own green") << 4 << true << QColor(Qt::white);
}

// The extreme pixel of the last value's corner, "0 KB/s", against the palette's window.
void TestPerformanceChart::lastValueStandsOutFromThePalette()
{
    QFETCH(int, preset);
    QFETCH(bool, dark);
    QFETCH(QColor, caption);
    ChartToolBar bar(nullptr);
    if (dark) {
        QPalette palette = bar.palette();
        // This window colour has a grey value of 53, far from the 195 a white caption must exceed,
        // so the background alone cannot pass for the text.
        palette.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
        palette.setColor(QPalette::WindowText, Qt::white);
        bar.setPalette(palette);
    }
    bar.resize(220, 45);
    auto *chart = new PerformanceChart(&bar, 205, 45, false);
    chart->setStyle(PerformanceChart::expandStyle(PerformanceChart::presetStyles().at(preset)));
    bar.addWidget(chart);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));

    const QImage image = bar.grab().toImage();
    const QPoint corner = chart->geometry().bottomRight();
    // Starts at the far end from the caption's colour, so the search moves towards it: the
    // brightest pixel for white, the darkest for black.
    int extreme = caption == Qt::white ? 0 : 255;
    // Clear of the curve, which lies along the bottom and the right edge.
    for (int y = corner.y() - 12; y <= corner.y() - 2; ++y) {
        for (int x = corner.x() - 40; x <= corner.x() - 4; ++x) {
            const int grey = qGray(image.pixel(x, y));
            extreme = caption == Qt::white ? qMax(extreme, grey) : qMin(extreme, grey);
        }
    }
    // Small smoothed text may not reach its full colour, so a black caption passes below 60 and a
    // white one above 195.
    QVERIFY2(qAbs(extreme - qGray(caption.rgb())) < 60, qPrintable(QString::number(extreme)));
}

QTEST_MAIN(TestPerformanceChart)
#include "tst_performancechart.moc"
