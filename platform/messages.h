#pragma once

#include <QString>

// Every message box, question and text input of the program, behind one small interface so that
// tests answer from a script instead of waiting for a click. It names no widget, so code built
// without Qt Widgets can call it.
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

    // A box with one OK button.
    virtual void show(Icon icon, const QString &title, const QString &text) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool ask(const QString &title, const QString &text) = 0;
    // The program's own question with its "Don't ask again" box (shown when allowRemember);
    // true for Yes. remember, when given, receives whether the box was ticked.
    virtual bool askRemembered(const QString &title,
                               const QString &text,
                               bool warning,
                               bool allowRemember,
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
};
