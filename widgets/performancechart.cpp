/*
 * Plots a scrolling line of recent values over a moving grid, with a caption for the newest value
 * and a strip of labels on the left. addValue appends a sample, updateChart recomputes the scale
 * and shifts the grid, and the repaint draws grid, data and labels in the foreground over a cached
 * background. Looks come from a style sheet text: setStyle parses it and fills the brush, switch
 * and alignment arrays that the drawing methods read. Compact styles, such as the presets, must go
 * through expandStyle first, because setStyle does not expand them.
 */
#include "widgets/performancechart.h"

#include <QGraphicsScene>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVariant>
#include <QtMath>
#include <QtGui/private/qcssparser_p.h>

#include "core/settingskeys.h"
#include "core/tools.h"
#include "widgets/glass.h"

namespace {

// A name's position here is used directly as the index into m_brushes, so the order must match the
// BrushProperty values used elsewhere. The two lists below are tied to m_draw and m_alignments in
// the same way.
const char *const brushNames[] = {"grid-strips-color",
                                  "grid-background",
                                  "info-foreground-color",
                                  "info-background-color",
                                  "last-value-color",
                                  "data-color",
                                  "data-fill-color",
                                  "border-color"};
const char *const drawNames[] = {"draw-max-value", "draw-unit", "draw-zero"};
const char *const alignmentNames[]
        = {"last-value-alignment", "unit-alignment", "max-value-alignment", "zero-alignment"};

// A compact style holds no colon, so gradients and options spell it "=".
const char fullTemplate[] = "grid-strips-color: %1;\n"
                            "grid-background: qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, "
                            "stop:0 %2, stop:1 %3);\n"
                            "info-foreground-color: %4;\n"
                            "info-background-color: %5;\n"
                            "last-value-color: %6;\n"
                            "data-color: %7;\n"
                            "data-fill-color: %8;\n"
                            "border-color: %9;";

const int compactFieldCount = 9;
// What an empty compact field stands for: its property's default. Qt's gradient reader runs
// past the end of its text on a stop without a colour ("stop:1 )"), so no field stays empty.
const char *const compactDefaults[compactFieldCount] = {"rgb(1, 128, 64)",
                                                        "rgb(149, 198, 49)",
                                                        "rgb(105, 137, 41)",
                                                        "rgb(255, 255, 0)",
                                                        "rgb(0, 0, 0)",
                                                        "rgb(255, 255, 255)",
                                                        "rgb(255, 255, 0)",
                                                        "transparent",
                                                        "rgb(0, 0, 0)"};
const int zeroRunLength = 12;
// Below this contrast against what lies behind it, the last value is hard to read.
constexpr double SmallestCaptionContrast = 3;

// The array length is deduced from the argument, so a longer list needs no change here. Names
// match case-sensitively, and -1 means the name is not in this list.
template<int N>
int indexOf(const char *const (&names)[N], const QString &name)
{
    for (int i = 0; i < N; ++i) {
        if (name == QLatin1String(names[i]))
            return i;
    }
    return -1;
}

// Field 9 is the border colour followed by the options, each starting with a slash.
void fillEmptyFields(QStringList *fields)
{
    while (fields->size() < compactFieldCount)
        fields->append(QString());
    for (int i = 0; i < compactFieldCount; ++i) {
        QString &field = (*fields)[i];
        const QString value
                = i == compactFieldCount - 1 ? field.section(QLatin1Char('/'), 0, 0) : field;
        // Only the colour part is replaced. A last field of "/draw-zero=false" has an empty
        // colour, so the default goes in front and gives "rgb(0, 0, 0)/draw-zero=false".
        if (value.trimmed().isEmpty())
            field.replace(0, value.size(), QLatin1String(compactDefaults[i]));
    }
}

// Mirrors Qt's reader of gradient arguments, which steps to the next symbol without looking
// whether there is one: true when every attribute has the terms that reader takes for it.
bool gradientArgumentsComplete(const QString &arguments)
{
    QCss::Parser parser(arguments);
    while (parser.hasNext()) {
        parser.skipSpace();
        // Where no attribute name follows, Qt's reader stops too, so nothing can run out from here
        // on; the same holds for a missing colon.
        if (!parser.test(QCss::IDENT))
            return true;
        const bool stop = parser.lexem().compare(QLatin1String("stop"), Qt::CaseInsensitive) == 0;
        parser.skipSpace();
        if (!parser.test(QCss::COLON))
            return true;
        // A stop takes a position and a colour and gives up on a bad one; others take one term.
        for (int i = 0; i < (stop ? 2 : 1); ++i) {
            parser.skipSpace();
            // In "x1:0, stop:1" the first attribute finds its one term, but the stop finds a
            // position and then no colour, so the answer is false.
            if (!parser.hasNext())
                return false;
            parser.next();
            QCss::Value term;
            if (!parser.parseTerm(&term) && stop)
                return true;
        }
        parser.skipSpace();
        // The result is ignored because the comma between attributes is optional here.
        parser.test(QCss::COMMA);
    }
    return true;
}

bool brushSafe(const QCss::Declaration &declaration)
{
    for (const QCss::Value &value : declaration.d->values) {
        // A function value carries a list of two strings, its name and its arguments. Plain
        // colours and other values have nothing to check and pass.
        const QStringList function = value.variant.toStringList();
        if (value.type == QCss::Value::Function && function.size() == 2
            && !gradientArgumentsComplete(function.at(1)))
            return false;
    }
    return true;
}

// A failed parse can leave rules behind in its sheet, so every attempt gets a fresh one.
bool parseSheet(const QString &css, QCss::StyleSheet *sheet)
{
    // The caller's sheet is written only after a successful parse, so a failed attempt leaves it
    // as it was.
    QCss::StyleSheet attempt;
    QCss::Parser parser(css);
    if (!parser.parse(&attempt, Qt::CaseSensitive))
        return false;
    *sheet = attempt;
    return true;
}

bool parseStyle(const QString &text, QCss::StyleSheet *sheet)
{
    // Text made of bare declarations has no selector or braces, so it is tried again inside a
    // universal rule: "data-color: red" becomes "* { data-color: red}". Expanded compact styles
    // are of this kind.
    return parseSheet(text, sheet)
            || parseSheet(QLatin1String("* { ") + text + QLatin1Char('}'), sheet);
}

void takeEarlier(const QCss::StyleRule &rule, const QCss::StyleRule **first)
{
    if (!*first || rule.order < (*first)->order)
        *first = &rule;
}

// The parser moves rules with a type selector to the name index and those with an id selector
// to the id index; the first rule of the text is the one with the lowest order among all three.
const QCss::StyleRule *firstRule(const QCss::StyleSheet &sheet)
{
    // The returned pointer leads into the sheet, so the sheet has to live as long as the rule is
    // used. It is null if the text holds no rule.
    const QCss::StyleRule *first = nullptr;
    for (const QCss::StyleRule &rule : sheet.styleRules)
        takeEarlier(rule, &first);
    for (auto it = sheet.nameIndex.cbegin(); it != sheet.nameIndex.cend(); ++it)
        takeEarlier(it.value(), &first);
    for (auto it = sheet.idIndex.cbegin(); it != sheet.idIndex.cend(); ++it)
        takeEarlier(it.value(), &first);
    return first;
}

} // namespace

