/*
 * Shows active transfers as rows painted straight onto an otherwise empty scene. updateTasks
 * gathers the tasks and measures the row width, the speed column and the unzoomed size;
 * drawForeground then paints from these, reading progress and speed afresh at each repaint. The
 * timer only repaints, so the set of rows and the window's size wait for the next updateTasks.
 * Zooming changes m_zoom and the view's transform together, and applySize fits the window to them.
 * The timed close and the click both go through close(), which ends in closeEvent.
 */
#include "widgets/quickinfo.h"

#include <algorithm>
#include <cmath>

#include <QCloseEvent>
#include <QGraphicsScene>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSet>
#include <QSettings>
#include <QTimer>
#include <QWheelEvent>

#include "core/settingskeys.h"
#include "core/task.h"
#include "core/tasks.h"
#include "core/timesource.h"
#include "core/tools.h"
#include "widgets/mylistwidget.h"
#include "widgets/mylistwidgetitem.h"

namespace {

QString sizeText(const Task *task)
{
    return Tools::formatSize(qint64(task->transferred())) + QLatin1String(" / ")
            + Tools::formatSize(task->hashcode()->size());
}

// Whole percent, kept within the row even when more bytes were counted than the file holds.
int progressOf(const Task *task)
{
    // At least 1, so an empty file doesn't divide by zero. Truncating keeps 999 of 1000 bytes at
    // 99 percent rather than rounding it up to 100.
    const qint64 size = std::max<qint64>(task->hashcode()->size(), 1);
    const double percent = std::trunc(double(task->transferred()) * 100 / double(size));
    return int(qBound(0.0, percent, 100.0));
}

// While the program closes, rows outlive their tasks, and a new task may take a deleted one's
// address: a row's task counts only when it is in the collection and the row is its own.
QList<Task *> liveTasks(MyListWidget *list, const QSet<Task *> &registered)
{
    QList<Task *> result;
    for (QTreeWidgetItem *item : list->topLevelItems(true)) {
        Task *task = MyListWidgetItem::taskOf(item);
        // The set is asked first, as it compares the address alone; calling activeRow on a task
        // that is gone would read freed memory.
        if (registered.contains(task) && (task->activeRow() == item || task->finishedRow() == item))
            result.append(task);
    }
    return result;
}

} // namespace

