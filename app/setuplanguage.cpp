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
    app->setApplicationName(QStringLiteral("Kavro"));
    app->setApplicationVersion(QString::number(Wire::ClientVersion, 'g', 6));
}
