/*
 * Declares a settings page that is filled by load(), answers its widgets through private slots,
 * and uses signals to ask for chart and status bar changes outside the page.
 */
#pragma once

#include "dialogs/settingspage.h"

// The Connection page: the speed limits, the speed charts, the ports and the proxy.
class SettingsConnectionPage : public SettingsPage
{
    Q_OBJECT

public:
    using SettingsPage::SettingsPage;

    void retranslate() override;

signals:
    void showDlGraph();
    void hideDlGraph();
    void showUlGraph();
    void hideUlGraph();
    void updateMainStatusBar();

protected:
    void load() override;

private slots:
    void setProxy();
    // The on_object_signal names follow the pattern that QMetaObject::connectSlotsByName looks
    // for, so a slot's name and parameter type have to match the widget's object name and signal.
    void on_proxyAuth_stateChanged(int state);
    void on_fsport_currentIndexChanged(const QString &text);
    void on_lsport_currentIndexChanged(const QString &text);
    void on_dlSpeedLimit_valueChanged(int value);
    void on_ulSpeedLimit_valueChanged(int value);
    void on_showDlGraph_stateChanged(int state);
    void on_showUlGraph_stateChanged(int state);
    void on_DownloadSpeedChartAlwaysVisible_stateChanged(int state);
    void on_UploadSpeedChartAlwaysVisible_stateChanged(int state);
    void on_titleSpeedInfo_stateChanged(int state);

private:
    void fillProxy();
    void storeSpeedLimit(const QString &key, int value);
    void storePort(const QString &key, const QString &text);
    void chooseDownloadChart();
    void chooseUploadChart();
};
