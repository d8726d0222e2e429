#include "platform/systemmessages.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>

#include "widgets/questiondialog.h"

void SystemMessages::show(Icon icon, const QString &title, const QString &text)
{
    switch (icon) {
    case Information:
        QMessageBox::information(parentWindow(), title, text, QMessageBox::Ok);
        break;
    case Warning:
        QMessageBox::warning(parentWindow(), title, text, QMessageBox::Ok);
        break;
    case Critical:
        QMessageBox::critical(parentWindow(), title, text, QMessageBox::Ok);
        break;
    }
}

bool SystemMessages::ask(const QString &title, const QString &text)
{
    return QMessageBox::question(parentWindow(), title, text, QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes;
}

bool SystemMessages::askRemembered(const QString &title,
                                   const QString &text,
                                   bool warning,
                                   bool allowRemember,
                                   bool noByDefault,
                                   bool *remember)
{
    // The window it belongs to may go while it asks, and take the question along.
    QPointer<QuestionDialog> question
            = new QuestionDialog(title, text, warning, allowRemember, noByDefault, owner());
    const bool yes = question->exec() == QDialog::Accepted && question;
    if (remember)
        *remember = question && question->rememberAnswer();
    delete question;
    return yes;
}

QString SystemMessages::inputText(
        const QString &title, const QString &label, const QString &text, bool password, bool *ok)
{
    const QLineEdit::EchoMode echo = password ? QLineEdit::Password : QLineEdit::Normal;
    return QInputDialog::getText(parentWindow(), title, label, echo, text, ok);
}

// The main window's class is above this layer, so it is found by its class name.
QWidget *SystemMessages::parentWindow()
{
    if (owner())
        return owner();
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->inherits("Kavro"))
            return window;
    }
    return nullptr;
}
