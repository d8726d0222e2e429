/*
 * Lets code written against FolderChooser obtain a folder path without naming the dialog behind
 * it.
 */
#pragma once

#include "platform/folderchooser.h"

// Qt's directory chooser.
class SystemFolderChooser : public FolderChooser
{
public:
    QString getExistingDirectory(QWidget *parent,
                                 const QString &caption,
                                 const QString &folder) override;
};
