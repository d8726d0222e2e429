#pragma once

#include <QDialog>
#include <QList>

#include "ui_settings.h"

class SettingsHost;
class SettingsPage;

// The program's one settings window: the list of its pages, each a widget of its own that writes
// every change to the settings store at once; the dialog tells the main window through the
// signals below when it has to follow. Built headless, it has no form and serves only slots
// invoked by name.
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

    // Registers the program for "kavro:" links (non-zero) or removes it (0).
    void on_browserintegration_stateChanged(int state);

private:
    void setUpPageList();
    QList<SettingsPage *> pages() const;
    void setUpPages();
    void retranslatePages();
    void fitScreen();
    // Holds the writes of the dialog and of every page back (false) or lets them through.
    void setReady(bool ready);
    // A failed entry is logged each time and shown to the user once per dialog.
    void reportAutostartFailure();

    Ui::SettingsClass m_ui;
    // The main window when it is the parent; null for a parent that is not one.
    SettingsHost *m_host = nullptr;
    bool m_ready = false;
    int m_waits = 0;
    bool m_closeHeldBack = false;
    bool m_autostartFailureShown = false;
};
