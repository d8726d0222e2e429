#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include "core/tools.h"

namespace {

// Never destroyed: its teardown at exit would run Qt's clean-up routines after the statics they
// reach are gone.
QTemporaryDir *start()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
    Tools::instance()->installTranslators();
    return new QTemporaryDir;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

} // namespace

// A downloaded catalogue as the language box and the start-up load a translation file: the file
// chosen and Qt's catalogue beside it, then lookups as the program's texts make them, each
// plural form among them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir *folder = start();
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const QString file = folder->filePath(QStringLiteral("kavro_de_DE.qm"));
    writeFile(file, bytes);
    writeFile(folder->filePath(QStringLiteral("qt_de.qm")), bytes);
    Tools::instance()->loadTranslations(QLocale(QStringLiteral("de_DE")), file);
    // The language change that each load posts, which the program's event loop hands out.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::translate("SettingsClass", "General");
    QCoreApplication::translate("Settings", "Create new translation");
    QCoreApplication::translate("Settings", "Open", "verb");
    for (int n : {-1, 0, 1, 2, 5, 12, 22, 101, 1000001})
        QCoreApplication::translate("AccountInfo", "%n points", nullptr, n);
    return 0;
}
