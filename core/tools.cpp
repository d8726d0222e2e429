#include "core/tools.h"

#include <cstdlib>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

Tools *Tools::instance()
{
    static QMutex mutex;
    static Tools *tools = nullptr;
    QMutexLocker locker(&mutex);
    if (!tools)
        tools = new Tools;
    return tools;
}

QSettings *Tools::settings(bool recreate)
{
    if (recreate && m_settings) {
        delete m_settings.data();
        m_settings = nullptr;
    }
    if (!m_settings)
        m_settings
                = new QSettings(dataFilePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    return m_settings;
}

QString Tools::dataFilePath(const QString &name)
{
    QString userDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!userDir.contains(QLatin1String("Kavro")))
        userDir += QLatin1String("/Kavro");
    const QString portable = normalizeDir(QCoreApplication::applicationDirPath()) + name;
    if (QFileInfo(portable).isFile())
        return portable;
    return normalizeDir(userDir) + name;
}

QString Tools::tr(const char *text, const char *disambiguation, int n)
{
    return QCoreApplication::translate("Tools", text, disambiguation, n);
}

QString Tools::normalizeDir(const QString &path)
{
    QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
    if (!clean.endsWith(QLatin1Char('/')))
        clean += QLatin1Char('/');
    return clean;
}

int Tools::randomInt(int low, int high)
{
    // Scaled by the generator's own range: glibc's rand() goes far beyond 32767.
    return low + int(std::rand() / (RAND_MAX + 1.0) * (high - low));
}

int Tools::randomNonDigitByte()
{
    int value;
    do {
        value = randomInt(1, 255);
    } while (value >= '0' && value <= '9');
    return value;
}
