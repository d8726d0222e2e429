#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "dialogs/settingshost.h"

// The settings dialog's parent in tests: two speed charts in place of the main window's, and a
// record of the downloads handed to it.
class SettingsHostStandIn : public QWidget, public SettingsHost
{
public:
    struct Download
    {
        QString hashcode;
        QString folder;
        bool queueOnly;
    };

    SettingsHostStandIn();

    void addDownload(const QString &hashcode, const QString &folder, bool queueOnly) override;
    PerformanceChart *speedChart(bool download) override;

    QList<Download> downloads;

private:
    PerformanceChart *m_download;
    PerformanceChart *m_upload;
};
