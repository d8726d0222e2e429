#include "app/traycontroller.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QIcon>
#include <QWidget>

#include "core/appflags.h"
#include "core/settingskeys.h"
#include "core/timesource.h"
#include "core/tools.h"
#include "platform/trayservices.h"
#include "widgets/mylistwidget.h"
#include "widgets/quickinfo.h"
#include "widgets/screenfit.h"

namespace {

constexpr int BalloonMs = 10000;
constexpr int HoverDelayMs = 500;

} // namespace

TrayController::TrayController(QWidget *window)
    : QObject(window)
    , m_window(window)
    , m_icon(window)
{
    window->installEventFilter(this);
}

void TrayController::setup(const QList<QAction *> &menuActions,
                           MyListWidget *downloads,
                           MyListWidget *uploads)
{
    m_downloads = downloads;
    m_uploads = uploads;
    m_menu.addActions(menuActions);
    m_icon.setIcon(QIcon(QStringLiteral(":/Kavro/icon")));
    m_icon.setContextMenu(&m_menu);
    connect(&m_icon, &QSystemTrayIcon::activated, this, &TrayController::iconActivated);
}

QuickInfo *TrayController::quickInfo() const
{
    return m_quickInfo;
}

bool TrayController::takesMinimisedWindow() const
{
    return TrayServices::current()->isAvailable()
            && Tools::store()->value(Key::MainMinimizeToTray, true).toBool();
}

// A window manager may still report the minimised state of before while the window comes back
// from the tray; that is no new minimise. Only the first such report is taken for it, so that a
// window the window manager never activates can still be minimised.
bool TrayController::windowStateChanged()
{
    m_windowMinimized = m_window->isMinimized();
    if (m_windowMinimized && m_restoring) {
        m_restoring = false;
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
        m_windowMinimized = false;
    }
    return m_windowMinimized && takesMinimisedWindow();
}

// Without a tray a start in the tray would leave nothing to bring the window back; the window
// state change then stays an ordinary minimise.
void TrayController::showWindowAtStart()
{
    if (Tools::store()->value(Key::MainStartMinimized, false).toBool())
        m_window->setWindowState(Qt::WindowMinimized);
    else
        m_window->show();
}

// A hidden window is the window manager's no longer; the place it had goes with it.
void TrayController::placeWindowInTray()
{
    m_placeBeforeTray = m_window->normalGeometry();
    m_icon.show();
    m_window->hide();
}

// A window manager may move a window it minimises once the window has left for the tray; the
// window goes back to its place before it is mapped again, where the screen fit keeps it.
void TrayController::restoreWindow()
{
    m_icon.hide();
    if (m_placeBeforeTray.isValid() && m_window->windowHandle())
        ScreenFit::putBack(m_window, m_placeBeforeTray);
    m_window->setWindowState(Qt::WindowActive);
    m_restoring = true;
    m_window->show();
    m_window->activateWindow();
}

bool TrayController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::ActivationChange
        && m_window->isActiveWindow())
        m_restoring = false;
    return false;
}

// A D-Bus tray reports every click as a trigger and never as a double click.
void TrayController::iconActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::DoubleClick
        || (reason == QSystemTrayIcon::Trigger && TrayServices::current()->isDBusTray()))
        restoreWindow();
    else if (reason == QSystemTrayIcon::MiddleClick
             && Tools::store()->value(Key::NotifyNotifyOnMMB, true).toBool())
        toggleQuickInfo();
}

void TrayController::showMessage(QString title, QString text)
{
    if (m_icon.isVisible())
        TrayServices::current()->showMessage(&m_icon, title, text, BalloonMs);
}

void TrayController::showQuickInfo(bool show)
{
    if (show && !m_quickInfo) {
        openQuickInfo();
    } else if (!show && m_quickInfo) {
        m_icon.setShownOnHover(false);
        Tools::instance()->unregisterWidget(m_quickInfo);
        closeQuickInfo();
    }
}

void TrayController::toggleQuickInfo()
{
    showQuickInfo(!m_quickInfo);
}

// The pop-up rebuilds its rows only when told, so it follows both active lists' models.
void TrayController::openQuickInfo()
{
    m_quickInfo = new QuickInfo(m_window, m_downloads, m_uploads);
    for (MyListWidget *list : {m_downloads, m_uploads}) {
        QAbstractItemModel *model = list->model();
        connect(model, &QAbstractItemModel::layoutChanged, m_quickInfo, &QuickInfo::updateTasks);
        connect(model, &QAbstractItemModel::rowsInserted, m_quickInfo, &QuickInfo::updateTasks);
        connect(model, &QAbstractItemModel::rowsRemoved, m_quickInfo, &QuickInfo::updateTasks);
    }
    connect(m_quickInfo,
            &QuickInfo::closed,
            this,
            &TrayController::forgetQuickInfo,
            Qt::DirectConnection);
    Tools::instance()->registerWidget(m_quickInfo);
    m_quickInfo->show();
    m_quickInfoShown = true;
}

// The pop-up's own close handling usually forgets it already.
void TrayController::closeQuickInfo()
{
    m_quickInfo->close();
    delete m_quickInfo.data();
    m_quickInfoShown = false;
}

// The pop-up deletes itself after this returns.
void TrayController::forgetQuickInfo()
{
    m_quickInfo.clear();
    m_quickInfoShown = false;
}

void TrayController::closeQuickInfoForExit()
{
    if (m_quickInfoShown && m_quickInfo)
        closeQuickInfo();
}

void TrayController::showHoveredQuickInfo()
{
    if (closingApplication || !m_icon.isVisible() || !m_hoverArea.contains(QCursor::pos()))
        return;
    if (!m_quickInfoShown)
        m_icon.setShownOnHover(true);
    showQuickInfo(true);
}

// A D-Bus tray gives its icon no geometry, which switches the hover off there.
void TrayController::updateHoverArea(bool windowMinimized)
{
    m_hoverArea = QRect();
    if (windowMinimized && m_icon.isVisible()
        && Tools::store()->value(Key::MainMinimizeToTray, true).toBool()
        && Tools::store()->value(Key::NotifyShowWhenHovered, false).toBool()) {
        const QRect rect = TrayServices::current()->geometry(&m_icon);
        if (!rect.isEmpty())
            m_hoverArea = rect;
    }
}

void TrayController::checkHover()
{
    if (m_hoverArea.isNull() || closingApplication)
        return;
    if (m_hoverArea.contains(QCursor::pos())) {
        if (!m_icon.hoverPending()) {
            TimeSource::current()->singleShot(
                    HoverDelayMs, this, [this] { showHoveredQuickInfo(); });
            m_icon.setHoverPending(true);
        }
        return;
    }
    m_icon.setHoverPending(false);
    if (m_icon.shownOnHover()) {
        showQuickInfo(false);
        m_icon.setShownOnHover(false);
    }
}
