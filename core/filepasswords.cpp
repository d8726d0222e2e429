/*
 * Passes both passwords through StoredSecrets to the settings store and keeps no copy, so each
 * read asks the store again.
 */
#include "core/filepasswords.h"

#include <QSettings>

#include "core/settingskeys.h"
#include "core/storedsecrets.h"
#include "core/tools.h"

QString FilePasswords::defaultPassword()
{
    return StoredSecrets::read(Tools::store(), Key::MainDefaultPassword);
}

void FilePasswords::setDefaultPassword(const QString &password)
{
    StoredSecrets::write(Tools::store(), Key::MainDefaultPassword, password);
}

QString FilePasswords::lastDownloadPassword()
{
    // The fallback is read on every call, even when a last password is stored.
    return StoredSecrets::read(Tools::store(), Key::MainLastDownloadPassword, defaultPassword());
}

void FilePasswords::setLastDownloadPassword(const QString &password)
{
    StoredSecrets::write(Tools::store(), Key::MainLastDownloadPassword, password);
}
