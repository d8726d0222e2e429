/*
 * Installs itself as the message boxes for its lifetime, so that calls return at once with
 * scripted answers. Each kind of box becomes a Message and passes through record, which adds the
 * owner. Both kinds of question draw on the same list of answers, so a script must list them in
 * the order they are asked.
 */
#include "recordingmessages.h"

#include <QStringList>

RecordingMessages::RecordingMessages()
{
    Messages::install(this);
}

RecordingMessages::~RecordingMessages()
{
    Messages::install(nullptr);
}

void RecordingMessages::show(Icon icon, const QString &title, const QString &text)
{
    record({Box, icon, title, text});
}

bool RecordingMessages::ask(const QString &title, const QString &text)
{
    // Plain questions have no icon argument, so Information is stored for comparison.
    record({Question, Information, title, text});
    return nextAnswer();
}

bool RecordingMessages::askRemembered(const QString &title,
                                      const QString &text,
                                      bool warning,
                                      bool allowRemember,
                                      bool noByDefault,
                                      bool *remember)
{
    record({RememberedQuestion,
            warning ? Warning : Information,
            title,
            text,
            allowRemember,
            noByDefault});
    // Without the box there is nothing to tick.
    if (remember)
        *remember = allowRemember && rememberAnswer;
    return nextAnswer();
}

QString RecordingMessages::inputText(
        const QString &title, const QString &label, const QString &text, bool, bool *ok)
{
    // The label is stored as the text; the initial text and the password flag are not recorded.
    record({TextInput, Information, title, label});
    if (ok)
        *ok = true;
    return texts.isEmpty() ? text : texts.takeFirst();
}

QStringList RecordingMessages::titles() const
{
    QStringList result;
    for (const Message &message : messages)
        result.append(message.title);
    return result;
}

bool RecordingMessages::nextAnswer()
{
    // Each answer is used once: with answers {false} and the default true, the first question gets
    // No and later ones Yes.
    return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
}

void RecordingMessages::record(Message message)
{
    // Read at the time of the call, as the owner may differ for a later box.
    message.owner = owner();
    messages.append(message);
}
