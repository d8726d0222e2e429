#pragma once

#include <QDialog>

// The program's one settings window. Its pages write every change to the settings store at
// once and tell the main window through the signals below when it has to follow. Built
// headless, it has no form and serves only slots invoked by name.
class Settings : public QDialog
{
    Q_OBJECT

public:
    // Which part of the main window's look changed; travels with updateAppearance.
    enum SkinElement {
        ListItems,
        StatusBar,
        MainWindowTransparency,
        BigMenu,
        SmallMenu,
        SmallMenuDraggable,
        Tabs,
        ChartHeight,
        DownloadChartNearTabs,
        UploadChartNearTabs
    };
    Q_ENUM(SkinElement)

    Settings(QWidget *parent, bool headless);

    bool isReady() const { return m_ready; }

signals:
    void showDlGraph();
    void hideDlGraph();
    void showUlGraph();
    void hideUlGraph();
    void updateMainStatusBar();
    void updateAppearance(Settings::SkinElement el, int param = 0);

private slots:
    // Registers the program for "kavro:" links (non-zero) or removes it (0).
    void on_browserintegration_stateChanged(int state);

private:
    bool m_ready = false;
};