QuickInfo::QuickInfo(QWidget *owner, MyListWidget *downloadList, MyListWidget *uploadList)
    : QGraphicsView(owner)
    , m_downloadList(downloadList)
    , m_uploadList(uploadList)
{
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setScene(new QGraphicsScene(this));
    setCacheMode(CacheBackground);
    // drawForeground centres the totals and the empty message in the rect it is given, so it needs
    // the whole viewport and not just a changed part.
    setViewportUpdateMode(FullViewportUpdate);
    setFrameShape(NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    updateTasks();

    QSettings *settings = Tools::instance()->settings();
    m_draggable = settings->value(Key::NotifyDraggable, false).toBool();
    m_closeOnClick = settings->value(Key::NotifyCloseOnClick, true).toBool();
    if (settings->value(Key::NotifyCloseTimer, true).toBool()) {
        const int seconds = settings->value(Key::NotifyStatusTime, 10).toInt();
        // Counted from the pop-up's creation; later updates don't extend it.
        TimeSource::current()->singleShot(seconds * 1000, this, [this] { close(); });
    }
    m_repaintTimer = new QTimer(this);
    connect(m_repaintTimer, &QTimer::timeout, this, [this] { invalidateScene(); });
    m_repaintTimer->start(500);
}

void QuickInfo::updateTasks()
{
    const bool includeQueue
            = Tools::instance()->settings()->value(Key::NotifyIncludeQueue, false).toBool();
    const QList<Task *> all = Tasks::instance()->tasks();
    const QSet<Task *> registered(all.begin(), all.end());
    QList<Task *> listed;
    for (MyListWidget *list : {m_downloadList.data(), m_uploadList.data()}) {
        if (list)
            listed += liveTasks(list, registered);
    }
    m_tasks.clear();
    for (Task *task : listed) {
        if (includeQueue || task->status() != Task::Queued)
            m_tasks.append(task);
    }

    const QFontMetrics metrics = fontMetrics();
    Sums sums;
    m_rowWidth = 0;
    m_speedWidth = 0;
    for (const Task *task : qAsConst(m_tasks)) {
        (task->isUpload() ? sums.upload : sums.download) += task->speed();
        const int speed = metrics.horizontalAdvance(speedText(task->speed()));
        m_speedWidth = std::max(m_speedWidth, speed);
        const QString text = task->hashcode()->fileName() + sizeText(task);
        // Of the 120, drawRow uses 40 before the name and 60 around the speed; the rest keeps the
        // name and the size apart.
        m_rowWidth = std::max(m_rowWidth, metrics.horizontalAdvance(text) + speed + 120);
    }
    m_rowWidth += 10;

    if (m_tasks.isEmpty()) {
        m_baseSize = QSizeF(metrics.horizontalAdvance(tr("No active transfers")) + 30, RowHeight);
    } else {
        int width = m_rowWidth;
        if (m_tasks.size() >= 2) {
            // The totals column appears from two tasks on. drawTotals uses 36 of the 51: 15 before
            // its icons and 21 from there to the text.
            width += std::max(metrics.horizontalAdvance(speedText(sums.upload)),
                              metrics.horizontalAdvance(speedText(sums.download)))
                    + 51;
        }
        // Three tasks give 30 * 3 + 2 = 92, which leaves one pixel above the first row and one
        // below the last.
        m_baseSize = QSizeF(width, RowHeight * m_tasks.size() + 2);
    }
    // The size comes first, because placeInCorner works from the window's width and height.
    applySize();
    if (!m_moved)
        placeInCorner();
}

// The scene keeps its unzoomed extent, so the rows stay in place whatever the zoom.
void QuickInfo::applySize()
{
    resize((m_baseSize * m_zoom).toSize());
    // Worked back from the window's rounded size: a base of 300 by 62 at zoom 2 gives a window of
    // 600 by 124 and a scene of 300 by 62 again.
    setSceneRect(QRectF(0, 0, width() / m_zoom, height() / m_zoom));
}

void QuickInfo::placeInCorner()
{
    const QRect area = screen()->availableGeometry();
    // Left plus width, since QRect's right() is one less. On an area from 0 to 1920, a window 300
    // wide goes to x = 1618, two pixels short of the edge.
    move(area.left() + area.width() - width() - 2, area.top() + area.height() - height() - 2);
}

// Empty because drawForeground fills the area itself before it paints the rows.
void QuickInfo::drawBackground(QPainter *, const QRectF &) { }

void QuickInfo::drawForeground(QPainter *painter, const QRectF &rect)
{
    const QRectF area = rect.adjusted(0, 0, -1, -1);
    painter->fillRect(area, palette().base());
    painter->setPen(Qt::black);
    if (m_tasks.isEmpty()) {
        painter->setPen(palette().color(QPalette::WindowText));
        painter->drawText(area, Qt::AlignCenter, tr("No active transfers"));
        return;
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    Sums sums;
    for (int i = 0; i < m_tasks.size(); ++i) {
        // A task deleted since the last update has left a null pointer. Its entry is dropped and
        // this pass ends; the next repaint draws the rows below it one place higher.
        if (!m_tasks.at(i)) {
            m_tasks.removeAt(i);
            break;
        }
        drawRow(painter, m_tasks.at(i), i, sums);
    }
    // drawRow leaves its row's opacity set, so a queued last row would otherwise dim the totals.
    painter->setOpacity(1.0);
    if (m_tasks.size() > 1)
        drawTotals(painter, area, sums);
}

void QuickInfo::drawRow(QPainter *painter, const Task *task, int index, Sums &sums) const
{
    const bool done = task->status() == Task::Done;
    const bool queued = task->status() == Task::Queued;
    // Done and queued tasks get a row but add nothing to the totals.
    if (!done && !queued)
        (task->isUpload() ? sums.upload : sums.download) += task->speed();
    const double opacity = queued ? 0.6 : 1.0;
    painter->setOpacity(opacity);

    const QRect row(1, RowHeight * index + 1, m_rowWidth, RowHeight);
    painter->fillRect(row, palette().window());
    // Multiplied before the integer division, which would otherwise give 0 below 100 percent: a
    // row 401 wide at 50 percent fills 400 * 50 / 100 = 200 pixels.
    const int filled = (row.width() - 1) * progressOf(task) / 100;
    painter->fillRect(QRect(row.left(), row.top(), filled, row.height()),
                      done ? QColor(200, 233, 190) : QColor(191, 217, 230));

    const int statusWidth = m_speedWidth + 60;
    const QString name = task->hashcode()->fileName();
    const QRect text(row.left() + 40, row.top(), row.width() - statusWidth - 40, RowHeight);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, name);
    // Scaled from the row's own opacity, so the size text stays fainter than the name in a queued
    // row too: 0.6 * 0.35 = 0.21.
    painter->setOpacity(opacity * 0.35);
    painter->drawText(text, Qt::AlignRight | Qt::AlignVCenter, sizeText(task));
    painter->setOpacity(opacity);
    painter->drawPixmap(14, row.top() + 7, fileIcon(name));

    const QPixmap icon = statusIcon(task);
    const QRect status(row.right() - statusWidth, row.top(), statusWidth, RowHeight);
    if (task->status() != Task::Running) {
        painter->drawPixmap(QRect(status.left() + (statusWidth - 16) / 2, status.top() + 6, 16, 16),
                            icon);
        return;
    }
    const QString speed = speedText(task->speed());
    const int width = fontMetrics().horizontalAdvance(speed) + 19;
    // Centres the icon, a gap of 3 and the speed as one group. In a column 100 wide a speed of 41
    // makes a group of 60: the text starts at 20 + 19 = 39 and the icon at 20.
    const QRect shifted = status.adjusted((statusWidth - width) / 2 + 19, 0, 0, 0);
    painter->drawText(shifted, Qt::AlignLeft | Qt::AlignVCenter, speed);
    painter->drawPixmap(QRect(shifted.left() - 16 - 3, shifted.top() + 6, 16, 16), icon);
}

void QuickInfo::drawTotals(QPainter *painter, const QRectF &area, const Sums &sums) const
{
    QRectF totals = area;
    totals.setLeft(area.left() + m_rowWidth);
    totals.setHeight(47);
    totals.moveTop(area.center().y() - totals.height() / 2);
    totals.setLeft(totals.left() + 15);
    // A direction with no speed gets the plain icon, one that is moving data the hover variant.
    const auto lit = [](const char *name, float sum) {
        return QPixmap(QLatin1String(name) + QLatin1String(sum > 0 ? "_hover" : ""));
    };
    painter->drawPixmap(totals.topLeft(), lit(":/Kavro/menu_download", sums.download));
    painter->drawPixmap(QPointF(totals.left(), totals.bottom() - 16),
                        lit(":/Kavro/menu_upload", sums.upload));
    painter->drawText(
            totals.adjusted(21, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, speedText(sums.download));
    painter->drawText(
            totals.adjusted(21, 0, 0, -1), Qt::AlignLeft | Qt::AlignBottom, speedText(sums.upload));
}

QString QuickInfo::speedText(float speed)
{
    return Tools::formatSize(qint64(speed)) + tr("/s");
}

// The desktop's theme often has no icon for a bare type, so the look-up may go on to the
// file-icon provider's icon of a file of that type, as the list rows do.
QPixmap QuickInfo::fileIcon(const QString &name) const
{
    // The lower-cased suffix is the cache key, so files of one type share the icon found for the
    // first of them; a name without a dot is its own key.
    const QString type = name.contains(QLatin1Char('.')) ? Tools::fileSuffix(name).toLower() : name;
    auto known = m_fileIcons.find(type);
    if (known == m_fileIcons.end())
        known = m_fileIcons.insert(type, Tools::fileIcon(name, false).pixmap(16, 16));
    return *known;
}

QPixmap QuickInfo::statusIcon(const Task *task)
{
    QString name
            = task->isUpload() ? QStringLiteral("menu_upload") : QStringLiteral("menu_download");
    switch (task->status()) {
    case Task::Done:
        name = QStringLiteral("ok_hover");
        break;
    case Task::Paused:
        name = QStringLiteral("pause_big_hover");
        break;
    case Task::Error:
        name = QStringLiteral("delete_big");
        break;
    case Task::Queued:
        name = QStringLiteral("queue_icon_hover");
        break;
    // A status not listed above, such as Running, keeps the arrow of the task's direction.
    default:
        break;
    }
    return QPixmap(QLatin1String(":/Kavro/") + name);
}

void QuickInfo::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    m_pressWindowPos = pos();
    m_pressPos = event->pos();
}

void QuickInfo::mouseMoveEvent(QMouseEvent *event)
{
    // Keeps the grabbed point under the cursor: pressed at (10, 10) with the cursor now at (500,
    // 400), the window goes to (490, 390).
    if (m_draggable && m_pressed)
        move(event->globalPos() - m_pressPos);
}

void QuickInfo::mouseReleaseEvent(QMouseEvent *)
{
    m_pressed = false;
    if (!m_closeOnClick)
        return;
    // Travel of up to 5 pixels, across and down added up, still counts as a click. Beyond that,
    // m_moved keeps updateTasks from putting the window back in the corner.
    if (m_draggable && (pos() - m_pressWindowPos).manhattanLength() > 5) {
        m_moved = true;
        return;
    }
    close();
}

void QuickInfo::wheelEvent(QWheelEvent *event)
{
    event->accept();
    if (!(event->modifiers() & Qt::ControlModifier))
        return;
    // One notch is 120, so a notch up scales by 2^-0.5, about 0.71, and two notches down by 2.
    const double factor = std::pow(2.0, -event->angleDelta().y() / 240.0);
    QTransform scaled = transform();
    scaled.scale(factor, factor);
    // The new scale is tried on a copy first; a step that would leave 0.5 to 5.5 is ignored, and
    // the view and m_zoom both stay as they were.
    const double unit = scaled.mapRect(QRectF(0, 0, 1, 1)).width();
    if (unit < 0.5 || unit > 5.5)
        return;
    scale(factor, factor);
    m_zoom *= factor;
    applySize();
}

void QuickInfo::closeEvent(QCloseEvent *event)
{
    QGraphicsView::closeEvent(event);
    emit closed();
    // Deletion waits for the event loop, so the pop-up is still whole while directly connected
    // receivers of closed() run and while close() returns.
    deleteLater();
}
