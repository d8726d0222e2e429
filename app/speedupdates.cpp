/*
 * Measures the active tasks every two seconds and passes the sums on to the charts, status bar,
 * window title, tray and sleep lock. In the arrays index 0 is download and 1 is upload. The tick
 * first renews the bandwidth limits, then walks the tasks, and keeps its sums in m_lastTick so
 * that showLastTick can write them again without measuring. Nothing ticks until start is called.
 */
#include "app/speedupdates.h"

#include <limits>

#include <QWidget>

#include "app/kavrotexts.h"
#include "app/statusbarcontroller.h"
#include "app/traycontroller.h"
#include "core/fileserverlist.h"
#include "core/ratecontroller.h"
#include "core/settingskeys.h"
#include "core/task.h"
#include "core/tasks.h"
#include "core/tools.h"
#include "platform/keepawake.h"
#include "widgets/performancechart.h"

namespace {

constexpr int SpeedIntervalMs = 2000;

// The smallest positive of the two; 0 when neither is.
int smallestLimit(int current, int candidate)
{
    // A limit of 0 means none and must not win as the smaller number: 0 and 500 give 500, 300 and
    // 500 give 300, 300 and 0 give 300.
    return candidate > 0 && (current <= 0 || candidate < current) ? candidate : current;
}

} // namespace

SpeedUpdates::SpeedUpdates(QWidget *window,
                           StatusBarController &statusBar,
                           TrayController &tray,
                           PerformanceChart &downloadChart,
                           PerformanceChart &uploadChart,
                           const QString &windowName)
    : QObject(window)
    , m_window(window)
    , m_statusBar(statusBar)
    , m_tray(tray)
    , m_downloadChart(downloadChart)
    , m_uploadChart(uploadChart)
    , m_windowName(windowName)
    , m_timer(this)
{
    connect(&m_timer, &QTimer::timeout, this, &SpeedUpdates::tick);
}

void SpeedUpdates::start()
{
    m_timer.start(SpeedIntervalMs);
}

void SpeedUpdates::showLastTick()
{
    // The page is looked up now, not taken from the tick, so after a change of tab the figures of
    // the direction in view appear.
    const int shown = m_statusBar.uploadPageShown() ? 1 : 0;
    m_statusBar.update(
            FullUpdate, m_lastTick.speeds[shown], qulonglong(m_lastTick.remaining[shown]));
    updateTitle(m_lastTick.speeds[0], m_lastTick.speeds[1]);
}

void SpeedUpdates::tick()
{
    const bool windowMinimized = m_tray.windowMinimized();
    applyLimits();
    float speeds[2] = {0, 0};
    qint64 remaining[2] = {0, 0};
    // The tray's quick info shows remaining sizes too, so showSpeed also runs for a minimized
    // window while that is open. Otherwise the remaining sums stay 0.
    const bool rows = !windowMinimized || m_tray.quickInfoShown();
    for (Task *task : Tasks::instance()->activeTasks()) {
        const int direction = task->isUpload() ? 1 : 0;
        const float speed = task->computeSpeed();
        // A negative speed is a signal, not a measurement, and must not lower the sum of the other
        // tasks.
        speeds[direction] += qMax(speed, 0.0f);
        if (rows)
            remaining[direction] += task->showSpeed(speed);
        // Exactly -1 marks a lost connection: the task leaves the active state and is marked as
        // failed before it is paused with that reason.
        if (speed == -1) {
            task->setActive(false);
            task->setStatus(Task::Error);
            task->Pause(Task::ConnectionLost);
        }
    }
    m_lastTick = {{speeds[0], speeds[1]}, {remaining[0], remaining[1]}};
    // The charts take whole KB/s: 1536 bytes per second is 1.5 and is drawn as 2.
    m_downloadChart.addValue(qRound(speeds[0] / 1024));
    m_uploadChart.addValue(qRound(speeds[1] / 1024));
    // Nobody sees the status bar in the tray; its queue count walks every row.
    if (!windowMinimized) {
        const int shown = m_statusBar.uploadPageShown() ? 1 : 0;
        m_statusBar.update(SpeedUpdate, speeds[shown], qulonglong(remaining[shown]));
    }
    updateTitle(speeds[0], speeds[1]);
    m_statusBar.toolBar()->update();
    m_tray.updateHoverArea(windowMinimized);
    // Speed decides, not the number of active tasks: when all of them stand still, the lock is
    // released.
    keepAwake(speeds[0] > 0 || speeds[1] > 0);
}

