#include "recordinguploadchooser.h"

#include "dialogs/uploadfilechooser.h"

RecordingUploadChooser::RecordingUploadChooser()
{
    setUploadFilesSelector(
            [this](QWidget *, const QString &title, const QString &, QString &password) {
                titles.append(title);
                passwords.append(password);
                if (!files.isEmpty() && !typed.isNull())
                    password = typed;
                return files;
            });
}

RecordingUploadChooser::~RecordingUploadChooser()
{
    setUploadFilesSelector(UploadFilesSelector());
}
