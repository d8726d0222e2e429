/*
 * Sets up the main menu, the small menu and the speed chart bars, then shows, moves and refills
 * them as the account, the page or the settings change. build() fills the menus and addChartBars()
 * creates the chart bars; updateAppearance(), showChartBarsFor() and retranslate() use those bar
 * pointers, so they must come after addChartBars(). The look at start is read from the settings
 * store, while later changes arrive as parameters and are applied without being stored here.
 */
#include "app/windowtoolbars.h"

#include <QBoxLayout>
#include <QMainWindow>
#include <QWidgetAction>

#include "app/kavrotexts.h"
#include "core/appflags.h"
#include "core/sessioninfo.h"
#include "core/settingskeys.h"
#include "core/tools.h"
#include "widgets/charttoolbar.h"
#include "widgets/mylistwidget.h"
#include "widgets/mytoolbutton.h"
#include "widgets/mytoolseparator.h"
#include "widgets/toolbarextensionmenu.h"

namespace {

constexpr int ChartWidth = 205;
constexpr int ChartHeight = 45;
// Beside the tabs a chart takes only the room the menus and the login form leave, down to its
// minimum width, before the small menu has to put buttons behind its extension.
constexpr int ChartStretch = 1;

bool storedFlag(const QString &key, bool fallback)
{
    return Tools::store()->value(key, fallback).toBool();
}

} // namespace

// The charts are members and exist from here on, so speedChart() works before addChartBars() has
// made their bars. The small menu starts without a parent and gets one when setupSmallMenu()
// places it.
WindowToolBars::WindowToolBars(QMainWindow *window,
                               const Ui::KavroClass &form,
                               QBoxLayout *nearTabs)
    : QObject(window)
    , m_window(window)
    , m_ui(form)
    , m_nearTabs(nearTabs)
    , m_downloadChart(window, ChartWidth, ChartHeight, false)
    , m_uploadChart(window, ChartWidth, ChartHeight, false)
    , m_smallMenu(nullptr)
{
    setObjectName(QStringLiteral("windowToolBars"));
}

void WindowToolBars::build(bool canDownload, bool canUpload)
{
    // Saved window states find a bar by its object name, and WindowStates uses this same name in
    // its default placement.
    m_ui.toolBar->setObjectName(QStringLiteral("MainMenu"));
    if (!canDownload)
        m_ui.toolBar->removeAction(m_ui.actionDodaj_plik);
    if (!canUpload)
        m_ui.toolBar->removeAction(m_ui.actionWyslij_plik);
    // The small menu must have its fixed buttons before correctToolbarButtons() runs, since that
    // call appends the account buttons at the end of both bars.
    setupSmallMenu(canDownload, canUpload);
    correctToolbarButtons();
    m_ui.toolBar->setStyleSheet(QStringLiteral("QToolBar { border: 0; }"));
    new ToolBarExtensionMenu(m_ui.toolBar);
    new ToolBarExtensionMenu(&m_smallMenu);
}

void WindowToolBars::setupSmallMenu(bool canDownload, bool canUpload)
{
    m_smallMenu.setObjectName(QStringLiteral("SmallMenu"));
    Tools::instance()->registerWidget(&m_smallMenu);
    m_smallMenu.setStyleSheet(QStringLiteral("QToolBar { border: 0; margin-top: 2px; }"));
    // In the window's tool-bar area the user can drag the menu; in the row beside the tabs it is
    // an ordinary widget with no stretch, held at the bottom edge.
    if (storedFlag(Key::AppearanceDraggableSmallMenu, false))
        m_window->addToolBar(Qt::TopToolBarArea, &m_smallMenu);
    else
        m_nearTabs->addWidget(&m_smallMenu, 0, Qt::AlignBottom);
    if (canDownload)
        addSmallButton("menu_download", m_ui.actionDodaj_plik);
    if (canUpload)
        addSmallButton("menu_upload", m_ui.actionWyslij_plik);
    // Without either transfer button the separator would be the first thing on the bar.
    if (canDownload || canUpload)
        m_smallMenu.addWidget(new MyToolSeparator(false));
    addSmallButton("menu_start", m_ui.actionWznow);
    addSmallButton("menu_pause", m_ui.actionWstrzymaj);
    addSmallButton("menu_delete", m_ui.actionUsun);
    m_smallMenu.addWidget(new MyToolSeparator(false));
    addSmallButton("menu_settings", m_ui.actionUstawienia);
}

