#include "widgets/screenfit.h"

#include <utility>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>

namespace {

// The title bar's icon and buttons, each about a title bar's height wide.
constexpr int TitleBarButtons = 5;
constexpr int TitleBarPadding = 8;

// A maximised or full-screen window is the window manager's to place.
bool placedByWindowManager(const QWidget *window)
{
    return window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
}

QMargins knownFrame(const QWidget *window)
{
    const QWindow *handle = window ? window->windowHandle() : nullptr;
    return handle ? handle->frameMargins() : QMargins();
}

// The available area of the screen that holds most of frame, else that of fallback.
QRect screenAreaOf(const QRect &frame, QScreen *fallback)
{
    QScreen *best = fallback;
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

// The available area of the screen that holds most of window's frame.
QRect screenArea(const QWidget *window)
{
    return screenAreaOf(window->frameGeometry(), window->screen());
}

// Before it is shown, a window with a parent opens over it, on that one's screen.
QRect availableArea(const QWidget *window)
{
    const QWidget *parent = window->parentWidget();
    if (window->isVisible() || !parent)
        return screenArea(window);
    return screenArea(parent->window());
}

// The window's frame margins once known, else those of its parent's or another shown window.
QMargins expectedFrame(const QWidget *window)
{
    QList<const QWidget *> framed{window};
    if (const QWidget *parent = window->parentWidget())
        framed << parent->window();
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        if (other->isVisible())
            framed << other;
    }
    for (const QWidget *candidate : framed) {
        const QMargins margins = knownFrame(candidate);
        if (!margins.isNull())
            return margins;
    }
    return QMargins();
}

// The frame shrunk to available and moved into it; a frame that fits stays where it is.
QRect fitted(const QRect &frame, const QRect &available)
{
    const QSize size = frame.size().boundedTo(available.size());
    const int x = qBound(available.left(), frame.x(), available.right() + 1 - size.width());
    const int y = qBound(available.top(), frame.y(), available.bottom() + 1 - size.height());
    return QRect(QPoint(x, y), size);
}

// The geometry nearest to place whose frame lies inside window's available area.
QRect inside(const QWidget *window, const QRect &place, const QMargins &frame)
{
    return fitted(place.marginsAdded(frame), availableArea(window)).marginsRemoved(frame);
}

// The widget's geometry may lag behind the window system's, so both are set.
void putAt(QWidget *window, const QRect &target)
{
    QWindow *handle = window->windowHandle();
    if (target == handle->geometry() && target == window->geometry())
        return;
    window->setGeometry(target);
    handle->setGeometry(target);
}

void placeAt(QWidget *window, const QMargins &frame)
{
    if (placedByWindowManager(window))
        return;
    const QRect target = inside(window, window->geometry(), frame);
    if (target != window->geometry())
        window->setGeometry(target);
}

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

void ScreenFit::place(QWidget *window)
{
    if (placedByWindowManager(window))
        return;
    // Layouts that have not yet grown the window to its contents would do so after the move.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (QLayout *layout = window->layout())
        layout->activate();
    placeAt(window, expectedFrame(window));
}

void ScreenFit::placeInside(QWidget *window, const QRect &place)
{
    putAt(window, inside(window, place, window->windowHandle()->frameMargins()));
}

void ScreenFit::putBack(QWidget *window, const QRect &place)
{
    auto *fit = window->findChild<ScreenFit *>(QString(), Qt::FindDirectChildrenOnly);
    const QRect frame = place.marginsAdded(expectedFrame(window));
    if (!fit || !fit->m_userArea.isValid()
        || fit->m_userArea != screenAreaOf(frame, window->screen())) {
        placeInside(window, place);
        return;
    }
    fit->m_keepPlace = true;
    fit->putKeepingUserPlace(place);
}

// The program's own move marks the place as its own; this one keeps it the user's.
void ScreenFit::putKeepingUserPlace(const QRect &place)
{
    const QRect userArea = m_userArea;
    putAt(m_window, place);
    m_userArea = userArea;
}

QSize ScreenFit::room(const QWidget *window)
{
    return availableArea(window).marginsRemoved(expectedFrame(window)).size();
}

// Window managers tend to draw titles in bold.
int ScreenFit::titleWidth(const QWidget *window)
{
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int buttons = TitleBarButtons * (metrics.height() + TitleBarPadding);
    const int wanted = metrics.horizontalAdvance(window->windowTitle()) + buttons;
    return qMin(wanted, screenArea(window).width());
}

// The window's own show comes after a dialog has centred itself over its parent and just before
// the window is mapped.
bool ScreenFit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window)
        windowEvent(event);
    else if (watched == m_handle && event->type() == QEvent::Show)
        placeBeforeMapping();
    else if (watched == m_handle && event->type() == QEvent::Expose && m_frameAwaited)
        frameKnown();
    return false;
}

