#pragma once

#include <QDialog>

class QCheckBox;

// The yes/no question of Tools::askQuestion: a white message area with its picture above the
// buttons, and a "Don't ask again" box when the answer may be remembered.
class QuestionDialog : public QDialog
{
    Q_OBJECT

public:
    // With noByDefault, Return answers No; parent is the window the question belongs to.
    QuestionDialog(const QString &title,
                   const QString &text,
                   bool warning,
                   bool allowRemember,
                   bool noByDefault = false,
                   QWidget *parent = nullptr);

    // Whether the user ticked "Don't ask again".
    bool rememberAnswer() const;

private:
    QWidget *buildMessage(const QString &text, bool warning);
    QWidget *buildButtons(bool allowRemember, bool noByDefault);

    QCheckBox *m_remember = nullptr;
};