void WindowToolBars::addSmallButton(const char *icon, QAction *action)
{
    // addWidget() wraps the button in a QWidgetAction, so the bar's own action list holds the
    // wrapper and not action. removeToolbarAction() has to look inside for that reason.
    m_smallMenu.addWidget(new MyToolButton(nullptr, QLatin1String(icon), action));
}

void WindowToolBars::addChartBars()
{
    m_downloadChartBar = chartBar(QStringLiteral("DlChart"),
                                  &m_downloadChart,
                                  storedFlag(Key::AppearanceDownloadChartNearTabs, true));
    m_uploadChartBar = chartBar(QStringLiteral("UlChart"),
                                &m_uploadChart,
                                storedFlag(Key::AppearanceUploadChartNearTabs, true));
}

ChartToolBar *WindowToolBars::chartBar(const QString &name, PerformanceChart *chart, bool nearTabs)
{
    auto *bar = new ChartToolBar(m_window);
    if (nearTabs) {
        m_nearTabs->addWidget(bar, ChartStretch);
        // Mouse events pass through the bar to whatever lies beneath it; placeChartBar() switches
        // this along with the place.
        bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    } else {
        m_window->addToolBar(Qt::TopToolBarArea, bar);
    }
    // The names must stay as they are, or stored placements no longer find the chart bars.
    bar->setObjectName(name);
    bar->addWidget(chart);
    bar->resize(chart->size());
    // This overrides the height that resize() has just given, so only the width is taken from the
    // chart. The height is 24 until the setting is stored.
    bar->setFixedHeight(Tools::store()->value(Key::AppearanceSpeedChartHeight, 24).toInt());
    // With MinimumExpanding the size hint is the smallest width, and the bar takes spare room
    // beyond it.
    bar->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Preferred);
    chart->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Preferred);
    return bar;
}

void WindowToolBars::setActionIcons()
{
    struct ActionIcon
    {
        QAction *action;
        const char *icon;
        // Null where the action gets no "hover" property.
        const char *hover;
    };
    const ActionIcon table[] = {
            {m_ui.actionDodaj_plik, ":/Kavro/download_big", "menu_download"},
            {m_ui.actionWyslij_plik, ":/Kavro/upload_big", "menu_upload"},
            {m_ui.actionWznow, ":/Kavro/start", "start"},
            {m_ui.actionWstrzymaj, ":/Kavro/pause_big", "pause_big"},
            {m_ui.actionUsun, ":/Kavro/delete_big", "menu_delete"},
            {m_ui.actionUstawienia, ":/Kavro/settings_big", "menu_settings"},
            {m_ui.actionPoka_hashcode, ":/Kavro/showHC", "showHC"},
            {m_ui.actionDelAllDone, ":/Kavro/ok", "ok"},
            {m_ui.actionZako_cz, ":/Kavro/menu_delete_hover", nullptr},
            {m_ui.actionPrzywr, ":/Kavro/restore", nullptr},
            {m_ui.actionPrzenie_do_kolejki, ":/Kavro/queue_icon", "queue_icon"},
            {m_ui.actionOtw_rz_folder_pobierania, ":/Kavro/folder", "folder"},
            {m_ui.actionOtw_rz_folder_z_danymi_upload_W, ":/Kavro/folder", "folder"},
            {m_ui.actionInfo, ":/Kavro/info", nullptr},
            {m_ui.actionPanel_moderatora, ":/Kavro/moderator", nullptr},
            {m_ui.actionZmie_folder_docelowy, ":/Kavro/edit_folder", "edit_folder"},
            {m_ui.actionDodaj_transfer, ":/Kavro/add_transfer", nullptr},
            {m_ui.actionUsu_z_dysku, ":/Kavro/trash_delete", "trash_delete"},
            {m_ui.actionAccount_Information, ":/Kavro/account_info_big", nullptr},
            {m_ui.actionModerate, ":/Kavro/menu_moderator", "menu_moderator"},
    };
    for (const ActionIcon &entry : table) {
        entry.action->setIcon(QIcon(QLatin1String(entry.icon)));
        if (entry.hover)
            entry.action->setProperty("hover", QLatin1String(entry.hover));
    }
}

