#include "core/filepasswords.h"

#include <QSettings>

#include "core/tools.h"

namespace {

const QString DefaultKey = QStringLiteral("Main/DefaultPassword");
const QString LastDownloadKey = QStringLiteral("Main/LastDownloadPassword");

QSettings *store()
{
    return Tools::instance()->settings();
}

} // namespace

QString FilePasswords::defaultPassword()
{
    return store()->value(DefaultKey, QString()).toString();
}

void FilePasswords::setDefaultPassword(const QString &password)
{
    store()->setValue(DefaultKey, password);
}

QString FilePasswords::lastDownloadPassword()
{
    return store()->value(LastDownloadKey, defaultPassword()).toString();
}

void FilePasswords::setLastDownloadPassword(const QString &password)
{
    store()->setValue(LastDownloadKey, password);
}
