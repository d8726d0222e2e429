// The half of Tools that needs QtGui and QtWidgets.
#include "core/tools.h"

#include <cmath>

#include <QApplication>
#include <QColor>
#include <QDebug>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QIcon>
#include <QMimeDatabase>
#include <QPalette>
#include <QPointer>
#include <QTabBar>
#include <QTemporaryFile>
#include <QUrl>
#include <QtMath>

#include "core/settingskeys.h"
#include "core/websession.h"
#include "platform/desktopservices.h"
#include "platform/messages.h"

// Clamping lets callers add offsets freely: 283 becomes 255 and -11 becomes 0.
static QColor grey(int level)
{
    const int clamped = qBound(0, level, 255);
    return QColor(clamped, clamped, clamped);
}

// Levels beyond the slider's range are clamped rather than producing invalid colours.
void Tools::applyPalette(const QPalette &base, int modifier, bool blackButtonText)
{
    const int m = modifier;
    // Text flips from light to dark between 50 and 51: at 50 the window is 139 with text clamped
    // to 255, at 51 it is 140 with text 23.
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
    // An application style sheet can override palette colours, so it goes; an empty one is left
    // alone to spare a needless restyle.
    if (!qApp->styleSheet().isEmpty())
        qApp->setStyleSheet(QString());
    // Comes last, since tracked widgets with a palette or sheet of their own don't simply follow
    // the application's palette.
    instance()->applyWidgetStyles(palette);
}

// The palette must be set before the sheet is reapplied at the end, because that step polishes
// with it. With system tabs, a tab bar's sheet is cleared first, so the empty one is what gets
// reapplied.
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
    const bool systemTabs = settings()->value(Key::AppearanceSystemTabs, false).toBool();
    // The list holds guarded pointers, so widgets destroyed since the last pass read as null and
    // are dropped here. erase() already returns the next entry, hence the increment only on the
    // other path.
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

// Drops the fraction and keeps the low eight bits, so a value past 255 wraps instead of clamping:
// 256 gives 0.
static int channel(double value)
{
    return static_cast<int>(value) & 0xff;
}

