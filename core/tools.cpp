#include "core/tools.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QRegularExpression>
#include <QStandardPaths>

#include "core/aescbc.h"
#include "core/cataloguefile.h"
#include "core/constants.h"
#include "core/settingskeys.h"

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
    if (recreate)
        closeSettings();
    if (!m_settings) {
        const QString path = dataFilePath(QStringLiteral("settings.ini"));
        makeOwnerOnlyFile(path);
        m_settings = new QSettings(path, QSettings::IniFormat);
    }
    return m_settings;
}

void Tools::closeSettings()
{
    if (!m_settings)
        return;
    m_settings->sync();
    delete m_settings.data();
}

// The store holds the remembered credentials: others get no look at it. QSettings' atomic save
// keeps the mode of the file it replaces.
void Tools::makeOwnerOnlyFile(const QString &path)
{
    makeOwnerOnlyFolder(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.exists() && !file.open(QIODevice::WriteOnly))
        return;
    file.close();
    constexpr QFileDevice::Permissions Others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
            | QFileDevice::ExeOther;
    if (file.permissions() & Others)
        file.setPermissions(file.permissions() & ~Others);
}

void Tools::makeOwnerOnlyFolder(const QString &path)
{
    if (QFileInfo::exists(path) || !QDir().mkpath(path))
        return;
    QFile::setPermissions(path,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                  | QFileDevice::ReadUser | QFileDevice::WriteUser
                                  | QFileDevice::ExeUser);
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

void Tools::installTranslators()
{
    QCoreApplication::installTranslator(&m_qtTranslator);
    QCoreApplication::installTranslator(&m_translator);
}

// Sizes, numbers and dates are written in the language's way from now on, the program's and
// those of Qt's own widgets that follow the default locale.
void Tools::loadTranslations(const QLocale &locale, const QString &file)
{
    QLocale::setDefault(locale);
    QString qtName;
    QString name;
    if (locale.language() == QLocale::Polish) {
        qtName = QStringLiteral(":/Kavro/qt_pl");
        name = QStringLiteral(":/Kavro/kavro_pl");
    } else if (locale.language() != QLocale::English && file.isEmpty()) {
        qtName = QStringLiteral("qt_") + locale.name() + QLatin1String(".qm");
        name = QStringLiteral("kavro_") + locale.name() + QLatin1String(".qm");
    } else if (locale.language() != QLocale::English) {
        const QString language = locale.name().section(QLatin1Char('_'), 0, 0);
        qtName = QFileInfo(file).absolutePath() + QLatin1String("/qt_") + language
                + QLatin1String(".qm");
        name = file;
    }
    loadCatalogue(m_qtTranslator, m_qtCatalogue, qtName);
    loadCatalogue(m_translator, m_catalogue, name);
}

// The translator lets go of the bytes it read before it takes the new ones. An empty name
// empties it: loading one would still look for a file ".qm" in the current folder.
void Tools::loadCatalogue(QTranslator &translator, QByteArray &kept, const QString &name)
{
    const QByteArray data
            = name.isEmpty() ? QByteArray() : CatalogueFile::read(CatalogueFile::find(name));
    translator.load(reinterpret_cast<const uchar *>(data.constData()), data.size());
    kept = data;
}

QString Tools::tr(const char *text, const char *disambiguation, int n)
{
    return QCoreApplication::translate("Tools", text, disambiguation, n);
}

void Tools::registerWidget(QObject *widget)
{
    m_widgets.append(widget);
}

void Tools::unregisterWidget(QObject *widget)
{
    m_widgets.removeAll(widget);
}

int Tools::registeredWidgetCount() const
{
    return m_widgets.size();
}

// The padding always adds 1 to 32 bytes of its own length, so a reader can strip it.
QByteArray Tools::encryptWithPassword(const QByteArray &data, const QString &password)
{
    const int pad = 32 - data.size() % 32;
    const QByteArray padded = data + QByteArray(pad, static_cast<char>(pad));
    const QByteArray digest = QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha1);
    const QByteArray key = digest + digest.left(12);
    AesCbc cipher;
    cipher.setEncryptKey(reinterpret_cast<const uchar *>(key.constData()));
    QByteArray encrypted(padded.size(), '\0');
    cipher.encrypt(reinterpret_cast<const uchar *>(padded.constData()),
                   reinterpret_cast<uchar *>(encrypted.data()),
                   padded.size() / 16);
    return encrypted;
}

