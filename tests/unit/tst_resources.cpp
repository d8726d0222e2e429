/*
 * Checks that the pictures and translations built into the program's Qt resources are there and
 * usable. A fixed list of names guards the resource entries themselves, and a search of the source
 * tree guards the paths that code and forms refer to. Both feed a data-driven test with one row
 * for each path, so a failure names the entry or the file concerned. The remaining tests open
 * single resources and check their size, frames or translated texts.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QMovie>
#include <QRegularExpression>
#include <QTranslator>
#include <QtTest>

class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void entryResolves_data();
    void entryResolves();
    void namedPathResolves_data();
    void namedPathResolves();
    void splashSize();
    void crashReporterPictures();
    void polishTranslations();
};

// The names are kept by hand, so a new resource needs a line here to be covered. That matters most
// for names which the program puts together at run time, because namedPathResolves_data() cannot
// find those. Each name is the part after ":/Kavro/" exactly as registered, which is why one of
// them has a folder and a suffix.
void TestResources::entryResolves_data()
{
    QTest::addColumn<QString>("name");
    const char *names[] = {"ok",
                           "pbg",
                           "edit",
                           "icon",
                           "info",
                           "pfgb",
                           "pfgg",
                           "qt_pl",
                           "start",
                           "menu_start_hover",
                           "open_in_browser",
                           "ok_hover",
                           "menu_download",
                           "settings_appearance",
                           "add_transfer_big",
                           "menu_delete_hover",
                           "menu_moderator",
                           "menu_add_transfer_hover",
                           "question_big",
                           "menu_add_transfer",
                           "pause_big_hover",
                           "menu_moderator_hover",
                           "edit_folder",
                           "menu_delete",
                           "upload_big",
                           "menu_upload_hover",
                           "menu_upload",
                           "showHC_hover",
                           "tab_upload",
                           "folder",
                           "queue_icon_hover",
                           "tab_done",
                           "showHC",
                           "splash",
                           "download_big",
                           "refresh",
                           "restore",
                           "clipboard_on",
                           "menu_account_info_hover",
                           "account_info_big",
                           "tab_download",
                           "setting_shutdown",
                           "shutdown_off",
                           "Resources/hline.gif",
                           "start_hover",
                           "moderator",
                           "trash_delete",
                           "menu_settings",
                           "menu_start",
                           "menu_pause",
                           "shutdown_on",
                           "queue_icon",
                           "settings_big",
                           "menu_download_hover",
                           "pause_big",
                           "delete_big",
                           "kavro_pl",
                           "clipboard_off",
                           "settings_feed",
                           "settings_main",
                           "flag_en",
                           "flag_pl",
                           "warning",
                           "menu_pause_hover",
                           "folder_hover",
                           "edit_folder_hover",
                           "settings_connection",
                           "menu_account_info",
                           "trash_delete_hover",
                           "menu_settings_hover",
                           "settings_notifications"};
    for (const char *name : names)
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestResources::entryResolves()
{
    QFETCH(QString, name);
    const QString path = QStringLiteral(":/Kavro/") + name;
    QVERIFY2(QFile::exists(path), qPrintable(path));
    // Names ending in "_pl" are checked for existence only: qt_pl and kavro_pl are translations,
    // which QImage cannot load. polishTranslations() opens those two.
    if (!name.endsWith(QLatin1String("_pl")))
        QVERIFY2(!QImage(path).isNull(), qPrintable(path));
}

// Every ":/Kavro/" path that the program's code and forms spell out, read from the sources as
// they are, so that a misspelt or missing picture fails here instead of painting nothing. Names
// put together at run time (a prefix and a variable, or a "%1") are not spelt out and not read.
void TestResources::namedPathResolves_data()
{
    QTest::addColumn<QString>("path");
    // KAVRO_SOURCE_DIR must be defined as a string literal for QStringLiteral to accept it. The
    // check for CMakeLists.txt catches a wrong folder, where the search might find no paths and so
    // have nothing to fail on.
    const QDir root(QStringLiteral(KAVRO_SOURCE_DIR));
    QVERIFY2(root.exists(QStringLiteral("CMakeLists.txt")), qPrintable(root.path()));
    const QString prefix = QStringLiteral(":/Kavro/");
    // Possessive, so that the start of a "%1" name is not taken for a name of its own.
    const QRegularExpression named(prefix + QStringLiteral("[A-Za-z0-9_./-]++(?!%)"));
    // The search starts from the top-level folders, so source files lying directly in the root are
    // not read.
    const QStringList folders = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &folder : folders) {
        // The tests name paths to check them, and a build folder holds generated copies.
        if (folder == QLatin1String("tests") || root.exists(folder + "/CMakeCache.txt"))
            continue;
        QDirIterator files(root.filePath(folder),
                           {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.ui")},
                           QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
            // A set, so that a path named several times in one file gives one row. Its order is
            // not fixed, so neither is the order of the rows.
            QSet<QString> paths;
            const QString text = QString::fromUtf8(file.readAll());
            for (auto match = named.globalMatch(text); match.hasNext();) {
                QString path = match.next().captured();
                // A comment's full stop.
                while (path.endsWith(QLatin1Char('.')))
                    path.chop(1);
                // A mention such as ":/Kavro/..." is only the prefix once its dots are gone, and
                // names no resource.
                if (path != prefix)
                    paths.insert(path);
            }
            for (const QString &path : qAsConst(paths)) {
                // The file's relative path in the row name tells apart rows for the same resource
                // used in different files, and shows where to correct a failing one.
                QTest::addRow("%s: %s",
                              qPrintable(root.relativeFilePath(file.fileName())),
                              qPrintable(path))
                        << path;
            }
        }
    }
}

void TestResources::namedPathResolves()
{
    QFETCH(QString, path);
    QVERIFY2(QFile::exists(path), qPrintable(path));
}

void TestResources::splashSize()
{
    // A picture that cannot be loaded has the size 0 x 0, so a missing splash fails here as well.
    QCOMPARE(QImage(QStringLiteral(":/Kavro/splash")).size(), QSize(296, 170));
}

// The animation is written by our own GIF code: every frame must decode at its size.
void TestResources::crashReporterPictures()
{
    QCOMPARE(QImage(QStringLiteral(":/CrashReporter/icon")).size(), QSize(43, 43));
    QMovie movie(QStringLiteral(":/CrashReporter/uploading"));
    QVERIFY(movie.isValid());
    QCOMPARE(movie.frameCount(), 8);
    QSet<QByteArray> frames;
    for (int i = 0; i < 8; ++i) {
        // Returns false if the frame cannot be reached, so a break in the middle of the animation
        // is noticed even when the header and the frame count are right.
        QVERIFY(movie.jumpToFrame(i));
        const QImage frame = movie.currentImage();
        QCOMPARE(frame.size(), QSize(16, 16));
        // Copies the pixels, so the entry stays valid after the frame is gone. Rows of 16 pixels
        // at 8 or 32 bits fill whole four-byte units, so no padding bytes enter the comparison.
        frames.insert(QByteArray(reinterpret_cast<const char *>(frame.constBits()),
                                 int(frame.sizeInBytes())));
    }
    // Equal frames would fall together in the set, so 8 entries mean that no picture repeats.
    QCOMPARE(frames.size(), 8);
}

void TestResources::polishTranslations()
{
    // The translators are asked directly and not installed, so the result does not depend on the
    // application's language. A text without a translation comes back empty and fails the
    // comparison.
    QTranslator qt;
    QVERIFY(qt.load(QStringLiteral(":/Kavro/qt_pl")));
    QCOMPARE(qt.translate("QPlatformTheme", "Cancel"), QStringLiteral("Anuluj"));
    QTranslator own;
    QVERIFY(own.load(QStringLiteral(":/Kavro/kavro_pl")));
    // The context and the source text together form the key, so a change to this message in the
    // program needs the same change here and in the translation. The expected text has a non-ASCII
    // letter, so the compiler must treat this source as UTF-8.
    QCOMPARE(own.translate("Kavro", "Kavro is already running"),
             QString::fromUtf8("Kavro jest już uruchomiony"));
}

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
