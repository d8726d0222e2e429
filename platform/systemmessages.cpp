#include "platform/systemmessages.h"

#include <QApplication>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>

#include "widgets/questiondialog.h"
#include "widgets/screenfit.h"

namespace {

QMessageBox::Icon boxIcon(Messages::Icon icon)
{
    switch (icon) {
    case Messages::Information:
        return QMessageBox::Information;
    case Messages::Warning:
        return QMessageBox::Warning;
    case Messages::Critical:
        break;
    }
    return QMessageBox::Critical;
}

// A box sizes itself to its text, and the window manager cuts a longer title; a row as wide as
// the title bar needs keeps it whole.
int runBox(QMessageBox::Icon icon,
           const QString &title,
           const QString &text,
           QMessageBox::StandardButtons buttons,
           QWidget *parent)
{
    QMessageBox box(icon, title, text, buttons, parent);
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        const QMargins margins = grid->contentsMargins();
        const int width = ScreenFit::titleWidth(&box) - margins.left() - margins.right();
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(),
                      0,
                      1,
                      grid->columnCount());
    }
    return box.exec();
}

} // namespace

void SystemMessages::show(Icon icon, const QString &title, const QString &text)
{
    runBox(boxIcon(icon), title, text, QMessageBox::Ok, parentWindow());
}

bool SystemMessages::ask(const QString &title, const QString &text)
{
    return runBox(QMessageBox::Question,
                  title,
                  text,
                  QMessageBox::Yes | QMessageBox::No,
                  parentWindow())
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
