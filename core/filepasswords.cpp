#include "core/filepasswords.h"

#include <QSettings>

#include "core/settingskeys.h"
#include "core/storedsecrets.h"
#include "core/tools.h"

namespace {

QSettings *store()
{
    return Tools::instance()->settings();
}

} // namespace

QString FilePasswords::defaultPassword()
{
    return StoredSecrets::read(store(), Key::MainDefaultPassword);
}

void FilePasswords::setDefaultPassword(const QString &password)
{
    StoredSecrets::write(store(), Key::MainDefaultPassword, password);
}

QString FilePasswords::lastDownloadPassword()
{
    return StoredSecrets::read(store(), Key::MainLastDownloadPassword, defaultPassword());
}

void FilePasswords::setLastDownloadPassword(const QString &password)
{
    StoredSecrets::write(store(), Key::MainLastDownloadPassword, password);
}