PerformanceChart::PerformanceChart(QWidget *parent, int width, int height, bool preview)
    : QGraphicsView(parent)
    , m_unit(tr("KB/s"))
    , m_gridOffset(m_gridStep)
    , m_preview(preview)
    , m_samples{0}
    , m_scene(new QGraphicsScene(0, 0, width, height, this))
{
    resize(width, height);
    setScene(m_scene);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("PerformanceChart { background: transparent; }"));
    // The background is painted once and reused, while the foreground is drawn anew with each
    // update. The whole viewport is updated because every sample shifts the entire curve.
    setCacheMode(CacheBackground);
    setViewportUpdateMode(FullViewportUpdate);
    setFrameShape(NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    resetStyle();
}

PerformanceChart::~PerformanceChart()
{
    // The scene is also a child of the view. Deleting it here takes it off the list of children,
    // so QObject's destructor does not delete it again.
    delete m_scene;
}

void PerformanceChart::addValue(int value)
{
    // Stops an idle chart: once more than 12 samples exist and the last 12 are zero, a further
    // zero is neither stored nor scrolled. After a 5 and twelve zeros the thirteenth zero is
    // ignored, and the next non-zero value sets the chart moving again.
    if (value == 0 && m_samples.size() > zeroRunLength) {
        bool allZero = true;
        for (int i = m_samples.size() - zeroRunLength; i < m_samples.size() && allZero; ++i)
            allZero = m_samples.at(i) == 0;
        if (allZero)
            return;
    }
    m_samples.append(value);
    updateChart();
}

