#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "core/tools.h"

using Files = QMap<QString, QString>;

// Which translation files a language loads. Folders are filled with decoys so that a file read
// from the wrong place shows in the translated texts: Qt's German texts say "Abbrechen", our
// Polish ones "Anuluj", and only our own file translates the program's texts.
class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void load_data();
    void load();
    void englishEmptiesBoth();
    void cleanup();

private:
    static QString cancelText() { return QCoreApplication::translate("QPlatformTheme", "Cancel"); }
    static QString ownText()
    {
        return QCoreApplication::translate("Kavro", "Kavro is already running");
    }
    QString m_startFolder;
};

static const char polishOwn[] = "Kavro jest już uruchomiony";

void TestTranslations::initTestCase()
{
    m_startFolder = QDir::currentPath();
    QVERIFY(QFile::exists(QLibraryInfo::location(QLibraryInfo::TranslationsPath)
                          + QStringLiteral("/qtbase_de.qm")));
    Tools::instance()->installTranslators();
}

void TestTranslations::cleanup()
{
    QDir::setCurrent(m_startFolder);
    Tools::instance()->loadTranslations(QLocale(QLocale::English), QString());
}

void TestTranslations::load_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("file");
    QTest::addColumn<Files>("files");
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<QString>("own");

    const Files decoys{{"qt_pl_PL.qm", "de"},
                       {"kavro_pl_PL.qm", "de"},
                       {"qt_pl.qm", "de"},
                       {"kavro_pl.qm", "de"},
                       {".qm", "de"}};
    QTest::newRow("Polish from resources only") << "pl_PL"
                                                << "" << decoys << "Anuluj" << polishOwn;
    QTest::newRow("Polish ignores a chosen file")
            << "pl_PL"
            << "chosen/mine.qm" << Files{{"chosen/mine.qm", "de"}, {"chosen/qt_pl.qm", "de"}}
            << "Anuluj" << polishOwn;
    QTest::newRow("other language from the current folder")
            << "de_DE"
            << "" << Files{{"qt_de_DE.qm", "de"}, {"kavro_de_DE.qm", "own"}} << "Abbrechen"
            << polishOwn;
    QTest::newRow("other language, Qt's file only")
            << "de_DE"
            << "" << Files{{"qt_de_DE.qm", "de"}} << "Abbrechen"
            << "Kavro is already running";
    QTest::newRow("other language, missing files") << "de_DE"
                                                   << "" << Files() << "Cancel"
                                                   << "Kavro is already running";
    QTest::newRow("chosen file with Qt's beside it")
            << "de_DE"
            << "chosen/mine.qm"
            << Files{{"chosen/mine.qm", "own"}, {"chosen/qt_de.qm", "de"}, {"qt_de_DE.qm", "own"}}
            << "Abbrechen" << polishOwn;
    QTest::newRow("chosen file alone")
            << "de_DE"
            << "chosen/mine.qm" << Files{{"chosen/mine.qm", "own"}, {"qt_de.qm", "de"}} << "Cancel"
            << polishOwn;
}

void TestTranslations::load()
{
    QFETCH(QString, locale);
    QFETCH(QString, file);
    QFETCH(Files, files);
    QFETCH(QString, cancel);
    QFETCH(QString, own);
    QTemporaryDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/lang-XXXXXX"));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("chosen")));
    const QString german = QLibraryInfo::location(QLibraryInfo::TranslationsPath)
            + QStringLiteral("/qtbase_de.qm");
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString source
                = it.value() == QLatin1String("de") ? german : QStringLiteral(":/Kavro/kavro_pl");
        QVERIFY(QFile::copy(source, dir.filePath(it.key())));
    }
    QVERIFY(QDir::setCurrent(dir.path()));

    Tools::instance()->loadTranslations(QLocale(locale),
                                        file.isEmpty() ? file : dir.filePath(file));

    QCOMPARE(cancelText(), cancel);
    QCOMPARE(ownText(), own);
}

void TestTranslations::englishEmptiesBoth()
{
    Tools::instance()->loadTranslations(QLocale(QLocale::Polish), QString());
    QCOMPARE(cancelText(), QStringLiteral("Anuluj"));
    QTemporaryDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/lang-XXXXXX"));
    QVERIFY(QFile::copy(QStringLiteral(":/Kavro/qt_pl"), dir.filePath(QStringLiteral(".qm"))));
    QVERIFY(QDir::setCurrent(dir.path()));

    Tools::instance()->loadTranslations(QLocale(QLocale::English, QLocale::UnitedKingdom),
                                        QString());

    QCOMPARE(cancelText(), QStringLiteral("Cancel"));
    QCOMPARE(ownText(), QStringLiteral("Kavro is already running"));
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
