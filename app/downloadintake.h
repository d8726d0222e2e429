#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "ui_kavro.h"

// Keys on their way to the download list: one key with its folder, the keys in a text from the
// clipboard or a link, the add-download dialog, the feed check and the other single-instance
// messages. An upload link it hands on through its signal.
class DownloadIntake : public QObject
{
    Q_OBJECT

public:
    // The window builds form after this is made; it is read at each download.
    DownloadIntake(QWidget *window, const Ui::KavroClass &form);

    void addTask(const QString &hashcode, const QString &folder, bool queue);
    // With the automatic download on, the keys that open with the last password start at once;
    // the rest go to the add-download dialog.
    void downloadFromText(const QString &text);
    // The add-download dialog, which hands its keys to the window.
    void openDialog(const QString &text);
    // "check-feed" or a "kavro:" link; any other message is ignored.
    void processMessage(const QString &message);
    // The feeds' new files are added before this returns.
    void checkFeeds();

public slots:
    void checkClipboard();

signals:
    void uploadRequested(const QString &password);

private:
    // "upload", "download" or "edit"; any other is ignored.
    void openLink(const QString &message);
    void addKeys(const QStringList &keys,
                 const QString &folder,
                 const QString &password,
                 QStringList *left);

    QWidget *m_window;
    const Ui::KavroClass &m_form;
};
