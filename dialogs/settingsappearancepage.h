#pragma once

#include <functional>

#include <QStringList>

#include "dialogs/settingspage.h"

class QComboBox;
class QStyle;
class SettingsHost;

// The Appearance page: the theme and its palette, the main window's look and the speed charts'
// height and styles.
class SettingsAppearancePage : public SettingsPage
{
    Q_OBJECT

public:
    using SettingsPage::SettingsPage;

    using StyleFactory = std::function<QStyle *(const QString &)>;
    // Replaces the widget-style factory of the theme box, for tests; an empty one restores Qt's.
    static void setStyleFactory(const StyleFactory &factory);
    // The window whose speed charts the styles show on; null for none.
    void setHost(SettingsHost *host) { m_host = host; }

signals:
    // A Settings::SkinElement changed, with its new value where it has one.
    void updateAppearance(int element, int param);
    // The application's palette changed, which the dialog's own palette follows.
    void paletteChanged();

protected:
    void load() override;

private slots:
    void on_appStyle_currentIndexChanged(int index);
    void on_modifyPalette_stateChanged(int state);
    void on_PaletteModifier_valueChanged(int value);
    void on_transparentMainWindow_stateChanged(int state);
    void on_systemTabs_stateChanged(int state);
    void on_tabRoundness_valueChanged(int value);
    void on_smallMenuIcons_stateChanged(int state);
    void on_smallMenuDrag_stateChanged(int state);
    void on_bigMenuIcons_stateChanged(int state);
    void on_systemListItems_stateChanged(int state);
    void on_systemProgressBar_stateChanged(int state);
    void on_transparentStatusBar_stateChanged(int state);
    void on_performanceChartHeight_valueChanged(int value);
    void on_downloadChartNearTabs_stateChanged(int state);
    void on_uploadChartNearTabs_stateChanged(int state);
    void on_downloadChartStyle_currentIndexChanged(int index);
    void on_uploadChartStyle_currentIndexChanged(int index);
    void editChartStyleContextMenu(const QPoint &pos);

private:
    void fillThemes();
    void writeAppearance(const QString &key, const QVariant &value, int element, int param);
    void applyPaletteModifier(int value);
    static void applyStyleLater(QStyle *style, SettingsAppearancePage *page, const QString &name);
    // Refills both chart-style boxes with a preview of every style.
    void loadChartStyles(bool selectLast, bool download);
    QComboBox *chartStyleBox(bool download) const;
    QString styleAt(int index) const;
    void chooseChartStyle(bool download, int index);
    void editChartStyle(bool download);
    void saveChartStyle(bool download, const QString &text);

    SettingsHost *m_host = nullptr;
    QStringList m_presetChartStyles;
    QStringList m_customChartStyles;
};
