/*
 * Shows a countdown and then closes the program's windows and asks the system for the chosen
 * action. The constructor starts a chain of single-shot ticks; each runs updateText, which lowers
 * the counter or, at its end, calls performAction. The apply button calls performAction at once,
 * while abort closes the dialog and so stops the chain. m_counter and m_counting are what a
 * pending tick looks at to tell whether it still has work.
 */
#include "app/shutdownwarning.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLayout>

#include "core/appflags.h"
#include "core/shutdownaction.h"
#include "core/timesource.h"
#include "platform/keepawake.h"
#include "platform/powerservices.h"

namespace {

constexpr int CountdownTickMs = 1000;

} // namespace

ShutdownWarning::ShutdownWarning(int action, QWidget *parent)
    : QDialog(parent)
    , m_action(action)
{
    m_ui.setupUi(this);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    // Otherwise this dialog could count as the last visible window while the main window is in the
    // tray, and closing it would end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Takes the counter from 61 to 60, so the dialog opens showing 60; the action follows on the
    // sixtieth tick.
    updateText();
    scheduleTick();
    m_ui.label_3->setText(tr("File transfer has been finished. %1").arg(actionText(action)));
    fitText();
}

// The form's height suits smaller fonts than this desktop's: it grows until the whole text
// shows, and stays fixed.
void ShutdownWarning::fitText()
{
    // Measured after both texts are set, since wrapped lines decide the height.
    const int needed = layout()->totalHeightForWidth(width());
    if (needed > height())
        setFixedHeight(needed);
}

QString ShutdownWarning::actionText(int action)
{
    switch (ShutdownAction(action)) {
    case ShutdownAction::ShutDown:
        return tr("Computer will be <b>shut down</b>");
    case ShutdownAction::CloseProgram:
        return tr("<b>Kavro</b> will be <b>closed</b>");
    case ShutdownAction::Restart:
        return tr("Computer will be <b>restarted</b>");
    case ShutdownAction::Hibernate:
        return tr("Computer will be <b>hibernated</b>");
    case ShutdownAction::Suspend:
        return tr("Computer will be <b>suspended</b>");
    case ShutdownAction::LogOff:
        return tr("User will be <b>logged off</b>");
    }
    // Reached by a value outside the enumeration; the sentence then names no action.
    return QString();
}

void ShutdownWarning::scheduleTick()
{
    TimeSource::current()->singleShot(CountdownTickMs, this, [this] {
        // A tick scheduled before the dialog closed may still arrive; it must neither act nor
        // schedule another.
        if (!m_counting)
            return;
        updateText();
        if (m_counter > 0)
            scheduleTick();
    });
}

void ShutdownWarning::updateText()
{
    if (m_counter < 1)
        return;
    // The last second has been shown for a full tick, so the action runs instead of showing 0.
    if (m_counter == 1) {
        performAction();
        return;
    }
    --m_counter;
    m_ui.secondsLabel->setText(
            tr("Remaining: <span style=\"font-size: 20px;\">%1</span> s").arg(m_counter));
}

void ShutdownWarning::performAction()
{
    // Closing windows may run event handlers that let a pending tick in; at zero updateText
    // returns early, and the action is not performed again.
    m_counter = 0;
    // Set before the first window is closed, so that close handlers can already see it.
    shutdownInProgress = true;
    // closeAllWindows skips a main window hidden in the tray.
    if (QWidget *main = parentWidget())
        main->window()->close();
    QApplication::closeAllWindows();
    // The program's own sleep lock would hold off the sleep it asks for.
    KeepAwake *lock = KeepAwake::current();
    if (lock->isHeld())
        lock->release();
    askSystem();
}

void ShutdownWarning::askSystem() const
{
    PowerServices *power = PowerServices::current();
    switch (ShutdownAction(m_action)) {
    case ShutdownAction::ShutDown:
        power->powerOff();
        break;
    case ShutdownAction::Restart:
        power->reboot();
        break;
    case ShutdownAction::Hibernate:
        power->hibernate();
        break;
    case ShutdownAction::Suspend:
        power->suspend();
        break;
    case ShutdownAction::LogOff:
        power->logOff();
        break;
    // The windows are closed by now; nothing is left to ask of the system.
    case ShutdownAction::CloseProgram:
        break;
    }
}

void ShutdownWarning::closeEvent(QCloseEvent *event)
{
    m_counting = false;
    QDialog::closeEvent(event);
}

void ShutdownWarning::on_abort_clicked()
{
    close();
}

void ShutdownWarning::on_apply_clicked()
{
    performAction();
}
