#pragma once

#include <functional>

#include <QDialog>

#include "ui_settings.h"

class SettingsHost;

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
    const Ui::SettingsClass &form() const { return m_ui; }

    // Applies the form's texts anew in the language just loaded, writing nothing.
    void retranslate();
    // The page list takes the window's background, the pages the base colour.
    void applyDialogPalette();

    // Around a slot's wait in a local event loop: a close or Escape meanwhile would delete the
    // dialog under that slot, so it is held back and carried out when the last wait ends.
    void beginWait();
    void endWait();

public slots:
    void reject() override;

signals:
    void showDlGraph();
    void hideDlGraph();
    void showUlGraph();
    void hideUlGraph();
    void updateMainStatusBar();
    void updateAppearance(Settings::SkinElement el, int param = 0);

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_listWidget_itemSelectionChanged();

    void setProxy();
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
    // Registers the program for "kavro:" links (non-zero) or removes it (0).
    void on_browserintegration_stateChanged(int state);

private:
    void setUpPageList();
    void fillConnectionPage();
    void fillProxy();
    void fillPorts();
    void setSpinBoxSpecialTexts();
    void storeSpeedLimit(const QString &key, int value);
    void storePort(const QString &key, const QString &text);
    void chooseDownloadChart();
    void chooseUploadChart();

    Ui::SettingsClass m_ui;
    // The main window when it is the parent; null for a parent that is not one.
    SettingsHost *m_host = nullptr;
    bool m_ready = false;
    int m_waits = 0;
    bool m_closeHeldBack = false;

    // Autostart and the scheduler's jobs.
public:
    // Runs job on the scheduler's thread after those started before it; a false result that
    // comes back while the dialog exists is reported as a failed entry.
    void runSchedulerJob(std::function<bool()> job);

private slots:
    void on_systemStart_stateChanged(int state);

private:
    // A failed entry is logged each time and shown to the user once per dialog.
    void reportAutostartFailure();

    bool m_autostartFailureShown = false;
};
