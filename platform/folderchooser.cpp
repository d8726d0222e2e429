/*
 * Chooses between an installed chooser, which its installer must keep alive, and a lazily built
 * system one.
 */
#include "platform/folderchooser.h"

#include "platform/systemfolderchooser.h"

static FolderChooser *installedChooser = nullptr;

FolderChooser *FolderChooser::current()
{
    static SystemFolderChooser system;
    return installedChooser ? installedChooser : &system;
}

void FolderChooser::install(FolderChooser *chooser)
{
    installedChooser = chooser;
}
