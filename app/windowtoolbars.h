#pragma once

#include <QObject>
#include <QString>

#include "dialogs/settings.h"
#include "ui_kavro.h"
#include "widgets/performancechart.h"
#include "widgets/transparenttoolbar.h"

class ChartToolBar;
class QAction;
class QBoxLayout;
class QMainWindow;
class QToolBar;

// The window's tool bars and their look: the big main menu, the small menu beside the tabs or
// in a tool bar of its own, their account buttons, and the two speed charts with their bars.
class WindowToolBars : public QObject
{
    Q_OBJECT

public:
    // The window builds form after this is made; nearTabs is the row between the tab bars.
    WindowToolBars(QMainWindow *window, const Ui::KavroClass &form, QBoxLayout *nearTabs);

    void build(bool canDownload, bool canUpload);
    // The chart bars go after whatever else the row between the tabs holds.
    void addChartBars();
    void setActionIcons();
    // The chart styles and which menus the settings show.
    void applyStoredLook();
    void retranslate();
    // What the settings dialog changed of the menus and the charts.
    void updateAppearance(Settings::SkinElement el, int param);

    PerformanceChart *speedChart(bool download);
    QToolBar *mainToolBar() { return m_ui.toolBar; }
    TransparentToolBar *smallMenu() { return &m_smallMenu; }
    ChartToolBar *downloadChartBar() { return m_downloadChartBar; }
    ChartToolBar *uploadChartBar() { return m_uploadChartBar; }

public slots:
    // The account buttons as the account now stands.
    void correctToolbarButtons();
    void showChartBarsFor(int page);

private:
    void setupSmallMenu(bool canDownload, bool canUpload);
    void addSmallButton(const char *icon, QAction *action);
    void addToolbarButton(const char *icon, QAction *action);
    void removeToolbarAction(QAction *action);
    void removeLastToolbarSeparator();
    ChartToolBar *chartBar(const QString &name, PerformanceChart *chart, bool nearTabs);
    void placeChartBar(ChartToolBar *bar, bool nearTabs);
    void moveBar(QToolBar *bar, bool nearTabs, int stretch, Qt::Alignment alignment);
    void setChartStyles();

    QMainWindow *m_window;
    const Ui::KavroClass &m_ui;
    QBoxLayout *m_nearTabs;
    PerformanceChart m_downloadChart;
    PerformanceChart m_uploadChart;
    ChartToolBar *m_downloadChartBar = nullptr;
    ChartToolBar *m_uploadChartBar = nullptr;
    TransparentToolBar m_smallMenu;
};
