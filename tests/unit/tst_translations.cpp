/*
 * Puts catalogue files in temporary folders, lets Tools load a language, and tells from two
 * translated texts which file was read. cancelText() stands for Qt's catalogue and ownText() for
 * the program's. The translators and the current folder belong to the whole process, so
 * initTestCase() installs the translators once and cleanup() resets both after each test. The
 * later tests go to CatalogueFile directly: they join sections built with section() and compare
 * what checked() hands on, or give read() a file that is too large.
 */
#include <QDataStream>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include "core/cataloguefile.h"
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
    void dependenciesAreNotFollowed_data();
    void dependenciesAreNotFollowed();
    void sectionsHandedOn_data();
    void sectionsHandedOn();
    void largerFileIsRefused();
    void cleanup();

private:
    static QByteArray fileBytes(const QString &path);
    static bool writeFile(const QString &path, const QByteArray &bytes);
    static QByteArray withDependencies(const QByteArray &catalogue, const QStringList &names);
    static QByteArray section(char tag, const QByteArray &bytes);
    // translate() returns the source text when no installed translator has it, so "Cancel" here
    // means that no Qt catalogue is in effect.
    static QString cancelText() { return QCoreApplication::translate("QPlatformTheme", "Cancel"); }
    static QString ownText()
    {
        return QCoreApplication::translate("Kavro", "Kavro is already running");
    }
    QString m_startFolder;
};

// Expected wherever our Polish catalogue was loaded, even under a German locale: the text marks
// the file that was read, not the language asked for.
static const char polishOwn[] = "Kavro jest już uruchomiony";

void TestTranslations::initTestCase()
{
    m_startFolder = QDir::currentPath();
    // The rows that expect "Abbrechen" copy this file. A failure here skips the tests, which names
    // the cause better than many failed comparisons.
    QVERIFY(QFile::exists(QLibraryInfo::location(QLibraryInfo::TranslationsPath)
                          + QStringLiteral("/qtbase_de.qm")));
    Tools::instance()->installTranslators();
}

void TestTranslations::cleanup()
{
    // English with no chosen file empties both translators, as englishEmptiesBoth() checks, so the
    // next test or row starts from the source texts.
    QDir::setCurrent(m_startFolder);
    Tools::instance()->loadTranslations(QLocale(QLocale::English), QString());
}

// "files" maps a name in the temporary folder to its content: "de" is Qt's German catalogue,
// anything else our Polish one. "cancel" and "own" are the texts expected after loading.
void TestTranslations::load_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("file");
    QTest::addColumn<Files>("files");
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<QString>("own");

    // All decoys hold German, so reading one of the Qt names would turn "Anuluj" into "Abbrechen".
    // The name ".qm" catches a lookup made with an empty file name.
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
    // Beside a chosen file Qt's catalogue is named by language alone, qt_de.qm. The qt_de_DE.qm in
    // the current folder holds our texts, so using it instead would leave "Cancel" untranslated.
    QTest::newRow("chosen file with Qt's beside it")
            << "de_DE"
            << "chosen/mine.qm"
            << Files{{"chosen/mine.qm", "own"}, {"chosen/qt_de.qm", "de"}, {"qt_de_DE.qm", "own"}}
            << "Abbrechen" << polishOwn;
    // Here qt_de.qm lies in the current folder and not beside the chosen file, so it must not be
    // picked up.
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
    // copy() does not create folders, so "chosen" has to exist before this loop.
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString source
                = it.value() == QLatin1String("de") ? german : QStringLiteral(":/Kavro/kavro_pl");
        QVERIFY(QFile::copy(source, dir.filePath(it.key())));
    }
    QVERIFY(QDir::setCurrent(dir.path()));

    // An empty name is passed on as it is, because joining it to the folder would give a non-empty
    // path and look like a chosen file.
    Tools::instance()->loadTranslations(QLocale(locale),
                                        file.isEmpty() ? file : dir.filePath(file));

    QCOMPARE(cancelText(), cancel);
    QCOMPARE(ownText(), own);
}

