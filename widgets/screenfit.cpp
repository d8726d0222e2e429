#include "widgets/screenfit.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

// The title bar's icon and buttons, each about a title bar's height wide.
constexpr int TitleBarButtons = 5;
constexpr int TitleBarPadding = 8;

} // namespace

ScreenFit::ScreenFit(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    window->installEventFilter(this);
}

void ScreenFit::keep(QWidget *window)
{
    new ScreenFit(window);
}

QRect ScreenFit::fitted(const QRect &frame, const QRect &available)
{
    const QSize size = frame.size().boundedTo(available.size());
    const int x = qBound(available.left(), frame.x(), available.right() + 1 - size.width());
    const int y = qBound(available.top(), frame.y(), available.bottom() + 1 - size.height());
    return QRect(QPoint(x, y), size);
}

QRect ScreenFit::availableArea(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    QScreen *best = window->screen();
    int bestArea = -1;
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect common = screen->geometry().intersected(frame);
        const int area = common.isEmpty() ? 0 : common.width() * common.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best ? best->availableGeometry() : QRect();
}

// A maximised or full-screen window is the window manager's to place.
void ScreenFit::fit(QWidget *window)
{
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const QRect frame = window->frameGeometry();
    const QRect target = fitted(frame, availableArea(window));
    if (target == frame)
        return;
    window->resize(target.size() - (frame.size() - window->size()));
    window->move(target.topLeft());
}

// Window managers tend to draw titles in bold.
int ScreenFit::titleWidth(const QWidget *window)
{
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int buttons = TitleBarButtons * (metrics.height() + TitleBarPadding);
    const int wanted = metrics.horizontalAdvance(window->windowTitle()) + buttons;
    return qMin(wanted, availableArea(window).width());
}

// A layout may still grow the window once it is shown. Without a window manager the frame never
// becomes known, and every later move or resize of the window is fitted too.
bool ScreenFit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    if (event->type() == QEvent::Show) {
        fit(m_window);
        m_frameAwaited = true;
    } else if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && m_frameAwaited
               && m_window->isVisible()) {
        fit(m_window);
        const QWindow *handle = m_window->windowHandle();
        m_frameAwaited = !handle || handle->frameMargins().isNull();
    }
    return false;
}