// With nothing stored, the big menu is hidden and the small one stays visible.
void WindowToolBars::applyStoredLook()
{
    setChartStyles();
    m_ui.toolBar->setVisible(storedFlag(Key::AppearanceBigMenuIcons, false));
    if (!storedFlag(Key::AppearanceSmallMenuIcons, true))
        m_smallMenu.hide();
}

void WindowToolBars::setChartStyles()
{
    // A stored style number is a position in this joined list, presets first: with three presets,
    // 3 would be the first custom style. Changing the number of presets therefore shifts every
    // stored custom choice.
    const QStringList styles = PerformanceChart::presetStyles()
            + Tools::store()->value(Key::AppearanceCustomChartStyles).toStringList();
    const auto styleOf = [&styles](const QString &key) {
        const int index = Tools::store()->value(key, 0).toInt();
        // A number outside the list, such as that of a custom style since removed, falls back to
        // the first style.
        return PerformanceChart::expandStyle(styles.value(index, styles.value(0)));
    };
    m_downloadChart.setStyle(styleOf(Key::AppearanceDownloadChartStyle));
    m_uploadChart.setStyle(styleOf(Key::AppearanceUploadChartStyle));
    Tools::instance()->registerWidget(&m_downloadChart);
    Tools::instance()->registerWidget(&m_uploadChart);
}

// The chart remains a member of this object, so the caller must not delete it.
PerformanceChart *WindowToolBars::speedChart(bool download)
{
    return download ? &m_downloadChart : &m_uploadChart;
}

// Can be called again whenever the account changes: it first takes off the account buttons and the
// separators left at the end, then adds what applies now. A moderator who is not anonymous and has
// no bandwidth limit gets the account button, a separator and the moderator button.
void WindowToolBars::correctToolbarButtons()
{
    removeToolbarAction(m_ui.actionAccount_Information);
    removeToolbarAction(m_ui.actionPanel_moderatora);
    removeToolbarAction(m_ui.actionDodaj_transfer);
    removeLastToolbarSeparator();
    const bool anonymous = sessionRecord.hasFlag(AccountFlag::Anonymous);
    if (!anonymous)
        addToolbarButton("menu_account_info", m_ui.actionAccount_Information);
    m_smallMenu.addWidget(new MyToolSeparator(false));
    m_ui.toolBar->addSeparator();
    if (!anonymous && sessionRecord.hasFlag(AccountFlag::BandwidthLimited))
        addToolbarButton("menu_add_transfer", m_ui.actionDodaj_transfer);
    if (sessionRecord.hasRight(RightsFlag::Moderator))
        addToolbarButton("menu_moderator", m_ui.actionPanel_moderatora);
    // With neither the transfer nor the moderator button added, the separators just placed would
    // end both bars; this takes them off again.
    removeLastToolbarSeparator();
}

// An account button goes on both bars.
void WindowToolBars::addToolbarButton(const char *icon, QAction *action)
{
    m_ui.toolBar->addAction(action);
    addSmallButton(icon, action);
}

// The big bar holds the action itself. The small menu holds wrappers, so the entry is found by the
// action of the button inside, and the search ends at the first match.
void WindowToolBars::removeToolbarAction(QAction *action)
{
    m_ui.toolBar->removeAction(action);
    for (QAction *entry : m_smallMenu.actions()) {
        auto *widgetAction = qobject_cast<QWidgetAction *>(entry);
        auto *button = widgetAction ? dynamic_cast<MyToolButton *>(widgetAction->defaultWidget())
                                    : nullptr;
        if (button && button->action() == action) {
            m_smallMenu.removeAction(entry);
            m_smallMenu.adjustSize();
            return;
        }
    }
}