void TestTranslations::englishEmptiesBoth()
{
    // Polish is loaded and checked first, so that the later "Cancel" proves the translators were
    // emptied and not merely never filled. The ".qm" file would bring "Anuluj" back if English led
    // to a lookup with an empty name.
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

QByteArray TestTranslations::fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool TestTranslations::writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A catalogue's dependencies are a section of tag 0x96: the names as data-stream texts.
QByteArray TestTranslations::withDependencies(const QByteArray &catalogue, const QStringList &names)
{
    QByteArray list;
    // Each text is written as a four-byte length in bytes followed by UTF-16: "mine" becomes
    // 00000008 and eight bytes, 12 in all.
    QDataStream out(&list, QIODevice::WriteOnly);
    for (const QString &name : names)
        out << name;
    return catalogue + section('\x96', list);
}

void TestTranslations::dependenciesAreNotFollowed_data()
{
    QTest::addColumn<QString>("dependency");
    QTest::addColumn<QString>("own");
    QTest::newRow("itself") << "mine"
                            << "Kavro is already running";
    QTest::newRow("Qt's catalogue beside it") << "qt_de"
                                              << "Kavro is already running";
    // The %1 becomes the temporary folder, which is known only when the test runs. This is the one
    // row whose dependency would translate the program's text if it were followed.
    QTest::newRow("a file elsewhere") << "%1/elsewhere/kavro_pl"
                                      << "Kavro is already running";
    QTest::newRow("no dependency") << "" << polishOwn;
}

// Qt would load what a catalogue names, itself too, without end; the program hands on the
// catalogue's own translations only. The last row shows that a file's own texts still load.
void TestTranslations::dependenciesAreNotFollowed()
{
    QFETCH(QString, dependency);
    QFETCH(QString, own);
    QTemporaryDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/lang-XXXXXX"));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("chosen")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("elsewhere")));
    QVERIFY(QFile::copy(QStringLiteral(":/Kavro/kavro_pl"), dir.filePath("elsewhere/kavro_pl.qm")));
    const QStringList names
            = dependency.isEmpty() ? QStringList() : QStringList{dependency.arg(dir.path())};
    const QByteArray german = fileBytes(QLibraryInfo::location(QLibraryInfo::TranslationsPath)
                                        + QStringLiteral("/qtbase_de.qm"));
    const QByteArray ours = fileBytes(QStringLiteral(":/Kavro/kavro_pl"));
    const QString chosen = dir.filePath(QStringLiteral("chosen/mine.qm"));
    // With a dependency the chosen file is Qt's German catalogue, so our text can come only from a
    // followed name. Without one it is our own catalogue, and "Abbrechen" has to come from the
    // qt_de.qm written next.
    QVERIFY(writeFile(chosen, dependency.isEmpty() ? ours : withDependencies(german, names)));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("chosen/qt_de.qm")),
                      withDependencies(german, names)));

    Tools::instance()->loadTranslations(QLocale(QStringLiteral("de_DE")), chosen);

    QCOMPARE(cancelText(), QStringLiteral("Abbrechen"));
    QCOMPARE(ownText(), own);
}

QByteArray TestTranslations::section(char tag, const QByteArray &bytes)
{
    // A section is one tag byte, the length as four big-endian bytes, then the content: tag a7
    // with "de" gives a7 00000002 6465.
    QByteArray length(4, '\0');
    qToBigEndian<quint32>(quint32(bytes.size()), length.data());
    return tag + length + bytes;
}

