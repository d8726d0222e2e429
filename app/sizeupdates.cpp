/*
 * Redraws the progress of the active tasks every 100 ms while the window is out of the tray, and
 * tests the tray icon for hovering on each tick.
 */
#include "app/sizeupdates.h"

#include <QWidget>

#include "app/traycontroller.h"
#include "core/settingskeys.h"
#include "core/task.h"
#include "core/tasks.h"
#include "core/tools.h"

namespace {

constexpr int SizeIntervalMs = 100;

} // namespace

SizeUpdates::SizeUpdates(QWidget *window, TrayController &tray)
    : QObject(window)
    , m_tray(tray)
    , m_timer(this)
{
    connect(&m_timer, &QTimer::timeout, this, &SizeUpdates::tick);
}

void SizeUpdates::start()
{
    m_timer.start(SizeIntervalMs);
}

// A window in the tray costs nothing but the hover test.
void SizeUpdates::tick()
{
    // m_taskbarList stays null, so the tray state alone decides whether rows are drawn.
    if (!m_tray.windowMinimized()
        || (m_taskbarList && !Tools::store()->value(Key::MainMinimizeToTray, true).toBool())) {
        for (Task *task : Tasks::instance()->activeTasks())
            task->showProgress();
    }
    m_tray.checkHover();
}