// A window the window system shows again, as after a minimise, keeps the frame it has. Until its
// frame is known, a move or resize is fitted by the frame it is expected to get, not by none, which
// would let the frame pass the screen's top; without a window manager that is every later one.
// Once framed, only what the program resizes is fitted, as when a layout grows the window for a
// new language's longer texts: a resize the window system reports is the user's, made through
// the window manager, and stays as the user made it.
void ScreenFit::windowEvent(const QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Move || type == QEvent::Resize)
        noteMoveOrResize(event);
    if (m_keepPlace && type != QEvent::Show)
        return;
    if (type == QEvent::Show) {
        watchWindow();
        if (event->spontaneous() && !m_keepPlace)
            placeAt(m_window, knownFrame(m_window));
    } else if ((type == QEvent::Move || type == QEvent::Resize) && m_frameAwaited
               && m_window->isVisible() && knownFrame(m_window).isNull()) {
        placeAt(m_window, expectedFrame(m_window));
    } else if (type == QEvent::Resize && !event->spontaneous() && m_window->isVisible()
               && !m_frameAwaited) {
        placeAt(m_window, knownFrame(m_window));
    } else if (type == QEvent::WindowStateChange) {
        stateChanged(static_cast<const QWindowStateChangeEvent *>(event)->oldState());
    } else if (type == QEvent::Resize && placedByWindowManager(m_window)) {
        m_maximisedSize = m_window->size();
    } else if (type == QEvent::Resize && m_normalAwaited) {
        m_normalAwaited = false;
        placeAt(m_window, knownFrame(m_window));
    }
}

// A framed window the window system reports elsewhere than the program put it was moved or
// resized by the user through the window manager.
void ScreenFit::noteMoveOrResize(const QEvent *event)
{
    if (!m_window->isVisible() || placedByWindowManager(m_window))
        return;
    if (!event->spontaneous()) {
        m_askedFor = m_window->geometry();
        m_userArea = QRect();
    } else if (!m_frameAwaited && !knownFrame(m_window).isNull()
               && m_window->geometry() != m_askedFor) {
        m_userArea = screenArea(m_window);
    }
}

// A window restored from maximised gets back the place it was mapped at, which may have been
// stored on another screen: that place is the program's, and is fitted once it has come back.
void ScreenFit::stateChanged(Qt::WindowStates before)
{
    const Qt::WindowStates managed = Qt::WindowMaximized | Qt::WindowFullScreen;
    if (!(before & managed) || placedByWindowManager(m_window) || !m_window->isVisible())
        return;
    if (m_window->size() == m_maximisedSize)
        m_normalAwaited = true;
    else
        placeAt(m_window, knownFrame(m_window));
}

void ScreenFit::watchWindow()
{
    QWindow *handle = m_window->windowHandle();
    if (!handle || handle == m_handle)
        return;
    m_handle = handle;
    handle->installEventFilter(this);
}

void ScreenFit::placeBeforeMapping()
{
    if (!m_keepPlace)
        place(m_window);
    m_placedAt = m_window->geometry();
    m_frameAwaited = true;
}

// While the window manager frames the window, the geometry Qt reports may pass through other
// places; the one asked for is where the window goes, at the size its layout has given it since.
void ScreenFit::frameKnown()
{
    const QMargins margins = knownFrame(m_window);
    if (margins.isNull() || !m_handle->isExposed())
        return;
    m_frameAwaited = false;
    const QRect place(m_placedAt.topLeft(), m_window->size());
    if (std::exchange(m_keepPlace, false))
        putKeepingUserPlace(place);
    else if (!placedByWindowManager(m_window))
        placeInside(m_window, place);
}
