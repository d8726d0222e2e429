#pragma once

#include <QWidget>

#include "dialogs/settingshost.h"

// The settings dialog's parent in tests: two speed charts in place of the main window's.
class SettingsHostStandIn : public QWidget, public SettingsHost
{
public:
    SettingsHostStandIn();

    void addDownload(const QString &hashcode, const QString &folder, bool queueOnly) override;
    PerformanceChart *speedChart(bool download) override;

private:
    PerformanceChart *m_download;
    PerformanceChart *m_upload;
};
