#pragma once

#include <functional>

#include <QApplication>
#include <QString>
#include <QWidget>

// Acts on windows that a slot is about to open and wait on, so that no test blocks on them.
namespace PopupChoice {

// Runs action once, from the event loop, as soon as ready holds; gives up after timeoutMs.
void runWhen(const std::function<bool()> &ready,
             const std::function<void()> &action,
             int timeoutMs = 10000);
// Chooses the entry of this text in the next pop-up menu, as a click would.
void chooseFromNextMenu(const QString &text);

// Runs action on the next modal window of class T.
template<typename T>
void onNextModal(const std::function<void(T *)> &action)
{
    runWhen([] { return qobject_cast<T *>(QApplication::activeModalWidget()) != nullptr; },
            [action] { action(qobject_cast<T *>(QApplication::activeModalWidget())); });
}

} // namespace PopupChoice
