#pragma once

#include <QList>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTranslator>

class QColor;
class QFont;
class QIcon;
class QLocale;
class QObject;
class QPalette;

// The process-wide owner of the settings store, the translators and the registry of widgets
// that are restyled when the appearance changes; also home of the small shared helpers.
class Tools
{
public:
    // Defined in core/tools.cpp: needs QtCore and QtNetwork only.
    static Tools *instance();
    // The settings store, short for instance()->settings().
    static QSettings *store() { return instance()->settings(); }

    QSettings *settings(bool recreate = false);
    // Writes the store out and lets it go, so that its file can move; the next settings() call
    // opens it again where dataFilePath then points.
    void closeSettings();
    static QString dataFilePath(const QString &name);
    // The per-user folder of the data files, ending with a separator.
    static QString userDataDir();
    // Creates a missing file with mode 0600 (and its missing folder 0700) and narrows an
    // existing one that others could read.
    static void makeOwnerOnlyFile(const QString &path);
    static void makeOwnerOnlyFolder(const QString &path);

    void installTranslators();
    void loadTranslations(const QLocale &locale, const QString &file);
    static QString tr(const char *text, const char *disambiguation = nullptr, int n = -1);

    void registerWidget(QObject *widget);
    void unregisterWidget(QObject *widget);
    int registeredWidgetCount() const;

    // Defined in core/toolsproxy.cpp: the proxy password is a stored secret, sealed under the
    // machine key, which lives above the base.
    void applyProxy();
    static QByteArray encryptWithPassword(const QByteArray &data, const QString &password);
    static QString rot13(const QString &text);
    // Inline: the key texts' decoding runs it on every character.
    static QChar rot13(QChar c)
    {
        const ushort u = c.unicode();
        if ((u >= 'A' && u <= 'M') || (u >= 'a' && u <= 'm'))
            return QChar(u + 13);
        if ((u >= 'N' && u <= 'Z') || (u >= 'n' && u <= 'z'))
            return QChar(u - 13);
        return c;
    }
    static QString sanitizeFileName(const QString &fileName);
    static QString appDirPath(const QString &name);
    // The same rule for a given application folder.
    static QString appDirPath(const QString &name, const QString &applicationDir);
    // A portable install keeps its settings.ini next to the executable (in applicationDir, or
    // the executable's folder when that is empty); its folders then stay there too.
    static bool isPortable(const QString &applicationDir = QString());
    // Where downloads and upload receipts go unless the user chose a folder: next to the
    // executable when portable, else the desktop's download folder and the program's data
    // folder.
    static QString defaultDownloadsFolder(const QString &applicationDir = QString());
    static QString defaultUploadsFolder(const QString &applicationDir = QString());
    static QString normalizeDir(const QString &path);
    // What follows the last dot of the path's last part, as QFileInfo::suffix gives it, without
    // the file-system entry QFileInfo builds.
    static QString fileSuffix(const QString &path);
    // The service web host's "host:port", from "Connection/WebHost".
    static QString webHost();
    static QString formatSize(qint64 bytes);
    // Sizes come from outside (keys, feeds): their sum stops at the ends of qint64.
    static qint64 addSizes(qint64 a, qint64 b);
    static qint64 parseSize(const QString &text);
    static QString formatDuration(qint64 seconds);
    static int parseDuration(const QString &text);
    static QString questionKey(const QString &title);

    // Defined in core/toolsrandom.cpp: the message wrapping draws them without the rest of Tools.
    static int randomInt(int low, int high);
    static int randomNonDigitByte();
    static QString randomLetters();

    // Defined in widgets/tools.cpp: needs QtGui and QtWidgets.
    static void applyPalette(const QPalette &base, int modifier, bool blackButtonText);
    void applyWidgetStyles(const QPalette &palette);

    static QColor blendColors(const QColor &a, const QColor &b, double factor);
    static QColor softLightColors(const QColor &a, const QColor &b);
    static QColor overlayColors(const QColor &a, const QColor &b);
    // The contrast ratio of two opaque colours by their relative luminance: 1 (none) to 21.
    static double contrastRatio(const QColor &a, const QColor &b);
    static QIcon fileIcon(const QString &pathOrName, bool extensionOnly);
    static void StartProcess(const QString &program, const QStringList &arguments);
    static bool openDirectory(const QString &path);
    // A fixed width that holds text, widened by as much as font's letters are wider than the
    // ones it was chosen for; never narrowed.
    static int fontScaled(int width, const QFont &font);
    static bool askQuestion(const QString &title,
                            const QString &text,
                            bool warning = false,
                            bool allowRemember = false,
                            int mode = 0,
                            bool noByDefault = false);

private:
    Tools() = default;
    static void loadCatalogue(QTranslator &translator, QByteArray &kept, const QString &name);

    QTranslator m_qtTranslator;
    QTranslator m_translator;
    // What each translator reads in place.
    QByteArray m_qtCatalogue;
    QByteArray m_catalogue;
    QPointer<QSettings> m_settings;
    QList<QPointer<QObject>> m_widgets;
};

// Opens a link of a question dialog in the browser; payment pages get the web session appended.
// Defined in widgets/tools.cpp: the web session it fetches sits above the base.
void openPaymentsLink(const QString &link);
// Opens a page of the web host with the web session appended. The session id is fetched in a
// local event loop, in which owner (when given) may be deleted: then nothing opens.
void openSessionPage(const QString &link, QObject *owner);
