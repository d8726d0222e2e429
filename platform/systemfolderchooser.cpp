/*
 * Asks the user for an existing folder through Qt's modal dialog, listing directories only;
 * cancelling returns a null string.
 */
#include "platform/systemfolderchooser.h"

#include <QFileDialog>

QString SystemFolderChooser::getExistingDirectory(QWidget *parent,
                                                  const QString &caption,
                                                  const QString &folder)
{
    return QFileDialog::getExistingDirectory(parent, caption, folder, QFileDialog::ShowDirsOnly);
}
