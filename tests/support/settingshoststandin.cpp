/*
 * Gives settings code a host widget that notes downloads instead of starting them, and hands out
 * the same two charts for its whole life, so that a test can look at what was drawn into them.
 */
#include "settingshoststandin.h"

#include "widgets/performancechart.h"

SettingsHostStandIn::SettingsHostStandIn()
    : m_download(new PerformanceChart(this, 200, 24, false))
    , m_upload(new PerformanceChart(this, 200, 24, false))
{
}

void SettingsHostStandIn::addDownload(const QString &hashcode,
                                      const QString &folder,
                                      bool queueOnly)
{
    downloads.append({hashcode, folder, queueOnly});
}

PerformanceChart *SettingsHostStandIn::speedChart(bool download)
{
    return download ? m_download : m_upload;
}
