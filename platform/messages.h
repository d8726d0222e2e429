#pragma once

#include <QString>

class QWidget;

// Every message box, question and text input of the program, behind one small interface so that
// tests answer from a script instead of waiting for a click. It needs no widget of its caller, so
// code built without Qt Widgets can call it.
//
// Callers always go through Messages::current(): the system implementation unless a test has
// installed its own (tests/support has a recording one). All calls run on the GUI thread.
class Messages
{
public:
    enum Icon { Information, Warning, Critical };

    virtual ~Messages() = default;

    static Messages *current();
    // Makes messages the current implementation without taking ownership; nullptr restores the
    // system one.
    static void install(Messages *messages);

    // The window that what is shown now belongs to: a dialog's, given to showFor or askFor, or
    // nullptr for the main window's.
    static QWidget *owner();
    // A box of window, which comes up above that window and not behind it.
    static void showFor(QWidget *window, Icon icon, const QString &title, const QString &text);
    // Runs ask, which shows whatever it needs through current(), as window's; returns its answer.
    template<typename Ask>
    static auto askFor(QWidget *window, Ask ask)
    {
        QWidget *before = setOwner(window);
        const auto answer = ask();
        setOwner(before);
        return answer;
    }

    // A box with one OK button.
    virtual void show(Icon icon, const QString &title, const QString &text) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool ask(const QString &title, const QString &text) = 0;
    // The program's own question with its "Don't ask again" box (shown when allowRemember);
    // true for Yes. remember, when given, receives whether the box was ticked.
    // With noByDefault, Return answers No.
    virtual bool askRemembered(const QString &title,
                               const QString &text,
                               bool warning,
                               bool allowRemember,
                               bool noByDefault,
                               bool *remember)
            = 0;
    // A one-line text input starting with text; ok receives whether it was accepted. The
    // password echo hides what is typed.
    virtual QString inputText(const QString &title,
                              const QString &label,
                              const QString &text,
                              bool password,
                              bool *ok)
            = 0;

private:
    // Makes window the owner; returns the one before.
    static QWidget *setOwner(QWidget *window);
};
