#pragma once

#include <QStringList>

#include "platform/folderchooser.h"

// Stands in for the directory chooser while it lives: records each call's caption and start
// folder and answers from answers in turn, then with an empty text (cancelled).
class RecordingFolderChooser : public FolderChooser
{
public:
    RecordingFolderChooser();
    ~RecordingFolderChooser() override;

    QString getExistingDirectory(QWidget *parent,
                                 const QString &caption,
                                 const QString &folder) override;

    QStringList captions;
    QStringList folders;
    QStringList answers;
};
