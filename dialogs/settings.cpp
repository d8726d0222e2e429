/*
 * Joins the pages of the stacked widget into one settings dialog. Each page gets the shared form
 * and its signals are connected here; then the dialog is fitted to the screen and declared ready,
 * the state in which changes are acted on. A change of language lowers that state while the texts
 * are replaced. Pages can announce waits, and a close asked for meanwhile is put off until the
 * last wait ends.
 */
#include "dialogs/settings.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QListWidget>
#include <QPalette>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalBlocker>

#include "core/settingskeys.h"
#include "core/tools.h"
#include "dialogs/settingsappearancepage.h"
#include "dialogs/settingsconnectionpage.h"
#include "dialogs/settingsfeedspage.h"
#include "dialogs/settingsgeneralpage.h"
#include "dialogs/settingshost.h"
#include "dialogs/settingsnotificationspage.h"
#include "dialogs/settingspage.h"
#include "dialogs/settingsshutdownpage.h"
#include "platform/messages.h"
#include "platform/urlprotocol.h"
#include "widgets/screenfit.h"
#include "widgets/settingsitemdelegate.h"
#include "widgets/wheelguard.h"

Settings::Settings(QWidget *parent, bool headless)
    : QDialog(parent)
    , m_host(dynamic_cast<SettingsHost *>(parent))
{
    // No form is built here, so on such an object nothing that uses m_ui may run.
    if (headless) {
        m_ready = true;
        return;
    }
    m_ui.setupUi(this);
    setWindowFlags(Qt::Window);
    setAttribute(Qt::WA_QuitOnClose, false);
    setUpPages();
    WheelGuard::install(m_ui.pageScroll);
    Tools *tools = Tools::instance();
    tools->registerWidget(m_ui.listWidget);
    tools->registerWidget(m_ui.stackedWidget);
    tools->registerWidget(m_ui.widget);
    tools->registerWidget(m_ui.downloadChartStyle);
    tools->registerWidget(m_ui.uploadChartStyle);
    setUpPageList();
    applyDialogPalette();
    retranslatePages();
    fitScreen();
    ScreenFit::keep(this);
    // Comes last, when the controls hold their first values. From here on a change of the browser
    // integration box reaches the system and the store.
    setReady(true);
}

// The dialog is as wide as the widest page asks, as far as its screen allows; a page wider than
// that scrolls sideways. It never grows past the screen either: a layout that runs after its
// placement, as a slow start can have it, would put its frame beyond the available area.
void Settings::fitScreen()
{
    const QSize room = ScreenFit::room(this);
    setMaximumSize(room);
    QScrollArea *scroll = m_ui.pageScroll;
    const int wanted = m_ui.stackedWidget->minimumSizeHint().width()
            + scroll->verticalScrollBar()->sizeHint().width();
    const QMargins panel = m_ui.gridLayout_3->contentsMargins();
    const int besides = m_ui.widget->minimumWidth() + panel.left() + panel.right();
    // With 720 wanted, 220 besides and a room of 1000, the area gets 720; with a room of 800 it
    // gets 580 and the page scrolls.
    scroll->setMinimumWidth(qMin(wanted, room.width() - besides));
}

QList<SettingsPage *> Settings::pages() const
{
    QList<SettingsPage *> pages;
    for (int i = 0; i < m_ui.stackedWidget->count(); ++i)
        if (auto *page = qobject_cast<SettingsPage *>(m_ui.stackedWidget->widget(i)))
            pages.append(page);
    return pages;
}

void Settings::setUpPages()
{
    // Given before setUp(), so that both pages know their host by then. It is null when the parent
    // is not a SettingsHost.
    m_ui.page_7->setHost(m_host);
    m_ui.page_6->setHost(m_host);
    for (SettingsPage *page : pages()) {
        page->setUp(&m_ui);
        connect(page, &SettingsPage::waitStarted, this, &Settings::beginWait);
        connect(page, &SettingsPage::waitEnded, this, &Settings::endWait);
        connect(page, &SettingsPage::autostartFailed, this, &Settings::reportAutostartFailure);
    }
    connect(m_ui.page_2, &SettingsGeneralPage::languageChanged, this, &Settings::retranslate);
    SettingsConnectionPage *connection = m_ui.page_3;
    connect(connection, &SettingsConnectionPage::showDlGraph, this, &Settings::showDlGraph);
    connect(connection, &SettingsConnectionPage::hideDlGraph, this, &Settings::hideDlGraph);
    connect(connection, &SettingsConnectionPage::showUlGraph, this, &Settings::showUlGraph);
    connect(connection, &SettingsConnectionPage::hideUlGraph, this, &Settings::hideUlGraph);
    connect(connection,
            &SettingsConnectionPage::updateMainStatusBar,
            this,
            &Settings::updateMainStatusBar);
    connect(m_ui.page_5,
            &SettingsShutdownPage::updateMainStatusBar,
            this,
            &Settings::updateMainStatusBar);
    connect(m_ui.page_7,
            &SettingsAppearancePage::updateAppearance,
            this,
            [this](int element, int param) { emit updateAppearance(SkinElement(element), param); });
    connect(m_ui.page_7,
            &SettingsAppearancePage::paletteChanged,
            this,
            &Settings::applyDialogPalette);
}