// A message of one translation, "a", found through one hash.
void TestTranslations::sectionsHandedOn_data()
{
    const QByteArray magic = fileBytes(QStringLiteral(":/Kavro/qt_pl")).left(16);
    const QByteArray language = section('\xa7', "de");
    // The first four bytes are the hash, the last four the offset of its message, here 0, the
    // start of the messages section.
    const QByteArray hashes = section('\x42', QByteArray::fromHex("1234567800000000"));
    const QByteArray messages = section('\x69', QByteArray::fromHex("0300000002006101"));
    const QByteArray one = magic + language + hashes + messages;
    const QByteArray dependencies = section('\x96', QByteArray::fromHex("000000040071007400"));
    // One bucket, whose chain begins after the pair that offset 0 would name: "abc".
    const QByteArray contexts = QByteArray::fromHex("0001"
                                                    "0001"
                                                    "0000"
                                                    "03616263"
                                                    "00");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("handedOn");
    QTest::newRow("no catalogue") << QByteArray("<!DOCTYPE html>") << QByteArray();
    QTest::newRow("magic only") << magic << magic;
    // The dependencies are cut out from the middle, and the sections around them keep their bytes
    // and their order.
    QTest::newRow("dependencies between others")
            << magic + language + dependencies + hashes + messages << one;
    // An ending section is itself left out, along with whatever follows it. That is still a good
    // catalogue, unlike the damaged ones below, which give an empty array.
    QTest::newRow("zero length ends the sections")
            << one + section('\x42', QByteArray()) + dependencies << one;
    QTest::newRow("zero tag ends the sections") << one + section('\0', "ab") + dependencies << one;
    QTest::newRow("short tail") << one + "\x96\0\0" << one;
    // The messages section announces 8 bytes but 7 are left. The whole file is refused, not just
    // that section.
    QTest::newRow("section past the end") << one.chopped(1) << QByteArray();
    QTest::newRow("section given twice") << one + language << QByteArray();
    // The messages take 8 bytes, offsets 0 to 7, so offset 8 is the first one outside.
    QTest::newRow("hash of a message beyond the messages")
            << magic + section('\x42', QByteArray::fromHex("1234567800000008")) + messages
            << QByteArray();
    QTest::newRow("part of a hash")
            << magic + section('\x42', QByteArray::fromHex("123456780000000012")) + messages
            << QByteArray();
    // The length says 4, but only the three bytes 006101 follow it.
    QTest::newRow("translation beyond the messages")
            << magic + hashes + section('\x69', QByteArray::fromHex("0300000004006101"))
            << QByteArray();
    QTest::newRow("translation of negative length")
            << magic + hashes + section('\x69', QByteArray::fromHex("03fffffff0006101"))
            << QByteArray();
    // A length of ffffffff, -1 when signed, is accepted as an empty translation, while fffffff0,
    // -16, in the row above is refused.
    const QByteArray empty = section('\x69', QByteArray::fromHex("03ffffffff01"));
    QTest::newRow("translation left empty") << magic + hashes + empty << magic + hashes + empty;
    QTest::newRow("field length cut off")
            << magic + hashes + section('\x69', QByteArray::fromHex("0600")) << QByteArray();
    QTest::newRow("contexts") << one + section('\x2f', contexts) << one + section('\x2f', contexts);
    QTest::newRow("contexts without buckets")
            << one + section('\x2f', QByteArray::fromHex("0000")) << QByteArray();
    // The first 8 bytes end inside the name: its length 3 is there, but just one of the three
    // letters.
    QTest::newRow("context name beyond the contexts")
            << one + section('\x2f', contexts.left(8)) << QByteArray();
    QTest::newRow("contexts chain without its end")
            << one + section('\x2f', contexts.chopped(1)) << QByteArray();
    QTest::newRow("bucket beyond the contexts")
            << one + section('\x2f', QByteArray::fromHex("00010009")) << QByteArray();
}

void TestTranslations::sectionsHandedOn()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, handedOn);
    // Compared as hex, so that a failure prints readable digits.
    QCOMPARE(CatalogueFile::checked(file).toHex(), handedOn.toHex());
}

void TestTranslations::largerFileIsRefused()
{
    QTemporaryDir dir;
    const QByteArray catalogue = fileBytes(QStringLiteral(":/Kavro/kavro_pl"));
    QFile file(dir.filePath(QStringLiteral("kavro_de_DE.qm")));
    QVERIFY(writeFile(file.fileName(), catalogue));
    // The same file is first read whole at its normal size. resize() then only adds zeros behind
    // the catalogue, so the refusal comes from the size, one byte over the limit.
    QCOMPARE(CatalogueFile::read(file.fileName()), catalogue);
    QVERIFY(file.resize(CatalogueFile::MaxBytes + 1));
    QCOMPARE(CatalogueFile::read(file.fileName()), QByteArray());
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
