/*
 * Lets a test act on something that opens only later, such as a menu whose own event loop holds up
 * the caller. `runWhen` polls a condition and acts once; `chooseFromNextMenu` uses it, so it has
 * to be called before the menu opens.
 */
#include "popupchoice.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QTest>
#include <QTimer>

namespace PopupChoice {

void runWhen(const std::function<bool()> &ready, const std::function<void()> &action, int timeoutMs)
{
    auto *timer = new QTimer;
    auto *clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [=] {
        const bool due = ready();
        if (!due && clock->elapsed() < timeoutMs)
            return;
        // Stopped before the action, which may run an event loop of its own. After a time-out the
        // action is dropped silently.
        timer->stop();
        timer->deleteLater();
        delete clock;
        if (due)
            action();
    });
    timer->start();
}

void chooseFromNextMenu(const QString &text)
{
    runWhen([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr; },
            [text] {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                for (QAction *action : menu->actions()) {
                    if (action->text() == text)
                        menu->setActiveAction(action);
                }
                QTest::keyClick(menu, Qt::Key_Return);
            });
}

} // namespace PopupChoice
