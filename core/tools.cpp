#include "core/tools.h"

#include <cmath>
#include <cstdlib>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QRegularExpression>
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

// Before the application name is set the data location ends in the executable's base name;
// appending "Kavro" keeps one folder of that name in the path either way.
QString Tools::userDataDir()
{
    QString userDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!userDir.contains(QLatin1String("Kavro")))
        userDir += QLatin1String("/Kavro");
    return normalizeDir(userDir);
}

QString Tools::dataFilePath(const QString &name)
{
    const QString portable = normalizeDir(QCoreApplication::applicationDirPath()) + name;
    if (QFileInfo(portable).isFile())
        return portable;
    return userDataDir() + name;
}

QString Tools::tr(const char *text, const char *disambiguation, int n)
{
    return QCoreApplication::translate("Tools", text, disambiguation, n);
}

static int channel(double value)
{
    return static_cast<int>(value) & 0xff;
}

QColor Tools::blendColors(const QColor &a, const QColor &b, double factor)
{
    auto mix = [factor](int x, int y) { return channel(x * factor + y * (1.0 - factor)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

static int softLight(int a, int b)
{
    const int h = b / 2;
    if (a < 128)
        return channel(a / 255.0 * (2 * h + 128));
    return channel(255.0 - (255 - a) * 2 * (255 - (h + 64)) / 255.0);
}

QColor Tools::softLightColors(const QColor &a, const QColor &b)
{
    return QColor(softLight(a.red(), b.red()),
                  softLight(a.green(), b.green()),
                  softLight(a.blue(), b.blue()));
}

static int overlay(int a, int b)
{
    if (b < 128)
        return (2 * a * b / 255) & 0xff;
    return (255 - 2 * (255 - a) * (255 - b) / 255) & 0xff;
}

QColor Tools::overlayColors(const QColor &a, const QColor &b)
{
    return QColor(
            overlay(a.red(), b.red()), overlay(a.green(), b.green()), overlay(a.blue(), b.blue()));
}

// The ranges were laid out for a 15-bit rand(); scaling the draw down keeps them exact whatever
// RAND_MAX the C library has.
int Tools::randomInt(int low, int high)
{
    const int r
            = static_cast<int>(static_cast<qint64>(std::rand()) * 32768 / (qint64(RAND_MAX) + 1));
    return low + static_cast<int>(r / 32768.0 * (high - low));
}

int Tools::randomNonDigitByte()
{
    int value;
    do {
        value = randomInt(1, 255);
    } while (value >= '0' && value <= '9');
    return value;
}

QString Tools::randomLetters()
{
    static const char letters[] = "QwErTyUiOpAsDfGhJkLzXcVbNmqWeRtYuIoPaSdFgHjKlZxCvBnM";
    static_assert(sizeof(letters) == 53, "52 letters");
    const int length = randomInt(12, 35);
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i)
        text += QLatin1Char(letters[randomInt(0, 52)]);
    return text;
}

QString Tools::rot13(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        const ushort u = c.unicode();
        if ((u >= 'A' && u <= 'M') || (u >= 'a' && u <= 'm'))
            c = QChar(u + 13);
        else if ((u >= 'N' && u <= 'Z') || (u >= 'n' && u <= 'z'))
            c = QChar(u - 13);
    }
    return result;
}

// File names come from other users' hashcodes: control characters go too, and a name that
// would mean this folder or its parent is replaced.
QString Tools::sanitizeFileName(const QString &fileName)
{
    QString result = fileName;
    for (QChar &c : result) {
        if (c.unicode() < 0x20 || QStringLiteral(":\\/*?|<>\"").contains(c))
            c = QLatin1Char(' ');
    }
    if (result.isEmpty() || result == QLatin1String(".") || result == QLatin1String(".."))
        return QStringLiteral("_");
    return result;
}

QString Tools::appDirPath(const QString &name)
{
    return appDirPath(name, QCoreApplication::applicationDirPath());
}

// An installed program cannot write next to its executable: its folders then go to the user's.
QString Tools::appDirPath(const QString &name, const QString &applicationDir)
{
    const QFileInfo dir(applicationDir);
    QString path;
    if (dir.isDir() && dir.isWritable())
        path = QDir::fromNativeSeparators(applicationDir) + QLatin1Char('/') + name;
    else if (name == QLatin1String("Downloads"))
        path = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)
                + QLatin1String("/Kavro");
    else
        path = userDataDir() + name;
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

QString Tools::normalizeDir(const QString &path)
{
    QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
    if (!clean.endsWith(QLatin1Char('/')))
        clean += QLatin1Char('/');
    return clean;
}

static const QStringList &sizeUnits()
{
    static const QStringList units = {Tools::tr("B"),
                                      Tools::tr("KB"),
                                      Tools::tr("MB"),
                                      Tools::tr("GB"),
                                      Tools::tr("TB"),
                                      Tools::tr("PB"),
                                      Tools::tr("EB"),
                                      Tools::tr("ZB"),
                                      Tools::tr("YB")};
    return units;
}

QString Tools::formatSize(qint64 bytes)
{
    const QStringList &units = sizeUnits();
    int e = 0;
    double value = 0;
    if (bytes != 0) {
        const double magnitude = std::fabs(static_cast<double>(bytes));
        e = qBound(0, static_cast<int>(std::floor(std::log(magnitude) / std::log(1024.0))), 8);
        value = bytes / std::pow(1024.0, e);
    }
    return QLocale().toString(value, 'f', 2) + QLatin1Char(' ') + units.at(e);
}

// The last separator is the decimal point and earlier ones group digits, so sizes keep their
// order whichever locale wrote them ("1,023.00 B", "1.023,00 B", "1,5 MB").
qint64 Tools::parseSize(const QString &text)
{
    static const QRegularExpression notNumber(QStringLiteral("[^\\d,\\.]"));
    QString number = text;
    number.remove(notNumber);
    const int point
            = qMax(number.lastIndexOf(QLatin1Char(',')), number.lastIndexOf(QLatin1Char('.')));
    if (point >= 0) {
        QString whole = number.left(point);
        whole.remove(QLatin1Char(',')).remove(QLatin1Char('.'));
        number = whole + QLatin1Char('.') + number.mid(point + 1);
    }
    double value = number.toDouble();
    if (text.contains(tr("KB")))
        value *= 1024;
    else if (text.contains(tr("MB")))
        value *= 1048576;
    else if (text.contains(tr("GB")))
        value *= 1073741824;
    return static_cast<qint64>(value);
}

QString Tools::formatDuration(qint64 seconds)
{
    const qint64 s = qAbs(seconds);
    const qint64 parts[] = {s / 86400, (s / 3600) % 24, (s / 60) % 60, s % 60};
    const QString units[] = {tr("d:"), tr("h:"), tr("m:"), tr("s")};
    QString text;
    for (int i = 0; i < 4; ++i) {
        if (parts[i] != 0)
            text += QString::number(parts[i]) + units[i];
    }
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text;
}

// A part ending in a digit carries no unit and counts as seconds.
int Tools::parseDuration(const QString &text)
{
    int total = 0;
    for (const QString &part : text.split(QLatin1Char(':'))) {
        if (part.isEmpty())
            continue;
        const QChar unit = part.back();
        if (unit.isDigit()) {
            total += part.toInt();
            continue;
        }
        const int number = QString(part).remove(unit).toInt();
        if (unit == QLatin1Char('d'))
            total += number * 86400;
        else if (unit == QLatin1Char('h'))
            total += number * 3600;
        else if (unit == QLatin1Char('m'))
            total += number * 60;
        else
            total += number;
    }
    return total;
}
