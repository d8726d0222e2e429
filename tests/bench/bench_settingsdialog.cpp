/*
 * Builds the settings dialog repeatedly over one stored list of chart styles and averages the
 * time. The styles must be in the settings before the first dialog is constructed, since each
 * round checks the combo box for them. Missing the goal changes only the printed text.
 */
#include <QComboBox>
#include <QElapsedTimer>
#include <QStringList>
#include <QtTest>

#include "benchmode.h"
#include "core/tools.h"
#include "dialogs/settings.h"
#include "recordingdesktopservices.h"
#include "settingshoststandin.h"
#include "widgets/performancechart.h"

namespace {
const int UserStyles = 20;
const int Builds = quickBenchmarks() ? 3 : 20;
const double BuildGoalMs = 300;
} // namespace

// Prints how long the settings dialog takes to build with the presets and 20 user styles, each
// rendered into its preview.
class BenchSettingsDialog : public QObject
{
    Q_OBJECT

private slots:
    void buildWithUserStyles();
};

void BenchSettingsDialog::buildWithUserStyles()
{
    RecordingDesktopServices desktop;
    QStringList styles;
    const QStringList presets = PerformanceChart::presetStyles();
    // The index wraps, so presets repeat when there are fewer than 20; the later count check
    // expects repeats as separate entries.
    for (int i = 0; i < UserStyles; ++i)
        styles << PerformanceChart::expandStyle(presets.at(i % presets.size()));
    Tools::instance()->settings()->setValue(QStringLiteral("Appearance/CustomChartStyles"), styles);
    SettingsHostStandIn host;

    QElapsedTimer timer;
    timer.start();
    for (int build = 0; build < Builds; ++build) {
        // The dialog dies at the end of each round, so its destruction is timed as well.
        Settings dialog(&host, false);
        QCOMPARE(dialog.form().downloadChartStyle->count(), presets.size() + UserStyles);
    }
    const double perBuildMs = timer.nsecsElapsed() / 1e6 / Builds;
    qInfo("Settings dialog with %d presets and %d user styles: %.1f ms per build over %d builds "
          "(goal < %.0f ms: %s)",
          int(presets.size()),
          UserStyles,
          perBuildMs,
          Builds,
          BuildGoalMs,
          goalText(perBuildMs < BuildGoalMs));
}

QTEST_MAIN(BenchSettingsDialog)
#include "bench_settingsdialog.moc"