void PerformanceChart::setStyle(const QString &text)
{
    QCss::StyleSheet sheet;
    // Text that does not parse changes nothing: brushes, switches and styleText() all keep the
    // previous style.
    if (!parseStyle(text, &sheet))
        return;
    if (const QCss::StyleRule *rule = firstRule(sheet)) {
        // Starting from the defaults keeps properties of the previous style from leaking into one
        // that does not mention them. Only the first rule of the text is applied.
        resetStyle();
        for (const QCss::Declaration &declaration : rule->declarations)
            applyDeclaration(declaration);
    }
    m_styleText = text;
    // Changing the cache mode makes the view discard its cached background, which still shows the
    // old grid and border brushes.
    setCacheMode(CacheNone);
    m_scene->invalidate();
    setCacheMode(CacheBackground);
}

QString PerformanceChart::styleText() const
{
    return m_styleText;
}

QBrush PerformanceChart::infoBackgroundBrush() const
{
    return m_brushes[InfoBackground];
}

QBrush PerformanceChart::borderBrush() const
{
    return m_brushes[Border];
}

QStringList PerformanceChart::presetStyles()
{
    // The position in this list is the index styleAt takes, and the user's own styles follow
    // directly: with 13 presets the first of them has index 13. Inserting or removing a preset
    // shifts the styles after it.
    static const QStringList presets = {
            QStringLiteral(
                    "transparent;transparent;transparent;transparent;transparent;white;transparent;"
                    "rgba(40, 120, 235, 128);transparent/last-value-alignment=right bottom"),
            QStringLiteral(
                    "transparent;transparent;transparent;transparent;transparent;black;transparent;"
                    "rgba(255, 255, 255, 220);transparent/last-value-alignment=right bottom"),
            QStringLiteral(
                    "transparent;transparent;transparent;transparent;transparent;black;transparent;"
                    "qlineargradient(spread=pad, x1=0, y1=0, x2=1, y2=0, stop=1 rgba(255, 255, "
                    "255, "
                    "220), stop=0 transparent);transparent/last-value-alignment=right bottom"),
            QStringLiteral(
                    "transparent;transparent;transparent;transparent;transparent;white;transparent;"
                    "qlineargradient(spread=pad, x1=0, y1=0, x2=1, y2=0, stop=1 rgba(40, 120, 235, "
                    "200), stop=0 transparent);transparent/last-value-alignment=right bottom"),
            QStringLiteral(
                    "rgb(1, 128, 64);rgb(149, 198, 49);rgb(105, 137, 41);yellow;black;white;yellow;"
                    "transparent;black/draw-zero=false/unit-alignment=bottom"),
            QStringLiteral(
                    "rgba(128, 1, 1, 128);#c63131;#8a2929;white;black;white;yellow;transparent;"
                    "black/draw-zero=false/unit-alignment=bottom"),
            QStringLiteral("white;rgb(240, 240, 240);rgb(198, 198, "
                           "198);black;white;black;black;transparent;"
                           "rgb(130, 135, 144)/draw-zero=false/unit-alignment=bottom"),
            QStringLiteral("#016980;#31b6c6;#29808a;white;black;white;#00fff6;transparent;black/"
                           "draw-zero=false/unit-alignment=bottom"),
            QStringLiteral(
                    "rgb(1, 128, 64);black;black;yellow;black;white;yellow;transparent;black/"
                    "draw-zero=false/unit-alignment=bottom"),
            QStringLiteral("transparent;#75d6d6;#2aaeae;white;black;white;black;transparent;black/"
                           "draw-zero=false/unit-alignment=bottom"),
            QStringLiteral(
                    "transparent;transparent;transparent;black;transparent;black;black;transparent;"
                    "transparent/draw-unit=false/draw-zero=false/draw-max-value=true/"
                    "max-value-alignment=center/last-value-alignment=left center"),
            QStringLiteral(
                    "transparent;transparent;transparent;transparent;transparent;black;transparent;"
                    "rgba(40, 120, 235, 128);transparent/last-value-alignment=left center"),
            QStringLiteral(
                    "rgba(0, 0, 0, 50);transparent;transparent;transparent;transparent;black;black;"
                    "rgba(40, 120, 235, 128);transparent;"),
    };
    return presets;
}

