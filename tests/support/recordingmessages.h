#pragma once

#include <QList>
#include <QString>

#include "platform/messages.h"

// Stands in for every box while it lives: records each one and answers from the script in
// turn. Questions answer from answers (then defaultAnswer), text inputs from texts (then
// accepted with the text they were given).
class RecordingMessages : public Messages
{
public:
    enum Kind { Box, Question, RememberedQuestion, TextInput };

    struct Message
    {
        Kind kind;
        Icon icon;
        QString title;
        // The text shown, or a text input's label.
        QString text;
        // Whether a remembered question offered "Don't ask again".
        bool allowRemember = false;
        // Whether Return would have answered No.
        bool noByDefault = false;
        // The window it belonged to (Messages::owner), not compared.
        QWidget *owner = nullptr;

        bool operator==(const Message &other) const
        {
            return kind == other.kind && icon == other.icon && title == other.title
                    && text == other.text && allowRemember == other.allowRemember
                    && noByDefault == other.noByDefault;
        }
    };

    RecordingMessages();
    ~RecordingMessages() override;

    void show(Icon icon, const QString &title, const QString &text) override;
    bool ask(const QString &title, const QString &text) override;
    bool askRemembered(const QString &title,
                       const QString &text,
                       bool warning,
                       bool allowRemember,
                       bool noByDefault,
                       bool *remember) override;
    QString inputText(const QString &title,
                      const QString &label,
                      const QString &text,
                      bool password,
                      bool *ok) override;

    QStringList titles() const;

    QList<Message> messages;
    QList<bool> answers;
    bool defaultAnswer = true;
    // Whether a remembered question that offers "Don't ask again" comes back with it ticked.
    bool rememberAnswer = false;
    QStringList texts;

private:
    bool nextAnswer();
    void record(Message message);
};
