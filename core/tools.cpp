#include "core/tools.h"

#include <cmath>
#include <cstdlib>

#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDebug>
#include <QDialog>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QMutex>
#include <QNetworkProxy>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryFile>
#include <QUrl>
#include <QVBoxLayout>

#include "core/aescbc.h"
#include "core/websession.h"
#include "platform/desktopservices.h"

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

void Tools::installTranslators()
{
    QCoreApplication::installTranslator(&m_qtTranslator);
    QCoreApplication::installTranslator(&m_translator);
}

// Loading an empty file name would still look for a file ".qm" in the current folder.
static void clearTranslator(QTranslator &translator)
{
    translator.load(nullptr, 0);
}

void Tools::loadTranslations(const QLocale &locale, const QString &file)
{
    if (locale.language() == QLocale::English) {
        clearTranslator(m_qtTranslator);
        clearTranslator(m_translator);
    } else if (locale.language() == QLocale::Polish) {
        m_qtTranslator.load(QStringLiteral(":/Kavro/qt_pl"));
        m_translator.load(QStringLiteral(":/Kavro/kavro_pl"));
    } else if (file.isEmpty()) {
        m_qtTranslator.load(QStringLiteral("qt_") + locale.name() + QLatin1String(".qm"));
        m_translator.load(QStringLiteral("kavro_") + locale.name() + QLatin1String(".qm"));
    } else {
        const QString language = locale.name().section(QLatin1Char('_'), 0, 0);
        m_qtTranslator.load(QFileInfo(file).absolutePath() + QLatin1String("/qt_") + language
                            + QLatin1String(".qm"));
        m_translator.load(file);
    }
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

void Tools::applyProxy()
{
    QSettings *store = settings();
    QNetworkProxy proxy;
    const bool enabled = store->value(QStringLiteral("Connection/Proxy/Enabled"), false).toBool();
    const int type = store->value(QStringLiteral("Connection/Proxy/Type"), 0).toInt();
    proxy.setType(type == 1 ? QNetworkProxy::HttpProxy : QNetworkProxy::Socks5Proxy);
    if (!enabled)
        proxy.setType(QNetworkProxy::NoProxy);
    proxy.setHostName(store->value(QStringLiteral("Connection/Proxy/Host")).toString());
    proxy.setPort(static_cast<quint16>(
            store->value(QStringLiteral("Connection/Proxy/Port"), 9050).toInt()));
    if (store->value(QStringLiteral("Connection/Proxy/Auth"), false).toBool()) {
        proxy.setUser(store->value(QStringLiteral("Connection/Proxy/Username")).toString());
        proxy.setPassword(store->value(QStringLiteral("Connection/Proxy/Password")).toString());
    }
    QNetworkProxy::setApplicationProxy(proxy);
}

static QColor grey(int level)
{
    const int clamped = qBound(0, level, 255);
    return QColor(clamped, clamped, clamped);
}

// Levels beyond the slider's range are clamped rather than producing invalid colours.
void Tools::applyPalette(const QPalette &base, int modifier, bool blackButtonText)
{
    const int m = modifier;
    const int windowText = m <= 50 ? m + 233 : 23;
    QPalette palette = base;
    palette.setColor(QPalette::Window, grey(m + 89));
    palette.setColor(QPalette::WindowText, grey(windowText));
    palette.setColor(QPalette::ButtonText, blackButtonText ? QColor(Qt::black) : grey(windowText));
    palette.setColor(QPalette::Text, grey(30 - m / 10));
    palette.setColor(QPalette::Button, grey(m + 98));
    palette.setColor(QPalette::Base, grey(m + 166));
    palette.setColor(QPalette::AlternateBase, grey(m + 186));
    palette.setColor(QPalette::Light, grey(m + 124));
    palette.setColor(QPalette::Midlight, grey(m + 103));
    palette.setColor(QPalette::Dark, grey(m + 38));
    palette.setColor(QPalette::Mid, grey(m + 22));
    palette.setColor(QPalette::Shadow, grey(m + 10));
    palette.setColor(QPalette::Highlight, QColor(229, 168, 0));
    QApplication::setPalette(palette);
    if (!qApp->styleSheet().isEmpty())
        qApp->setStyleSheet(QString());
    instance()->applyWidgetStyles(palette);
}

static void restyle(QWidget *widget, const QPalette &palette, bool systemTabs)
{
    widget->setPalette(palette);
    if (systemTabs && qobject_cast<QTabBar *>(widget))
        widget->setStyleSheet(QString());
    if (widget->objectName() == QLatin1String("SmallMenu"))
        widget->adjustSize();
    // Setting the same sheet again makes the style polish the widget with the new palette.
    widget->setStyleSheet(widget->styleSheet());
}

void Tools::applyWidgetStyles(const QPalette &palette)
{
    const bool systemTabs
            = settings()->value(QStringLiteral("Appearance/SystemTabs"), false).toBool();
    for (auto it = m_widgets.begin(); it != m_widgets.end();) {
        if (it->isNull()) {
            it = m_widgets.erase(it);
            continue;
        }
        if (auto *widget = qobject_cast<QWidget *>(it->data()))
            restyle(widget, palette, systemTabs);
        ++it;
    }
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

QIcon Tools::fileIcon(const QString &pathOrName, bool extensionOnly)
{
    QFileIconProvider provider;
    const bool isPath
            = pathOrName.contains(QLatin1Char('/')) || pathOrName.contains(QLatin1Char('\\'));
    if (!extensionOnly && isPath && QFileInfo::exists(pathOrName))
        return provider.icon(QFileInfo(pathOrName));
    const QString type = pathOrName.contains(QLatin1Char('.'))
            ? QLatin1Char('.') + QFileInfo(pathOrName).suffix().toLower()
            : QLatin1Char('.') + pathOrName;
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(QLatin1String("file") + type,
                                                           QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
    if (icon.isNull() && !extensionOnly) {
        QTemporaryFile file(QDir::tempPath() + QLatin1String("/XXXXXXXXXXXX") + type);
        if (file.open())
            icon = provider.icon(QFileInfo(file.fileName()));
    }
    return icon;
}

// Arguments go to the program as a list, so nothing is quoted and nothing is elevated.
void Tools::StartProcess(const QString &program, const QStringList &arguments)
{
    QString error;
    if (!DesktopServices::current()->startDetached(program, arguments, &error))
        qWarning().noquote() << "StartProcess failed:" << error;
}

bool Tools::openDirectory(const QString &path)
{
    DesktopServices *desktop = DesktopServices::current();
    if (desktop->openUrl(QUrl::fromLocalFile(path)))
        return true;
    return desktop->openUrl(QUrl::fromLocalFile(QDir::cleanPath(path + QLatin1String("/.."))));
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

QString Tools::questionKey(const QString &title)
{
    quint32 hash = 0;
    for (QChar c : title)
        hash = hash * 31 + c.unicode();
    return QStringLiteral("Questions/") + QString::number(hash);
}

namespace {

struct QuestionDialog
{
    QDialog dialog{nullptr,
                   Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                           | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint};
    QCheckBox *remember = nullptr;

    QWidget *buildMessage(const QString &text, bool warning);
    QWidget *buildButtons(bool allowRemember);
};

QWidget *QuestionDialog::buildMessage(const QString &text, bool warning)
{
    auto *area = new QWidget(&dialog);
    QPalette palette = area->palette();
    palette.setColor(QPalette::Window, Qt::white);
    area->setPalette(palette);
    area->setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(area);
    layout->setContentsMargins(0, 0, 15, 15);
    layout->setSpacing(0);
    auto *icon = new QLabel(area);
    icon->setFixedSize(76, 76);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(QPixmap(warning ? QStringLiteral(":/Kavro/warning")
                                    : QStringLiteral(":/Kavro/question_big")));
    auto *label = new QLabel(text, area);
    label->setObjectName(QStringLiteral("text"));
    label->setOpenExternalLinks(false);
    QObject::connect(label, &QLabel::linkActivated, &openPaymentsLink);
    layout->addWidget(icon);
    layout->addWidget(label);
    return area;
}

QWidget *QuestionDialog::buildButtons(bool allowRemember)
{
    auto *area = new QWidget(&dialog);
    area->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(area);
    layout->setContentsMargins(15, 15, 15, 15);
    layout->setSpacing(10);
    if (allowRemember) {
        remember = new QCheckBox(Tools::tr("Don't ask again"), area);
        layout->addWidget(remember);
    }
    layout->addStretch();
    auto *yes = new QPushButton(Tools::tr("&Yes"), area);
    auto *no = new QPushButton(Tools::tr("&No"), area);
    yes->setDefault(true);
    QObject::connect(yes, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(no, &QPushButton::clicked, &dialog, &QDialog::reject);
    layout->addWidget(yes);
    layout->addWidget(no);
    return area;
}

} // namespace

bool Tools::askQuestion(
        const QString &title, const QString &text, bool warning, bool allowRemember, int mode)
{
    QSettings *store = instance()->settings();
    const QString key = questionKey(title);
    if (store->value(key, false).toBool())
        return true;
    QuestionDialog question;
    question.dialog.setWindowTitle(title);
    question.dialog.setWindowIcon(
            QIcon(warning ? QStringLiteral(":/Kavro/warning") : QStringLiteral(":/Kavro/icon")));
    auto *layout = new QVBoxLayout(&question.dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(question.buildMessage(text, warning));
    layout->addWidget(question.buildButtons(allowRemember));
    question.dialog.adjustSize();
    const bool yes = question.dialog.exec() == QDialog::Accepted;
    if (yes && question.remember && question.remember->isChecked()) {
        if (mode == 1)
            store->setValue(QStringLiteral("Main/AskBeforeClose"), false);
        else
            store->setValue(key, true);
        store->sync();
    }
    return yes;
}

void openPaymentsLink(const QString &link)
{
    QString target = link;
    if (link.contains(QLatin1String("platnosci.html"))
        || link.contains(QLatin1String("payments.html")))
        target += QLatin1String("?guid=") + fetchWebSessionGuid();
    DesktopServices::current()->openUrl(QUrl(target));
}
