#pragma once

#include <QBrush>
#include <QGraphicsView>
#include <QList>
#include <QString>
#include <QStringList>

class QGraphicsScene;

QT_BEGIN_NAMESPACE
namespace QCss {
struct Declaration;
}
QT_END_NAMESPACE

// The small scrolling speed chart. Its colours, labels and alignments come from a style text in
// the style-sheet syntax, usually written in the one-line compact form of the presets.
class PerformanceChart : public QGraphicsView
{
    Q_OBJECT

public:
    PerformanceChart(QWidget *parent, int width, int height, bool preview);
    ~PerformanceChart() override;

    void addValue(int value);
    void setStyle(const QString &text);
    QString styleText() const;
    QBrush infoBackgroundBrush() const;
    QBrush borderBrush() const;

    static QStringList presetStyles();
    static QString expandStyle(const QString &text);
    static bool isValidStyle(const QString &text);
    // The presets followed by the user's own styles; preset 0 for an index outside them.
    static QString styleAt(int index);

protected:
    void drawBackground(QPainter *painter, const QRectF &rect) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;
    void resizeEvent(QResizeEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // In the order of the style language's property table.
    enum BrushProperty {
        GridStrips,
        GridBackground,
        InfoForeground,
        InfoBackground,
        LastValue,
        Data,
        DataFill,
        Border,
        BrushCount
    };
    enum DrawProperty { DrawMaxValue, DrawUnit, DrawZero, DrawCount };
    enum AlignmentProperty {
        LastValueAlignment,
        UnitAlignment,
        MaxValueAlignment,
        ZeroAlignment,
        AlignmentCount
    };

    void resetStyle();
    void applyDeclaration(const QCss::Declaration &declaration);
    void updateChart();
    QPen pen(BrushProperty property) const;
    QPen lastValuePen() const;
    QColor backdrop() const;
    QPalette surroundings() const;
    bool infoVisible() const;
    void drawGrid(QPainter *painter) const;
    void drawData(QPainter *painter);
    void drawLabels(QPainter *painter) const;

    int m_pixelsPerSample = 3;
    int m_gridStep = 9;
    int m_infoWidth = 23;
    int m_labelPixelSize = 9;
    int m_scaleStep = 50;
    bool m_draw[DrawCount];
    Qt::Alignment m_alignments[AlignmentCount];
    QBrush m_brushes[BrushCount];
    QString m_unit;
    int m_gridOffset;
    int m_scaleMax = 0;
    bool m_preview;
    QList<int> m_samples;
    QGraphicsScene *m_scene;
    QString m_styleText;
};
