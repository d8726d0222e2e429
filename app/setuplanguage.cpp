#include "app/setuplanguage.h"

#include <cstdlib>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>

#include "core/constants.h"
#include "core/settingskeys.h"
#include "core/storedsecrets.h"
#include "core/tools.h"

void setupLanguage(QCoreApplication *app)
{
    // Named before the store is first read: the data folder follows the name, and an update
    // runs under its download's file name until it has taken the old file's place.
    app->setApplicationName(QStringLiteral("Kavro"));
    Tools *tools = Tools::instance();
    tools->installTranslators();
    const QString language
            = tools->settings()->value(Key::MainLanguage, QLocale::system().name()).toString();
    if (language.endsWith(QLatin1String(".qm")) && QFile::exists(language)) {
        const QString name = QFileInfo(language).baseName().remove(QLatin1String("kavro_"));
        QLocale::setDefault(QLocale(name));
        tools->loadTranslations(QLocale(), language);
    } else {
        QLocale::setDefault(QLocale(language));
        tools->loadTranslations(QLocale(), QString());
    }
    StoredSecrets::sealPlainValues(tools->settings());
    tools->applyProxy();
    std::srand(uint(QDateTime::currentSecsSinceEpoch()));
    app->setApplicationVersion(QString::number(Wire::ClientVersion, 'g', 6));
}
