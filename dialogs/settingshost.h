#pragma once

#include "dialogs/downloadhost.h"

class PerformanceChart;

// What the settings dialog needs of the main window: new downloads from the feeds and the two
// speed charts that the chart-style editor previews on. The main window implements it; tests
// pass a stand-in parent.
class SettingsHost : public DownloadHost
{
public:
    // The download chart for true, the upload chart for false; never null.
    virtual PerformanceChart *speedChart(bool download) = 0;
};
