#pragma once

#include <QString>

class QWidget;

// The directory chooser, behind one small interface so that tests answer it from a script
// instead of waiting on a real file dialog.
//
// Callers always go through FolderChooser::current(): the system implementation unless a test
// has installed its own (tests/support has a recording one). All calls run on the GUI thread.
class FolderChooser
{
public:
    virtual ~FolderChooser() = default;

    static FolderChooser *current();
    // Makes chooser the current implementation without taking ownership; nullptr restores the
    // system one.
    static void install(FolderChooser *chooser);

    // A modal choice of one existing directory starting in folder; empty when cancelled.
    virtual QString getExistingDirectory(QWidget *parent,
                                         const QString &caption,
                                         const QString &folder)
            = 0;
};