void WindowToolBars::removeLastToolbarSeparator()
{
    // A loop, because removing buttons can leave several separators in a row at the end.
    while (!m_ui.toolBar->actions().isEmpty() && m_ui.toolBar->actions().constLast()->isSeparator())
        m_ui.toolBar->removeAction(m_ui.toolBar->actions().constLast());
    while (!m_smallMenu.actions().isEmpty()) {
        // Separators here are widgets inside a QWidgetAction, which isSeparator() does not report,
        // so the widget's type is tested. The first entry of another kind ends the work.
        auto *last = qobject_cast<QWidgetAction *>(m_smallMenu.actions().constLast());
        if (!last || !dynamic_cast<MyToolSeparator *>(last->defaultWidget()))
            return;
        m_smallMenu.removeAction(last);
    }
}

// The meaning of param depends on el: a flag for the menus and the chart places, a height in
// pixels for ChartHeight. Elements that concern neither menus nor charts are ignored.
void WindowToolBars::updateAppearance(Settings::SkinElement el, int param)
{
    switch (el) {
    case Settings::BigMenu:
        m_ui.toolBar->setVisible(param != 0);
        break;
    case Settings::SmallMenu:
        m_smallMenu.setVisible(param != 0);
        break;
    case Settings::SmallMenuDraggable:
        // The flag is the reverse of nearTabs: a draggable menu is one that does not sit beside
        // the tabs, so 0 puts it there.
        moveBar(&m_smallMenu, param == 0, 0, Qt::AlignBottom);
        break;
    case Settings::ChartHeight:
        m_downloadChartBar->setFixedHeight(param);
        m_uploadChartBar->setFixedHeight(param);
        break;
    case Settings::DownloadChartNearTabs:
        placeChartBar(m_downloadChartBar, param != 0);
        break;
    case Settings::UploadChartNearTabs:
        placeChartBar(m_uploadChartBar, param != 0);
        break;
    default:
        break;
    }
}

void WindowToolBars::placeChartBar(ChartToolBar *bar, bool nearTabs)
{
    bar->setAttribute(Qt::WA_TransparentForMouseEvents, nearTabs);
    bar->resize(100, bar->height());
    moveBar(bar, nearTabs, ChartStretch, Qt::Alignment());
}

// A new parent hides a widget; a moved bar keeps the visibility it had.
void WindowToolBars::moveBar(QToolBar *bar, bool nearTabs, int stretch, Qt::Alignment alignment)
{
    // isHidden() tells whether the bar itself was hidden. isVisible() would also be false while
    // the window is not yet shown, and the bar would then stay hidden afterwards.
    const bool hidden = bar->isHidden();
    // addWidget() appends, so a bar that returns to the row goes to its end, whatever place it had
    // before.
    if (nearTabs)
        m_nearTabs->addWidget(bar, stretch, alignment);
    else
        m_window->addToolBar(Qt::TopToolBarArea, bar);
    bar->setHidden(hidden);
}

// The chart of the page's own direction is shown when it is displayed at all; any other chart
// is hidden unless it is always visible.
void WindowToolBars::showChartBarsFor(int page)
{
    const auto follow =
            [page](ChartToolBar *bar, int ownPage, const QString &display, const QString &always) {
                // With the defaults, the uploads page shows the upload chart and hides the
                // download chart, and a page that is neither hides both. When display is off on
                // its own page, or always is on elsewhere, the bar is left as it is.
                if (page == ownPage) {
                    if (storedFlag(display, true))
                        bar->show();
                } else if (!storedFlag(always, false)) {
                    bar->hide();
                }
            };
    follow(m_downloadChartBar,
           ActiveDownloadsPage,
           Key::ConnectionDisplayDownloadSpeedChart,
           Key::ConnectionDownloadSpeedChartAlwaysVisible);
    follow(m_uploadChartBar,
           ActiveUploadsPage,
           Key::ConnectionDisplayUploadSpeedChart,
           Key::ConnectionUploadSpeedChartAlwaysVisible);
}

void WindowToolBars::retranslate()
{
    // Qt lists the bars under these titles in the main window's context menu.
    m_ui.toolBar->setWindowTitle(KavroTexts::tr("Main menu"));
    m_smallMenu.setWindowTitle(KavroTexts::tr("Small menu"));
    m_downloadChartBar->setWindowTitle(KavroTexts::tr("Download bandwidth chart"));
    m_uploadChartBar->setWindowTitle(KavroTexts::tr("Upload bandwidth chart"));
}