void Settings::setReady(bool ready)
{
    m_ready = ready;
    for (SettingsPage *page : pages())
        page->setReady(ready);
}

void Settings::retranslatePages()
{
    for (SettingsPage *page : pages())
        page->retranslate();
}

void Settings::setUpPageList()
{
    QListWidget *list = m_ui.listWidget;
    list->setItemDelegate(new SettingsItemDelegate(list));
    list->viewport()->setAttribute(Qt::WA_Hover);
    // Selecting the first entry also brings up its page, through
    // on_listWidget_itemSelectionChanged().
    list->selectionModel()->select(list->indexAt(QPoint(0, 0)), QItemSelectionModel::Select);
}

void Settings::retranslate()
{
    // New texts can make controls report changes, which must not pass for the user's choices.
    setReady(false);
    m_ui.retranslateUi(this);
    retranslatePages();
    // The new texts may ask for another width, so the fit is worked out again.
    fitScreen();
    QListWidget *list = m_ui.listWidget;
    {
        // The cleared selection is not reported, and the page on show stays.
        const QSignalBlocker blocker(list->selectionModel());
        list->clearSelection();
        list->doItemsLayout();
    }
    if (isVisible())
        ScreenFit::place(this);
    setReady(true);
}

void Settings::applyDialogPalette()
{
    QPalette listPalette = m_ui.listWidget->palette();
    // The list takes the window's brush as its base and so blends into the dialog. The pages do
    // the reverse: their window brush becomes the base one, taken from page_2 for all of them.
    listPalette.setBrush(QPalette::Base, listPalette.window());
    m_ui.listWidget->setPalette(listPalette);
    QPalette pagePalette = m_ui.page_2->palette();
    pagePalette.setBrush(QPalette::Window, pagePalette.base());
    for (int i = 0; i < m_ui.stackedWidget->count(); ++i)
        m_ui.stackedWidget->widget(i)->setPalette(pagePalette);
}

void Settings::beginWait()
{
    ++m_waits;
}

void Settings::endWait()
{
    // With two waits and a close asked for, the first end leaves 1 and returns; the second leaves
    // 0 and closes. Without a close held back, the dialog stays open.
    if (--m_waits > 0 || !m_closeHeldBack)
        return;
    // Cleared before close(), so that an old request cannot close the dialog after some later
    // wait.
    m_closeHeldBack = false;
    close();
}

// Escape arrives here, so it needs the same delay as the close button of the window.
void Settings::reject()
{
    if (m_waits > 0) {
        m_closeHeldBack = true;
        return;
    }
    QDialog::reject();
}

void Settings::closeEvent(QCloseEvent *event)
{
    if (m_waits > 0) {
        m_closeHeldBack = true;
        // Keeps the window open; endWait() asks for the close again.
        event->ignore();
        return;
    }
    if (!m_ready)
        return;
    Tools *tools = Tools::instance();
    tools->unregisterWidget(m_ui.listWidget);
    tools->unregisterWidget(m_ui.downloadChartStyle);
    tools->unregisterWidget(m_ui.uploadChartStyle);
    m_ui.page_6->saveFeeds();
}

void Settings::on_listWidget_itemSelectionChanged()
{
    const QList<QListWidgetItem *> selected = m_ui.listWidget->selectedItems();
    if (selected.isEmpty())
        return;
    // The row serves as the page's index, so the list and the stack must keep the same order. An
    // empty selection has returned above and changes no page.
    m_ui.stackedWidget->setCurrentIndex(m_ui.listWidget->row(selected.first()));
    // The pages share one scroll area: a page chosen shows from its top, not where the last one
    // was left.
    m_ui.pageScroll->verticalScrollBar()->setValue(0);
}

void Settings::on_browserintegration_stateChanged(int state)
{
    // Keeps values set by the program from registering or removing the handler.
    if (!m_ready)
        return;
    if (state != 0)
        UrlProtocol::current()->registerHandler(QCoreApplication::applicationFilePath());
    else
        UrlProtocol::current()->unregisterHandler();
    Tools::store()->setValue(Key::MainBrowserIntegration, state != 0);
}

void Settings::reportAutostartFailure()
{
    // Each failure is logged, but the message appears once per dialog.
    qWarning("An entry for starting the program by the system could not be written or removed");
    if (m_autostartFailureShown)
        return;
    // Set before the message, which may run an event loop in which another failure arrives.
    m_autostartFailureShown = true;
    Messages::current()->show(Messages::Warning,
                              tr("System integration"),
                              tr("Kavro could not change how the system starts it. The "
                                 "setting stays as chosen, but the system may not follow it."));
}