QString PerformanceChart::expandStyle(const QString &text)
{
    // Full style text contains colons and is returned unchanged, so expanding a style twice gives
    // the same result as expanding it once.
    if (text.contains(QLatin1Char(':')) || text.contains(QLatin1Char('\n'))
        || !text.contains(QLatin1Char(';')))
        return text;
    QStringList fields = text.split(QLatin1Char(';'));
    fillEmptyFields(&fields);
    // Only the data fill may be a gradient in compact form, so "x1=0" becomes "x1:0" here. Fields
    // 2 and 3 are colours that the template places into a gradient of its own.
    fields[7].replace(QLatin1Char('='), QLatin1Char(':'));
    // Turns the options into declarations of their own: "black/draw-zero=false" becomes "black", a
    // semicolon, a line break and "draw-zero: false". The template supplies the semicolon after
    // the last one.
    fields[8]
            .replace(QLatin1Char('='), QLatin1String(": "))
            .replace(QLatin1Char('/'), QLatin1String(";\n"));
    // Passing all fields in one call fills the markers in a single pass, so a "%1" inside a field
    // is not replaced in its turn.
    return QLatin1String(fullTemplate)
            .arg(fields[0],
                 fields[1],
                 fields[2],
                 fields[3],
                 fields[4],
                 fields[5],
                 fields[6],
                 fields[7],
                 fields[8]);
}

// Checks the syntax alone: an unknown property, or a value that is no colour, still passes.
bool PerformanceChart::isValidStyle(const QString &text)
{
    QCss::StyleSheet sheet;
    return parseStyle(text, &sheet);
}

QString PerformanceChart::styleAt(int index)
{
    const QStringList styles = presetStyles()
            + Tools::instance()->settings()->value(Key::AppearanceCustomChartStyles).toStringList();
    // An index outside the list, for example of a custom style that has since been removed, falls
    // back to the first preset. The result may be compact text.
    return index >= 0 && index < styles.size() ? styles.at(index) : styles.first();
}

