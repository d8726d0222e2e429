#pragma once

#include "platform/messages.h"

class QWidget;

// Qt's standard boxes and the program's question dialog, parented to the window that owns them
// (Messages::owner), else to the main window when one exists, so that they stay above it and
// share its modality.
class SystemMessages : public Messages
{
public:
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

private:
    static QWidget *parentWindow();
};
