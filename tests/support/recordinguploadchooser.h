#pragma once

#include <QList>
#include <QStringList>

// Stands in for the upload file chooser while it lives: records the title, the folder it would
// open in and the password each call was given, and answers with files (empty: cancelled), setting
// the password to typed when given.
class RecordingUploadChooser
{
public:
    RecordingUploadChooser();
    ~RecordingUploadChooser();
    RecordingUploadChooser(const RecordingUploadChooser &) = delete;
    RecordingUploadChooser &operator=(const RecordingUploadChooser &) = delete;

    QStringList passwords;
    QStringList titles;
    QStringList folders;
    QStringList files;
    QString typed;
};