// The colours must stay in step with compactDefaults, which spells the same values for empty
// compact fields. The background gradient spans the widget's height at the time of the call.
// m_styleText is not touched.
void PerformanceChart::resetStyle()
{
    QLinearGradient background(rect().topLeft(), rect().bottomLeft());
    background.setColorAt(0, QColor(149, 198, 49));
    background.setColorAt(1, QColor(105, 137, 41));
    m_brushes[GridStrips] = QColor(1, 128, 64);
    m_brushes[GridBackground] = background;
    m_brushes[InfoForeground] = QColor(255, 255, 0);
    m_brushes[InfoBackground] = QColor(0, 0, 0);
    m_brushes[LastValue] = QColor(255, 255, 255);
    m_brushes[Data] = QColor(255, 255, 0);
    m_brushes[DataFill] = QColor(Qt::transparent);
    m_brushes[Border] = QColor(0, 0, 0);
    for (bool &draw : m_draw)
        draw = true;
    m_alignments[LastValueAlignment] = Qt::AlignRight | Qt::AlignBottom;
    m_alignments[UnitAlignment] = Qt::AlignRight | Qt::AlignCenter;
    m_alignments[MaxValueAlignment] = Qt::AlignRight | Qt::AlignTop;
    m_alignments[ZeroAlignment] = Qt::AlignRight | Qt::AlignBottom;
}

// A declaration caches its first conversion, so each one is converted only as its property's
// kind asks.
void PerformanceChart::applyDeclaration(const QCss::Declaration &declaration)
{
    const QString &name = declaration.d->property;
    int index = indexOf(brushNames, name);
    if (index >= 0) {
        // A gradient whose arguments end too early must not reach brushValue(), since Qt's reader
        // would run past their end; the property then keeps its default.
        if (!brushSafe(declaration))
            return;
        const QBrush brush = declaration.brushValue(QPalette());
        // A value that is no brush at all (a gradient missing a stop colour) keeps the default.
        if (brush.style() != Qt::NoBrush)
            m_brushes[index] = brush;
        return;
    }
    index = indexOf(drawNames, name);
    if (index >= 0) {
        const QVector<QCss::Value> &values = declaration.d->values;
        // QVariant reads an empty string, "0" and "false" as false and any other text as true; a
        // declaration without values switches the label off.
        m_draw[index] = !values.isEmpty() && QVariant(values.first().toString()).toBool();
        return;
    }
    index = indexOf(alignmentNames, name);
    if (index >= 0)
        m_alignments[index] = declaration.alignmentValue();
}

void PerformanceChart::updateChart()
{
    int largest = 0;
    for (int i = 1; i < m_samples.size(); ++i)
        largest = qMax(largest, m_samples.at(i));
    // Rounds the peak up to a whole number of steps: with a step of 100, a peak of 250 gives 300.
    // When the peak is zero the result is 0, which drawData replaces by 1 before dividing.
    m_scaleMax = int(qCeil(float(largest) / float(m_scaleStep)) * m_scaleStep);
    // The grid moves left by as much as the curve does per sample and wraps by one grid step. With
    // a step of 12 and 3 pixels per sample, an offset of 1 goes to -2 and then to 10, so the lines
    // seem to run on.
    m_gridOffset -= m_pixelsPerSample;
    if (m_gridOffset < 0)
        m_gridOffset += m_gridStep;
    m_scene->invalidate();
}

