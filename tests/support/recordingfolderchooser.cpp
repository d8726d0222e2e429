/*
 * Installs itself as the folder chooser for its lifetime and replaces the dialog with scripted
 * answers, used up from the front.
 */
#include "recordingfolderchooser.h"

RecordingFolderChooser::RecordingFolderChooser()
{
    FolderChooser::install(this);
}

RecordingFolderChooser::~RecordingFolderChooser()
{
    FolderChooser::install(nullptr);
}

QString RecordingFolderChooser::getExistingDirectory(QWidget *,
                                                     const QString &caption,
                                                     const QString &folder)
{
    // Recorded even when the answer is a cancel.
    captions.append(caption);
    folders.append(folder);
    return answers.isEmpty() ? QString() : answers.takeFirst();
}
