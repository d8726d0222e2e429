#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "ui_kavro.h"

// Keys on their way to the download list: one key with its folder, the keys in a text from the
// clipboard or a link, and the other links of the single-instance messages. What it cannot take
// at once it hands on through its signals.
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
    // A "kavro:" link: "upload", "download" or "edit"; any other is ignored.
    void openLink(const QString &message);

public slots:
    void checkClipboard();

signals:
    void dialogRequested(const QString &text);
    void uploadRequested(const QString &password);

private:
    void addKeys(const QStringList &keys,
                 const QString &folder,
                 const QString &password,
                 QStringList *left);

    QWidget *m_window;
    const Ui::KavroClass &m_form;
};