QPen PerformanceChart::pen(BrushProperty property) const
{
    // Width 0 makes a cosmetic pen, which stays one pixel wide under any transformation.
    return QPen(m_brushes[property], 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// A style meant for glass leaves the palette showing through its grid; a caption that hardly
// stands out from that takes the palette's text colour. An opaque grid keeps the style's pair.
QPen PerformanceChart::lastValuePen() const
{
    const QColor behind = backdrop();
    // An invalid backdrop means that the grid is opaque. It is tested before the contrast, so the
    // ratio is only computed for a real colour.
    if (isCompositionEnabled() || !behind.isValid()
        || Tools::contrastRatio(m_brushes[LastValue].color(), behind) >= SmallestCaptionContrast)
        return pen(LastValue);
    return QPen(surroundings().color(QPalette::WindowText),
                0,
                Qt::SolidLine,
                Qt::SquareCap,
                Qt::BevelJoin);
}

// The palette's window seen through the grid's colour (a gradient's stops, averaged); invalid
// where the grid hides it.
QColor PerformanceChart::backdrop() const
{
    const QBrush &grid = m_brushes[GridBackground];
    QList<QColor> colours{grid.color()};
    if (const QGradient *gradient = grid.gradient()) {
        colours.clear();
        for (const QGradientStop &stop : gradient->stops())
            colours.append(stop.second);
    }
    double red = 0, green = 0, blue = 0, alpha = 0;
    for (const QColor &colour : qAsConst(colours)) {
        // Each colour is weighted by its alpha, so a transparent stop adds nothing to the sum.
        // Opaque black and fully transparent stops average to a cover of 0.5, and over a white
        // window the result is a mid grey of 0.5 per channel.
        red += colour.redF() * colour.alphaF();
        green += colour.greenF() * colour.alphaF();
        blue += colour.blueF() * colour.alphaF();
        alpha += colour.alphaF();
    }
    const double count = colours.isEmpty() ? 1 : colours.size();
    const double cover = alpha / count;
    // The average reaches 1 only if each stop is opaque; a single translucent stop lets the window
    // through.
    if (cover >= 1)
        return QColor();
    const QColor window = surroundings().color(QPalette::Window);
    // The sum is already weighted by alpha, so only the window's part is scaled. A channel's share
    // of the grid cannot exceed the cover, which keeps the result within 0 to 1.
    const auto over = [&](double sum, double base) { return sum / count + base * (1 - cover); };
    return QColor::fromRgbF(
            over(red, window.redF()), over(green, window.greenF()), over(blue, window.blueF()));
}

// The chart's own sheet makes its palette transparent; what shows through is its parent's.
QPalette PerformanceChart::surroundings() const
{
    return parentWidget() ? parentWidget()->palette() : palette();
}

// The strip counts as hidden only if both colours equal Qt::transparent, which is black with alpha
// 0. Another colour with alpha 0 still reserves the space. drawData and drawLabels both rely on
// this for the left limit of the plot.
bool PerformanceChart::infoVisible() const
{
    const QColor transparent(Qt::transparent);
    return !(m_brushes[InfoForeground].color() == transparent
             && m_brushes[InfoBackground].color() == transparent);
}

void PerformanceChart::drawBackground(QPainter *painter, const QRectF &)
{
    const QRectF area = sceneRect();
    painter->fillRect(area, m_brushes[GridBackground]);
    painter->setPen(pen(Border));
    painter->setBrush(Qt::NoBrush);
    // The scene is already one pixel narrower than the viewport but just as high, so only the
    // height is reduced here. For a viewport of 100 x 50 the frame is 99 x 49, and its right and
    // bottom lines fall on the last pixels.
    painter->drawRect(QRectF(0, 0, area.width(), area.height() - 1));
    // Merges the frame's left edge with the info area.
    if (!m_preview) {
        painter->setPen(pen(InfoBackground));
        painter->drawLine(QLineF(0, 1, 0, area.height() - 2));
    }
}

void PerformanceChart::drawForeground(QPainter *painter, const QRectF &)
{
    // The order is the stacking order: the curve covers the grid, and the label strip then covers
    // whatever part of the curve reaches into it.
    drawGrid(painter);
    drawData(painter);
    QFont font = painter->font();
    font.setPixelSize(m_labelPixelSize);
    painter->setFont(font);
    drawLabels(painter);
}

void PerformanceChart::drawGrid(QPainter *painter) const
{
    const int width = int(sceneRect().width());
    const int height = int(sceneRect().height());
    painter->setPen(pen(GridStrips));
    // Vertical lines start at the moving offset, horizontal ones stay fixed. The lines end one
    // pixel short of the frame, and a line at x = 0 is skipped because the frame's left edge is
    // there.
    for (int x = m_gridOffset; x < width - 1; x += m_gridStep) {
        if (x > 0)
            painter->drawLine(x, 1, x, height - 2);
    }
    for (int y = m_gridStep - 1; y < height - 1; y += m_gridStep)
        painter->drawLine(1, y, width - 2, y);
}

// Samples that have scrolled out of view are dropped here, which keeps the list bounded.
void PerformanceChart::drawData(QPainter *painter)
{
    const qreal width = sceneRect().width();
    const qreal height = sceneRect().height();
    // Avoids a division by zero while the scale is still 0.
    const qreal scale = m_scaleMax > 0 ? m_scaleMax : 1;
    const int count = m_samples.size();
    const int limit = infoVisible() ? m_infoWidth : 0;
    // Zero lies at the full height and the top of the scale at 1, just below the frame: at height
    // 50 a full value gives 50 - 49 = 1. The x positions count back from the right edge, so the
    // newest sample sits one sample's width before width + 1.
    QPainterPath path(QPointF((width + 1) - count * m_pixelsPerSample,
                              height - (height - 1) * m_samples.first() / scale));
    // The oldest sample is kept without a check, so the list never becomes empty, and the curve
    // has a starting point at the left.
    QList<int> kept{m_samples.first()};
    for (int i = 1; i < count; ++i) {
        const int x = int((width + 1) - (count - i) * m_pixelsPerSample);
        if (x < limit)
            continue;
        kept.append(m_samples.at(i));
        path.lineTo(x, int(height - (height - 1) * m_samples.at(i) / scale));
    }
    m_samples = kept;
    QPainterPath fill = path;
    // Drops straight down from the newest point; filling closes the shape back to the oldest one.
    // The curve is stroked afterwards so that the fill does not cover it.
    fill.lineTo(fill.currentPosition().x(), height);
    painter->fillPath(fill, m_brushes[DataFill]);
    painter->setPen(pen(Data));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(path);
}

void PerformanceChart::drawLabels(QPainter *painter) const
{
    const QRectF area = sceneRect();
    const qreal height = area.height();
    painter->setPen(lastValuePen());
    // The caption keeps clear of the label strip if that is visible and otherwise may use the full
    // width from the left edge.
    const QRectF lastValueRect = area.adjusted(infoVisible() ? m_infoWidth + 3 : 0, 0, -3, 0);
    painter->drawText(lastValueRect,
                      int(m_alignments[LastValueAlignment]),
                      QString::number(m_samples.last()) + QLatin1Char(' ') + m_unit);

    painter->fillRect(QRectF(1, 1, m_infoWidth - 1, height - 2), m_brushes[InfoBackground]);
    painter->setPen(pen(InfoForeground));
    painter->drawLine(QLineF(m_infoWidth, 1, m_infoWidth, height - 2));
    // The right edge ends 3 pixels before the separating line at m_infoWidth, so right-aligned
    // labels do not touch it.
    const QRectF labels(1, 1, m_infoWidth - 4, height - 2);
    if (m_draw[DrawMaxValue])
        painter->drawText(
                labels, int(m_alignments[MaxValueAlignment]), QString::number(m_scaleMax));
    if (m_draw[DrawUnit])
        painter->drawText(labels, int(m_alignments[UnitAlignment]), m_unit);
    if (m_draw[DrawZero])
        painter->drawText(labels, int(m_alignments[ZeroAlignment]), QStringLiteral("0"));
}

void PerformanceChart::resizeEvent(QResizeEvent *event)
{
    // The scene follows the viewport's size, so one scene unit stays one pixel and the drawing
    // code can work in pixels.
    setSceneRect(0, 0, event->size().width() - 1, event->size().height());
}

void PerformanceChart::timerEvent(QTimerEvent *)
{
    // Moves the grid and recomputes the scale without adding a sample, so the curve itself stays
    // in place.
    updateChart();
}

// Left empty so that turning the wheel does not scroll the view.
void PerformanceChart::wheelEvent(QWheelEvent *) { }
