#pragma once

#include <QString>
#include <QStringList>

class QUrl;

// Opening links and folders, starting programs and trashing files, behind one small interface so
// that tests can record the calls instead of starting a browser, a file manager or a program.
//
// Callers always go through DesktopServices::current(): the system implementation unless a test
// has installed its own (tests/support has a recording one). Both calls run on the GUI thread.
class DesktopServices
{
public:
    virtual ~DesktopServices() = default;

    static DesktopServices *current();
    // Makes services the current implementation without taking ownership; nullptr restores the
    // system one.
    static void install(DesktopServices *services);

    // Opens a web link, or a local file or folder (QUrl::fromLocalFile), in the user's preferred
    // application; false when nothing could open it.
    virtual bool openUrl(const QUrl &url) = 0;
    // Starts program on its own with the arguments as given (no shell, no quoting) and does not
    // wait for it. On failure errorText, when given, receives the system's reason.
    virtual bool startDetached(const QString &program,
                               const QStringList &arguments,
                               QString *errorText)
            = 0;
    // Moves a local file to the desktop's trash, where the user can still get it back; false
    // when it could not be moved.
    virtual bool moveToTrash(const QString &path) = 0;
    // Shows a local file selected in the file manager, or opens its folder where no file
    // manager answers; false when neither worked.
    virtual bool showItem(const QString &path) = 0;
};