QString Tools::rot13(const QString &text)
{
    QString result = text;
    for (QChar &c : result)
        c = rot13(c);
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

static QString programFolder(const QString &applicationDir)
{
    return applicationDir.isEmpty() ? QCoreApplication::applicationDirPath() : applicationDir;
}

bool Tools::isPortable(const QString &applicationDir)
{
    return QFileInfo(normalizeDir(programFolder(applicationDir)) + QLatin1String("settings.ini"))
            .isFile();
}

// A build folder or an installed program is no place for the user's files: removing the one
// would take them along, and the other is not writable.
QString Tools::defaultDownloadsFolder(const QString &applicationDir)
{
    if (isPortable(applicationDir))
        return appDirPath(QStringLiteral("Downloads"), programFolder(applicationDir));
    return QDir::toNativeSeparators(
            QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
}

QString Tools::defaultUploadsFolder(const QString &applicationDir)
{
    if (isPortable(applicationDir))
        return appDirPath(QStringLiteral("Uploads"), programFolder(applicationDir));
    return QDir::toNativeSeparators(userDataDir() + QLatin1String("Uploads"));
}

QString Tools::webHost()
{
    return instance()
            ->settings()
            ->value(Key::ConnectionWebHost, QLatin1String(Session::DefaultWebHost))
            .toString();
}

QString Tools::fileSuffix(const QString &path)
{
    const int name = path.lastIndexOf(QLatin1Char('/')) + 1;
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return dot >= name ? path.mid(dot + 1) : QString();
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

namespace {

int sizeExponent(qint64 bytes)
{
    if (bytes == 0)
        return 0;
    const double magnitude = std::fabs(static_cast<double>(bytes));
    return qBound(0, static_cast<int>(std::floor(std::log(magnitude) / std::log(1024.0))), 8);
}

// The hundredths of |bytes| / 1024^e written as the locale writes a number with two decimals,
// then the unit, in one allocation.
QString localeHundredths(const QLocale &locale,
                         bool negative,
                         quint64 hundredths,
                         const QString &unit)
{
    const ushort zero = locale.zeroDigit().unicode();
    const bool grouped = !(locale.numberOptions() & QLocale::OmitGroupSeparator);
    ushort digits[24];
    int count = 0;
    for (quint64 rest = hundredths; count < 3 || rest != 0; rest /= 10) {
        if (count == 2)
            digits[count++] = locale.decimalPoint().unicode();
        else if (grouped && count > 3 && (count - 3) % 4 == 3)
            digits[count++] = locale.groupSeparator().unicode();
        digits[count++] = ushort(zero + rest % 10);
    }
    if (negative)
        digits[count++] = locale.negativeSign().unicode();
    QString text(count + 1 + unit.size(), Qt::Uninitialized);
    QChar *out = std::reverse_copy(digits, digits + count, text.data());
    *out++ = QLatin1Char(' ');
    std::copy(unit.cbegin(), unit.cend(), out);
    return text;
}

} // namespace

// Below 2^53 bytes a size and its quotient by a power of 1024 are exact doubles: the rounding
// to hundredths is done on integers, half away from zero as the locale's fixed notation does,
// without the general conversion.
QString Tools::formatSize(qint64 bytes)
{
    const int e = sizeExponent(bytes);
    const QString &unit = sizeUnits().at(e);
    const QLocale locale;
    const quint64 magnitude = bytes < 0 ? 0 - quint64(bytes) : quint64(bytes);
    if (magnitude >= (quint64(1) << 53))
        return locale.toString(bytes / std::pow(1024.0, e), 'f', 2) + QLatin1Char(' ') + unit;
    const int shift = 10 * e;
    const quint64 hundredths = shift == 0
            ? magnitude * 100
            : (magnitude * 100 + (quint64(1) << (shift - 1))) >> shift;
    return localeHundredths(locale, bytes < 0, hundredths, unit);
}

qint64 Tools::addSizes(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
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

namespace {

qint64 unitSeconds(QChar unit)
{
    if (unit == QLatin1Char('d'))
        return 86400;
    if (unit == QLatin1Char('h'))
        return 3600;
    if (unit == QLatin1Char('m'))
        return 60;
    return 1;
}

} // namespace

// A part ending in a digit carries no unit and counts as seconds. Rows sort by the result, so a
// duration beyond an int is held at the bound instead of wrapping round to a negative.
int Tools::parseDuration(const QString &text)
{
    constexpr qint64 Lowest = std::numeric_limits<int>::min();
    constexpr qint64 Highest = std::numeric_limits<int>::max();
    qint64 total = 0;
    for (const QString &part : text.split(QLatin1Char(':'))) {
        if (part.isEmpty())
            continue;
        const QChar unit = part.back();
        const QString digits = unit.isDigit() ? part : QString(part).remove(unit);
        const qint64 number = qBound(Lowest, digits.toLongLong(), Highest);
        total = qBound(Lowest, total + number * unitSeconds(unit), Highest);
    }
    return int(total);
}

QString Tools::questionKey(const QString &title)
{
    quint32 hash = 0;
    for (QChar c : title)
        hash = hash * 31 + c.unicode();
    return Key::QuestionsPrefix + QString::number(hash);
}
