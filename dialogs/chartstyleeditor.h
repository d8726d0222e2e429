#pragma once

#include <QDialog>

class PerformanceChart;
class QLabel;
class QPlainTextEdit;

// The editor of one speed chart's style text; the chart previews every text that validates.
class ChartStyleEditor : public QDialog
{
    Q_OBJECT

public:
    ChartStyleEditor(PerformanceChart *target, const QString &text);

    // Applies a style and repaints the chart with it at once.
    static void showStyle(PerformanceChart *chart, const QString &text);

private slots:
    void validateChartStyle();

private:
    PerformanceChart *m_target;
    QPlainTextEdit *m_edit;
    QLabel *m_status;
};
