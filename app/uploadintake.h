#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "ui_kavro.h"

class QFile;
class QFileInfo;
class QUrl;
class Task;

// Files on their way to the service: from the chooser, dropped on the uploads list or named by
// a link. Each gets a server, a new file key and a task, is announced to the login host and
// leaves a receipt.
class UploadIntake : public QObject
{
    Q_OBJECT

public:
    // The window builds form after this is made; it is read at each upload.
    UploadIntake(QWidget *window, const Ui::KavroClass &form);

    // Uploads files with password (in and out); with no files the chooser asks for them.
    void uploadFiles(QStringList files, QString &password);
    void chooseAndUpload();
    void uploadDropped(const QList<QUrl> &urls);

private:
    void uploadFile(const QString &path, const QString &password);
    QString makeUploadKey(Task *task,
                          const QFileInfo &info,
                          qint64 size,
                          qint32 serverId,
                          const QString &password);
    void announceUpload(const Task *task, const QString &serverPath, const QString &password);
    void writeReceipt(const QString &fileName, const QString &password, const Task *task);
    static bool openNewReceipt(QFile &file, const QString &base);

    QWidget *m_window;
    const Ui::KavroClass &m_form;
};
