#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

// Closes the next message box that opens (a modal one, from inside its own event loop) and keeps
// what it said.
class MessageBoxCatcher : public QObject
{
    Q_OBJECT

public:
    MessageBoxCatcher();

    bool caught() const { return m_caught; }
    QString title() const { return m_title; }
    QString text() const { return m_text; }

private:
    void look();

    QTimer m_poll;
    bool m_caught = false;
    QString m_title;
    QString m_text;
};