// factor is the weight of a: 1 gives a, 0 gives b, and 0.25 with channels 200 and 100 gives 50 +
// 75 = 125. Keep it within 0 to 1, or channels may wrap. Alpha is not carried over; the result is
// opaque.
QColor Tools::blendColors(const QColor &a, const QColor &b, double factor)
{
    auto mix = [factor](int x, int y) { return channel(x * factor + y * (1.0 - factor)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

// Undoes the sRGB gamma per channel, then weighs the channels as the eye does. The weights add up
// to 1, so black gives 0 and white 1.
static double relativeLuminance(const QColor &colour)
{
    auto linear = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF())
            + 0.0722 * linear(colour.blueF());
}

// The order of the colours doesn't matter. Black against white gives 1.05 / 0.05 = 21, equal
// colours give 1, and the 0.05 keeps the divisor above zero.
double Tools::contrastRatio(const QColor &a, const QColor &b)
{
    const double first = relativeLuminance(a);
    const double second = relativeLuminance(b);
    return (qMax(first, second) + 0.05) / (qMin(first, second) + 0.05);
}

// b lightens or darkens a, and a middling b barely changes it: a = 100, b = 128 gives 100 / 255 *
// 256, cut to 100. With b = 255 the same a becomes 149. The halves of a use separate formulas that
// keep 0 at 0 and 255 at 255.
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

// Here b picks the branch, so swapping the arguments can change the result. With a = 100, b = 50
// darkens to 39 and b = 200 lightens to 189. Multiplying before dividing keeps the precision in
// integers.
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

// Tries the real file first, then the theme icon for the file type, then a temporary file of that
// type. With extensionOnly only the theme is asked, so the icon may be null.
QIcon Tools::fileIcon(const QString &pathOrName, bool extensionOnly)
{
    QFileIconProvider provider;
    const bool isPath
            = pathOrName.contains(QLatin1Char('/')) || pathOrName.contains(QLatin1Char('\\'));
    if (!extensionOnly && isPath && QFileInfo::exists(pathOrName))
        return provider.icon(QFileInfo(pathOrName));
    // A name without a dot counts as the suffix itself: "pdf" is looked up as "file.pdf".
    const QString type = pathOrName.contains(QLatin1Char('.'))
            ? QLatin1Char('.') + fileSuffix(pathOrName).toLower()
            : QLatin1Char('.') + pathOrName;
    // Matching by extension reads no contents, so the made-up file name need not exist.
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(QLatin1String("file") + type,
                                                           QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
    if (icon.isNull() && !extensionOnly) {
        // The provider needs a file on disk. The suffix after the X's survives in the generated
        // name, and the file is removed when the block ends.
        QTemporaryFile file(QDir::tempPath() + QLatin1String("/XXXXXXXXXXXX") + type);
        if (file.open())
            icon = provider.icon(QFileInfo(file.fileName()));
    }
    return icon;
}

// Arguments go to the program as a list, so nothing is quoted and nothing is elevated.
void Tools::StartProcess(const QString &program, const QStringList &arguments)
{
    // A failed start is only logged; the caller isn't told.
    QString error;
    if (!DesktopServices::current()->startDetached(program, arguments, &error))
        qWarning().noquote() << "StartProcess failed:" << error;
}

bool Tools::openDirectory(const QString &path)
{
    DesktopServices *desktop = DesktopServices::current();
    if (desktop->openUrl(QUrl::fromLocalFile(path)))
        return true;
    // Falls back to the parent folder: "/a/b" becomes "/a" by text alone, so the path itself need
    // not exist.
    return desktop->openUrl(QUrl::fromLocalFile(QDir::cleanPath(path + QLatin1String("/.."))));
}

// The program's fixed widths were chosen for a font whose letters average 5.5 px.
int Tools::fontScaled(int width, const QFont &font)
{
    static const QString letters
            = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    constexpr qreal AssumedLetterWidth = 5.5;
    const qreal mean = QFontMetricsF(font).horizontalAdvance(letters) / letters.size();
    // Widths only grow: with a mean of 7 px, 100 becomes 128, while with 5 px it stays 100.
    return qMax(width, qCeil(width * mean / AssumedLetterWidth));
}

bool Tools::askQuestion(const QString &title,
                        const QString &text,
                        bool warning,
                        bool allowRemember,
                        int mode,
                        bool noByDefault)
{
    QSettings *store = instance()->settings();
    // The remembered answer hangs on the title, not the text, so questions sharing a title share
    // it.
    const QString key = questionKey(title);
    if (store->value(key, false).toBool())
        return true;
    bool remember = false;
    const bool yes = Messages::current()->askRemembered(
            title, text, warning, allowRemember, noByDefault, &remember);
    // Only a yes is stored; a no is asked again next time. Mode 1 turns off the close-question
    // setting instead of writing the key tested above, so that early return doesn't cover it.
    if (yes && remember) {
        if (mode == 1)
            store->setValue(Key::MainAskBeforeClose, false);
        else
            store->setValue(key, true);
        store->sync();
    }
    return yes;
}

// Payment pages get the session guid appended, with no owner to outlive; other links open
// unchanged.
void openPaymentsLink(const QString &link)
{
    if (link.contains(QLatin1String("platnosci.html"))
        || link.contains(QLatin1String("payments.html")))
        openSessionPage(link, nullptr);
    else
        DesktopServices::current()->openUrl(QUrl(link));
}

void openSessionPage(const QString &link, QObject *owner)
{
    // The owner may be destroyed during the fetch. The raw pointer stays non-null then while the
    // guard turns null, which tells a lost owner from none given.
    const QPointer<QObject> guard(owner);
    const QString guid = fetchWebSessionGuid();
    if (owner && !guard)
        return;
    // The link must come without a query of its own, as "?guid=" is simply appended.
    DesktopServices::current()->openUrl(QUrl(link + QLatin1String("?guid=") + guid));
}