// Per direction the smallest positive among the setting, the account limit and the servers of
// the active tasks, handed over at every change as well as on the tick: a transfer that started
// between two ticks would otherwise run its first seconds, or a whole small file, unlimited.
void SpeedUpdates::applyLimits()
{
    // A negative stored value counts as no limit.
    int limits[2] = {qMax(Tools::store()->value(Key::ConnectionDownloadSpeedLimit, 0).toInt(), 0),
                     qMax(Tools::store()->value(Key::ConnectionUploadSpeedLimit, 0).toInt(), 0)};
    const FileServerList *servers = FileServerList::instance();
    limits[0] = smallestLimit(limits[0], servers->accountDownloadLimit());
    limits[1] = smallestLimit(limits[1], servers->accountUploadLimit());
    for (Task *task : Tasks::instance()->activeTasks()) {
        const int direction = task->isUpload() ? 1 : 0;
        // A server's limit bounds the whole direction, not just its own tasks: with a setting of
        // 500, an account limit of 0 and one active task on a server limited to 200, all downloads
        // together get 200. Tasks without a server entry change nothing.
        if (const FileServerEntry *entry = task->hashcode()->server())
            limits[direction] = smallestLimit(
                    limits[direction], direction ? entry->uploadLimit : entry->downloadLimit);
    }
    applyLimit(false, limits[0]);
    applyLimit(true, limits[1]);
}

// The rate controller takes bytes per second as an int.
void SpeedUpdates::applyLimit(bool upload, int limit)
{
    RateController *controller = RateController::instance();
    if (!controller)
        return;
    // Widened before the shift, because KB/s times 1024 can exceed an int: 100 becomes 102400,
    // while 2097152 would become 2147483648 and is cut to 2147483647. A limit of 0 stays 0.
    const int bytes = int(qMin<qint64>(qint64(limit) << 10, std::numeric_limits<int>::max()));
    if (upload)
        controller->setUploadLimit(bytes);
    else
        controller->setDownloadLimit(bytes);
}

// The first direction that moves opens the bracket and the last line closes it, giving the forms
// [D: x/s], [U: y/s] or [D: x/s | U: y/s] before the name. With both at rest, or the setting off,
// the title is the plain name.
void SpeedUpdates::updateTitle(float downloadSpeed, float uploadSpeed)
{
    QString prefix;
    if (Tools::store()->value(Key::ConnectionTitleSpeedInfo, true).toBool()) {
        if (downloadSpeed > 0)
            prefix = KavroTexts::tr("[D: ") + Tools::formatSize(qint64(downloadSpeed))
                    + KavroTexts::tr("/s");
        if (downloadSpeed > 0 && uploadSpeed > 0)
            prefix += KavroTexts::tr(" | U: ") + Tools::formatSize(qint64(uploadSpeed))
                    + KavroTexts::tr("/s");
        else if (uploadSpeed > 0)
            prefix += KavroTexts::tr("[U: ") + Tools::formatSize(qint64(uploadSpeed))
                    + KavroTexts::tr("/s");
        if (downloadSpeed > 0 || uploadSpeed > 0)
            prefix += KavroTexts::tr("] ");
    }
    m_window->setWindowTitle(prefix + m_windowName);
}

// One lock while data move, not one per tick.
void SpeedUpdates::keepAwake(bool moving)
{
    KeepAwake *lock = KeepAwake::current();
    // Compares with the lock's own state, so repeated ticks neither acquire it twice nor release
    // one that is not held.
    if (moving && !lock->isHeld())
        lock->acquire();
    else if (!moving && lock->isHeld())
        lock->release();
}
