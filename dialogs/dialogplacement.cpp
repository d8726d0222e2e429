#include "dialogs/dialogplacement.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QWidget>
#include <QWindow>

#include "widgets/screenfit.h"

namespace {

QMargins knownFrame(const QWidget *window)
{
    const QWindow *handle = window ? window->windowHandle() : nullptr;
    return handle ? handle->frameMargins() : QMargins();
}

// Before it is shown, the dialog opens over its parent, on that one's screen.
QRect availableArea(const QWidget *dialog)
{
    const QWidget *parent = dialog->parentWidget();
    if (dialog->isVisible() || !parent)
        return ScreenFit::availableArea(dialog);
    return ScreenFit::availableArea(parent->window());
}

} // namespace

DialogPlacement::DialogPlacement(QWidget *dialog)
    : QObject(dialog)
    , m_dialog(dialog)
{
    dialog->installEventFilter(this);
}

void DialogPlacement::keep(QWidget *dialog)
{
    new DialogPlacement(dialog);
}

QMargins DialogPlacement::expectedFrame(const QWidget *dialog)
{
    QList<const QWidget *> framed{dialog};
    if (const QWidget *parent = dialog->parentWidget())
        framed << parent->window();
    for (const QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            framed << window;
    }
    for (const QWidget *window : framed) {
        const QMargins margins = knownFrame(window);
        if (!margins.isNull())
            return margins;
    }
    return QMargins();
}

QSize DialogPlacement::room(const QWidget *dialog)
{
    return availableArea(dialog).marginsRemoved(expectedFrame(dialog)).size();
}

// A maximised or full-screen dialog is the window manager's to place.
void DialogPlacement::place(QWidget *dialog)
{
    if (dialog->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    // Layouts that have not yet grown the dialog to its contents would do so after the move.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (QLayout *layout = dialog->layout())
        layout->activate();
    placeAt(dialog, dialog->geometry(), expectedFrame(dialog));
}

void DialogPlacement::placeAt(QWidget *dialog, const QRect &geometry, const QMargins &margins)
{
    const QRect frame = geometry.marginsAdded(margins);
    const QRect target = ScreenFit::fitted(frame, availableArea(dialog));
    if (target != frame)
        dialog->setGeometry(target.marginsRemoved(margins));
}

// The window's own show comes after the dialog has centred itself over its parent and just
// before the window is mapped.
bool DialogPlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_dialog) {
        if (event->type() == QEvent::Show)
            watchWindow();
    } else if (watched == m_handle && event->type() == QEvent::Show) {
        place(m_dialog);
        m_placedAt = m_dialog->geometry();
        m_placedWith = expectedFrame(m_dialog);
        m_frameAwaited = true;
    } else if (watched == m_handle && event->type() == QEvent::Expose && m_frameAwaited) {
        frameKnown();
    }
    return false;
}

void DialogPlacement::watchWindow()
{
    QWindow *handle = m_dialog->windowHandle();
    if (!handle || handle == m_handle)
        return;
    m_handle = handle;
    handle->installEventFilter(this);
}

// While the window manager frames the window, the geometry Qt reports may pass through other
// places; the one asked for is where the window goes.
void DialogPlacement::frameKnown()
{
    const QMargins margins = m_handle->frameMargins();
    if (margins.isNull())
        return;
    m_frameAwaited = false;
    if (margins != m_placedWith)
        placeAt(m_dialog, m_placedAt, margins);
}
