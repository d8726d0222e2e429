/*
 * Installs a selector that captures this object, which is why the class cannot be copied and the
 * destructor puts an empty selector back.
 */
#include "recordinguploadchooser.h"

#include "dialogs/uploadfilechooser.h"

RecordingUploadChooser::RecordingUploadChooser()
{
    setUploadFilesSelector(
            [this](QWidget *, const QString &title, const QString &folder, QString &password) {
                titles.append(title);
                folders.append(folder);
                passwords.append(password);
                // A cancelled choice leaves the caller's password alone; an empty but non-null
                // text does replace it.
                if (!files.isEmpty() && !typed.isNull())
                    password = typed;
                return files;
            });
}

RecordingUploadChooser::~RecordingUploadChooser()
{
    setUploadFilesSelector(UploadFilesSelector());
}
