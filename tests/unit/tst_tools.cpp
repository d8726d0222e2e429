/*
 * Checks the Tools helpers, many of them through tables: a _data slot fills the rows and its
 * namesake compares what Tools returns for each. Expected values are written out or come from an
 * independent source, such as QLocale for size texts, QFileInfo for suffixes and aesReference for
 * encryption. Some functions are also run back to back, so that parseSize has to read what
 * formatSize wrote. The default locale and the settings store are shared by the whole process, so
 * tests that change the locale put it back, and askQuestion clears the store for each row.
 */
#include <cmath>
#include <limits>

#include <QColor>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "aesreference.h"
#include "core/tools.h"
#include "recordingmessages.h"

// Qt Test runs the private slots in the order declared here. It calls a slot ending in _data just
// before its namesake, whose body then runs once per row. initTestCase() comes before them all.
class TestTools : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void formatSize_data();
    void formatSize();
    void formatSizeMatchesLocale_data();
    void formatSizeMatchesLocale();
    void parseSize_data();
    void parseSize();
    void addSizes_data();
    void addSizes();
    void sizeSurvivesGrouping_data();
    void sizeSurvivesGrouping();
    void formatDuration_data();
    void formatDuration();
    void parseDuration_data();
    void parseDuration();
    void sanitizeFileName_data();
    void sanitizeFileName();
    void fileSuffix_data();
    void fileSuffix();
    void normalizeDir_data();
    void normalizeDir();
    void appDirPath_data();
    void appDirPath();
    void defaultFolders_data();
    void defaultFolders();
    void rot13_data();
    void rot13();
    void randomIntStaysInRange();
    void randomNonDigitByte();
    void randomLetters();
    void colours_data();
    void colours();
    void encryptWithPassword_data();
    void encryptWithPassword();
    void askQuestion_data();
    void askQuestion();
};

void TestTools::initTestCase()
{
    // Rows such as "1,023.00 B" expect these separators whatever the machine is set to.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // A fixed seed makes draws from std::rand repeat from run to run.
    std::srand(12345);
}

// Units step by 1024 and two decimals are kept even for whole bytes, so 1536 / 1024 gives 1.50 KB.
// 1023 is still below the step and needs a group separator instead of a new unit.
void TestTools::formatSize_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0.00 B";
    QTest::newRow("one") << qint64(1) << "1.00 B";
    QTest::newRow("grouped bytes") << qint64(1023) << "1,023.00 B";
    QTest::newRow("one KB") << qint64(1024) << "1.00 KB";
    QTest::newRow("KB and a half") << qint64(1536) << "1.50 KB";
    QTest::newRow("negative") << qint64(-1536) << "-1.50 KB";
    QTest::newRow("MB") << qint64(5) * 1048576 << "5.00 MB";
    QTest::newRow("GB") << qint64(3) * 1073741824 / 2 << "1.50 GB";
    QTest::newRow("TB") << (qint64(1) << 40) << "1.00 TB";
    // (2^63 - 1) / 2^60 rounds to 8.00, so a qint64 needs no unit above EB.
    QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "8.00 EB";
    // This value has no positive counterpart in qint64, so its sign cannot be removed by plain
    // negation.
    QTest::newRow("most negative") << std::numeric_limits<qint64>::min() << "-8.00 EB";
}

void TestTools::formatSize()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(Tools::formatSize(bytes), text);
}

// Sizes where the rounding to hundredths, the grouping or the unit change, in locales with
// other separators and digits, against the locale's own fixed notation.
void TestTools::formatSizeMatchesLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany);
    QTest::newRow("French") << QLocale(QLocale::French, QLocale::France);
    QTest::newRow("Arabic digits") << QLocale(QLocale::Arabic, QLocale::Egypt);
    QLocale ungrouped(QLocale::English, QLocale::UnitedStates);
    // The text then reads 1023.00 B: grouping has to follow the options of the locale, not just
    // its language.
    ungrouped.setNumberOptions(QLocale::OmitGroupSeparator);
    QTest::newRow("without grouping") << ungrouped;
}

void TestTools::formatSizeMatchesLocale()
{
    QFETCH(QLocale, locale);
    const QStringList units = {"B", "KB", "MB", "GB", "TB", "PB", "EB"};
    // 1152 / 1024 is exactly 1.125, a tie between 1.12 and 1.13, with 1151 and 1153 on either side
    // of it. 1048575 is 1023.999 KB, where rounding reaches the next unit. Beyond 2^53 a double no
    // longer holds every whole number.
    QList<qint64> sizes = {0,
                           1,
                           999,
                           1000,
                           1023,
                           1024,
                           1151,
                           1152,
                           1153,
                           1029,
                           1048575,
                           1048576,
                           1179648,
                           1073741823,
                           (qint64(1) << 53) - 1,
                           qint64(1) << 53,
                           (qint64(1) << 53) + 1,
                           std::numeric_limits<qint64>::max()};
    // Ties and near-ties of every unit, and a spread over all magnitudes.
    for (int e = 1; e <= 5; ++e) {
        // Ten bits per step: KB at e = 1, PB at e = 5.
        const qint64 unit = qint64(1) << (10 * e);
        // An eighth gives the exact tie .125. A two-hundredth is .005, the edge of the first
        // hundredth: for KB it is 5, so 1024 + 5 reads 1.00 and 1024 + 6 reads 1.01. unit - 1
        // falls just short of the next whole number. The factors 1000 and 1023 repeat this with a
        // grouped number and at the top of the unit.
        for (const qint64 part : {unit / 8, unit / 200, unit / 200 + 1, unit - 1})
            sizes << unit + part << 1000 * unit + part << 1023 * unit + part;
    }
    quint64 draw = 12345;
    for (int i = 0; i < 2000; ++i) {
        // Unsigned arithmetic wraps at 2^64, so the sequence is well defined and the same in each
        // run.
        draw = draw * 6364136223846793005u + 1442695040888963407u;
        // The shift runs from 1 to 60. At least 1 keeps the value within 63 bits, so it is not
        // negative and can be negated below. Larger shifts bring in small sizes, down to four
        // bits.
        sizes << qint64(draw >> (1 + draw % 60));
    }
    for (const qint64 size : qAsConst(sizes)) {
        for (const qint64 bytes : {size, -size}) {
            QLocale::setDefault(locale);
            const QString text = Tools::formatSize(bytes);
            // The unit comes from the text itself, so this test checks the number that goes with
            // it, while formatSize() checks the choice of unit. A text with no known unit gives -1
            // and fails below.
            const int e = units.indexOf(text.section(QLatin1Char(' '), -1));
            const QString expected = locale.toString(bytes / std::pow(1024.0, e), 'f', 2)
                    + QLatin1Char(' ') + units.value(e);
            // Restored before the check, because a failing QVERIFY2 leaves the function at once.
            QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
            QVERIFY2(e >= 0 && text == expected,
                     qPrintable(QStringLiteral("%1: %2, not %3").arg(bytes).arg(text, expected)));
        }
    }
}

// Where both separators occur, the last one is the decimal: 1,023.00 and 1.023,00 both read as
// 1023. A lone comma is a decimal too, so 1,5 MB is 1.5 * 1048576 = 1572864. Text without a number
// gives 0.
void TestTools::parseSize_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("bytes");
    QTest::newRow("KB") << "1.50 KB" << qint64(1536);
    QTest::newRow("decimal comma") << "1,5 MB" << qint64(1572864);
    // 2^31, one more than an int can hold.
    QTest::newRow("GB") << "2.00 GB" << qint64(2147483648);
    // The number is kept and its unit counts as one byte.
    QTest::newRow("unknown unit stays bytes") << "10 TB" << qint64(10);
    // The "/s" does not hide the unit: 12.25 * 1024 = 12544.
    QTest::newRow("speed") << "12.25 KB/s" << qint64(12544);
    QTest::newRow("grouped") << "1,023.00 B" << qint64(1023);
    QTest::newRow("grouped other way") << "1.023,00 KB" << qint64(1047552);
    QTest::newRow("no number") << "KB" << qint64(0);
    QTest::newRow("empty") << "" << qint64(0);
}

void TestTools::parseSize()
{
    QFETCH(QString, text);
    QFETCH(qint64, bytes);
    QCOMPARE(Tools::parseSize(text), bytes);
}

void TestTools::sizeSurvivesGrouping_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany);
    QTest::newRow("French") << QLocale(QLocale::French, QLocale::France);
}

// Rows sort by the value read back from their text: the order must survive every locale.
void TestTools::sizeSurvivesGrouping()
{
    QFETCH(QLocale, locale);
    // A default-constructed QLocale takes the current default, so it has to be made before the
    // next line changes it.
    const QLocale saved;
    QLocale::setDefault(locale);
    const qint64 sizes[] = {0, 999, 1000, 1023, 1024, 1536, 1023 * 1024, 1048576};
    // Lower than the first size, so zero too counts as a step up.
    qint64 previous = -1;
    for (qint64 size : sizes) {
        const qint64 back = Tools::parseSize(Tools::formatSize(size));
        // If the German 1.023,00 B were read as 1.023, it would sort below 999,00 B.
        QVERIFY2(back > previous || size == 0, qPrintable(Tools::formatSize(size)));
        // Two decimals lose at most 0.005 of a unit, about 5 bytes for a size in KB. At 1536 the
        // limit is 15 bytes; at 0 it is 0, so zero must come back exactly.
        QVERIFY(qAbs(back - size) <= size / 100);
        previous = back;
    }
    QLocale::setDefault(saved);
}

// Parts that are zero are left out, so 3601 skips its minutes and 0 gives no text at all. The sign
// is dropped as well: -61 reads the same as 61.
void TestTools::formatDuration_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "";
    QTest::newRow("seconds") << qint64(45) << "45s";
    QTest::newRow("minute") << qint64(60) << "1m";
    QTest::newRow("minute and a half") << qint64(90) << "1m:30s";
    QTest::newRow("gap in the middle") << qint64(3601) << "1h:1s";
    QTest::newRow("all but days") << qint64(3661) << "1h:1m:1s";
    QTest::newRow("day") << qint64(86400) << "1d";
    QTest::newRow("day and a second") << qint64(86401) << "1d:1s";
    QTest::newRow("negative") << qint64(-61) << "1m:1s";
    QTest::newRow("everything") << qint64(2 * 86400 + 3 * 3600 + 4 * 60 + 5) << "2d:3h:4m:5s";
}

void TestTools::formatDuration()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(Tools::formatDuration(seconds), text);
}

// The parts are added up, a bare number counts as seconds, and empty or non-numeric parts add
// nothing. Totals outside the range of int stop at its nearest limit instead of wrapping.
void TestTools::parseDuration_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("seconds");
    QTest::newRow("all") << "1h:1m:1s" << 3661;
    QTest::newRow("days") << "2d" << 172800;
    QTest::newRow("bare number") << "45" << 45;
    QTest::newRow("bare number with repeated digit") << "55" << 55;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("empty parts") << "1m::" << 60;
    QTest::newRow("garbage") << "xh:ym" << 0;
    QTest::newRow("long") << "2d:3h:4m:5s" << 2 * 86400 + 3 * 3600 + 4 * 60 + 5;
    // 24855 * 86400 + 3 * 3600 + 14 * 60 + 7 = 2147483647, so the next row, one second longer, is
    // the first that has to be capped.
    QTest::newRow("largest int") << "24855d:3h:14m:7s" << std::numeric_limits<int>::max();
    QTest::newRow("one second past an int")
            << "24855d:3h:14m:8s" << std::numeric_limits<int>::max();
    QTest::newRow("days past an int") << "25000d" << std::numeric_limits<int>::max();
    // The text is 34722d:5h:20m, whose days alone make 2999980800 seconds, already past an int.
    QTest::newRow("3e9 seconds") << Tools::formatDuration(Q_INT64_C(3000000000))
                                 << std::numeric_limits<int>::max();
    QTest::newRow("seconds past an int") << "3000000000" << std::numeric_limits<int>::max();
    QTest::newRow("negative days past an int") << "-25000d" << std::numeric_limits<int>::min();
}

void TestTools::parseDuration()
{
    QFETCH(QString, text);
    QFETCH(int, seconds);
    QCOMPARE(Tools::parseDuration(text), seconds);
    // formatDuration drops the sign, so a negative value could not come back. Capped rows make the
    // trip as the largest int.
    if (seconds > 0 && !text.contains(QLatin1String("::")))
        QCOMPARE(Tools::parseDuration(Tools::formatDuration(seconds)), seconds);
}

// Each forbidden character becomes one space, so the length stays the same and neighbouring parts
// do not run together. An empty name, "." and ".." cannot name a file and become "_".
void TestTools::sanitizeFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("safe");
    QTest::newRow("plain") << "file.txt"
                           << "file.txt";
    QTest::newRow("colon and question") << "a:b?c"
                                        << "a b c";
    QTest::newRow("every forbidden") << "1:2\\3/4*5?6|7<8>9\"0"
                                     << "1 2 3 4 5 6 7 8 9 0";
    // With its slashes replaced, this is a single file name rather than a path that climbs the
    // tree; the dots may stay.
    QTest::newRow("traversal") << "../../etc/passwd"
                               << ".. .. etc passwd";
    // The NUL is appended separately because fromUtf8 stops at the end of the C string. The four
    // control characters give four spaces, two of them trailing.
    QTest::newRow("control characters") << QString::fromUtf8("a\tb\nc\x01") + QChar(0) << "a b c  ";
    QTest::newRow("keeps spaces and unicode")
            << QString::fromUtf8(" zażółć ") << QString::fromUtf8(" zażółć ");
    QTest::newRow("empty") << ""
                           << "_";
    QTest::newRow("dot") << "."
                         << "_";
    QTest::newRow("dot dot") << ".."
                             << "_";
    QTest::newRow("three dots kept") << "..."
                                     << "...";
}

void TestTools::sanitizeFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, safe);
    QCOMPARE(Tools::sanitizeFileName(name), safe);
}

// Only dots after the last slash count, so dir.x/a has no suffix, while .bashrc gives bashrc and
// a.b.c gives c. Each path also serves as the name of its row.
void TestTools::fileSuffix_data()
{
    QTest::addColumn<QString>("path");
    for (const char *path : {"a.b",
                             "a",
                             ".bashrc",
                             "a.",
                             "a.b.c",
                             "a..b",
                             "dir.x/a",
                             "a.b/",
                             "",
                             ".",
                             "..",
                             "a/..",
                             "x\\y.z",
                             "a//b.c",
                             "/abs/x.tar.gz",
                             "C:/x.y",
                             "a.b/c.d/e"})
        QTest::newRow(path) << QString::fromLatin1(path);
    // These letters lie beyond Latin-1, so the row cannot go through the loop above.
    QTest::newRow("wide") << QString::fromUtf8("zdj\u0119cie.J\u0050\u0118G");
}

void TestTools::fileSuffix()
{
    QFETCH(QString, path);
    QCOMPARE(Tools::fileSuffix(path), QFileInfo(path).suffix());
}

// The result ends in one slash, for the root too, and dot parts are resolved within the text: in
// /a//b/./c/../d the c and the .. cancel out. A relative path stays relative instead of being
// joined to the current folder.
void TestTools::normalizeDir_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("dir");
    QTest::newRow("trailing slash added") << "/home/user"
                                          << "/home/user/";
    QTest::newRow("kept") << "/home/user/"
                          << "/home/user/";
    QTest::newRow("root") << "/"
                          << "/";
    QTest::newRow("doubled and dots") << "/a//b/./c/../d"
                                      << "/a/b/d/";
    QTest::newRow("relative") << "a/b/.."
                              << "a/";
#ifdef Q_OS_WIN
    QTest::newRow("backslashes") << "C:\\x\\..\\y"
                                 << "C:/y/";
    QTest::newRow("drive root") << "C:/"
                                << "C:/";
#else
    // Splitting here would turn one folder into two where a backslash may be part of a name.
    QTest::newRow("backslash is a name character") << "/a\\b/c"
                                                   << "/a\\b/c/";
#endif
}

void TestTools::normalizeDir()
{
    QFETCH(QString, path);
    QFETCH(QString, dir);
    QCOMPARE(Tools::normalizeDir(path), dir);
}

// An existing, writable program folder keeps its folders beside the executable. With any other,
// Downloads goes below the user's download location and Uploads below the application data
// location.
void TestTools::appDirPath_data()
{
    const QString here = QCoreApplication::applicationDirPath();
    // Nothing can exist below a plain file, so a path through it stays unwritable even for a user
    // with full rights. Opening it creates it.
    QFile blocker(here + QStringLiteral("/blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    const QString unwritable = blocker.fileName() + QStringLiteral("/bin");
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString userDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
            + QStringLiteral("/Kavro/");
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    QVERIFY(!data.isEmpty());

    QTest::addColumn<QString>("appDir");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::newRow("portable downloads") << here << "Downloads" << here + "/Downloads";
    QTest::newRow("portable uploads") << here << "Uploads" << here + "/Uploads";
    QTest::newRow("portable cleaned") << here + "/."
                                      << "a//b/" << here + "/a/b";
    QTest::newRow("installed downloads") << unwritable << "Downloads" << downloads + "/Kavro";
    QTest::newRow("installed uploads") << unwritable << "Uploads" << userDir + "Uploads";
    QTest::newRow("missing folder") << here + "/none"
                                    << "Uploads" << userDir + "Uploads";
}

void TestTools::appDirPath()
{
    QFETCH(QString, appDir);
    QFETCH(QString, name);
    QFETCH(QString, path);
    // The rows are written with forward slashes and may hold doubled ones, so the expected path is
    // cleaned and converted before the comparison.
    QCOMPARE(Tools::appDirPath(name, appDir), QDir::toNativeSeparators(QDir::cleanPath(path)));
}

// The portable paths are only endings here, because the temporary folder has no name until the
// test runs. Unlike in appDirPath(), an installed program downloads straight into the download
// location, without a subfolder.
void TestTools::defaultFolders_data()
{
    QTest::addColumn<bool>("portable");
    QTest::addColumn<QString>("downloads");
    QTest::addColumn<QString>("uploads");

    QTest::newRow("portable") << true << "/Downloads"
                              << "/Uploads";
    QTest::newRow("installed or built")
            << false << QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)
            << QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/Kavro/Uploads";
}

// A portable install is told by its settings.ini beside the executable.
void TestTools::defaultFolders()
{
    QFETCH(bool, portable);
    QFETCH(QString, downloads);
    QFETCH(QString, uploads);
    QTemporaryDir program;
    if (portable) {
        // The folder is writable in both rows, so this file alone tells them apart, and it may be
        // empty.
        QFile settings(program.filePath("settings.ini"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        downloads.prepend(program.path());
        uploads.prepend(program.path());
    }

    QCOMPARE(Tools::isPortable(program.path()), portable);
    QCOMPARE(Tools::defaultDownloadsFolder(program.path()), QDir::toNativeSeparators(downloads));
    QCOMPARE(Tools::defaultUploadsFolder(program.path()), QDir::toNativeSeparators(uploads));
}

void TestTools::rot13_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("rotated");
    QTest::newRow("alphabet") << "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                              << "NOPQRSTUVWXYZABCDEFGHIJKLM";
    QTest::newRow("lower") << "hello, world"
                           << "uryyb, jbeyq";
    // In ASCII @ and [ sit right outside A to Z, and ` and { right outside a to z, where a range
    // check off by one would show.
    QTest::newRow("others stay") << QString::fromUtf8("0-9 żó [@`{")
                                 << QString::fromUtf8("0-9 żó [@`{");
    QTest::newRow("empty") << ""
                           << "";
}

void TestTools::rot13()
{
    QFETCH(QString, text);
    QFETCH(QString, rotated);
    QCOMPARE(Tools::rot13(text), rotated);
    // Two turns of 13 make the full 26, so the same call undoes itself.
    QCOMPARE(Tools::rot13(rotated), text);
}

// The upper bound is excluded: randomInt(0, 10) has to reach both 0 and 9 but not 10. With even
// draws, the chance that 20000 of them miss one value is 0.9^20000, practically nothing.
void TestTools::randomIntStaysInRange()
{
    bool seenLow = false;
    bool seenHigh = false;
    for (int i = 0; i < 20000; ++i) {
        const int value = Tools::randomInt(0, 10);
        QVERIFY(value >= 0 && value < 10);
        seenLow |= value == 0;
        seenHigh |= value == 9;
    }
    QVERIFY(seenLow && seenHigh);
    for (int i = 0; i < 1000; ++i) {
        // Below zero, cutting towards zero goes the wrong way: a fraction such as -3.5 would
        // become -3, which this range excludes.
        const int value = Tools::randomInt(-5, -3);
        QVERIFY(value == -5 || value == -4);
    }
    // A range of one value leaves no choice.
    QCOMPARE(Tools::randomInt(7, 8), 7);
}

// 1 to 254 holds 254 values, ten of them the digits, so 244 different ones must turn up. In 50000
// even draws each is expected about 205 times, so a missing value points to a gap in the range.
void TestTools::randomNonDigitByte()
{
    QSet<int> seen;
    for (int i = 0; i < 50000; ++i) {
        const int value = Tools::randomNonDigitByte();
        QVERIFY(value >= 1 && value <= 254);
        QVERIFY(value < '0' || value > '9');
        seen.insert(value);
    }
    QCOMPARE(seen.size(), 254 - 10);
}

// 12 to 34 makes 23 lengths, and 26 letters in two cases make 52. Each must occur somewhere in the
// 5000 texts, which shows that both ends of the ranges are reached.
void TestTools::randomLetters()
{
    QSet<QChar> letters;
    QSet<int> lengths;
    for (int i = 0; i < 5000; ++i) {
        const QString text = Tools::randomLetters();
        QVERIFY(text.size() >= 12 && text.size() <= 34);
        lengths.insert(text.size());
        for (QChar c : text) {
            // isLetter() accepts letters of other scripts too; the bound of 128 leaves A to Z and
            // a to z.
            QVERIFY(c.unicode() < 128 && c.isLetter());
            letters.insert(c);
        }
    }
    QCOMPARE(lengths.size(), 23);
    QCOMPARE(letters.size(), 52);
}

// A blended channel is a * factor + b * (1 - factor), cut to a whole number: 255 at one half is
// 127.5 and gives 127. Soft light and overlay take no factor, so their rows hold 0.0.
void TestTools::colours_data()
{
    QTest::addColumn<QString>("blend");
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QColor>("result");
    QTest::newRow("blend half") << "blend" << QColor(200, 100, 0) << QColor(0, 50, 255) << 0.5
                                << QColor(100, 75, 127);
    // The alpha of 10 does not reach the result, although every other channel comes from this
    // colour.
    QTest::newRow("blend all of a, opaque")
            << "blend" << QColor(1, 2, 3, 10) << QColor(9, 9, 9) << 1.0 << QColor(1, 2, 3);
    // 255 * 1.2 = 306, and 306 - 256 = 50: the channel keeps its low eight bits instead of
    // stopping at 255.
    QTest::newRow("blend past one wraps")
            << "blend" << QColor(255, 0, 0) << QColor(0, 0, 0) << 1.2 << QColor(50, 0, 0);
    QTest::newRow("soft light") << "soft" << QColor(0, 100, 200) << QColor(255, 50, 128) << 0.0
                                << QColor(0, 69, 200);
    // The channel of b picks the formula. These values agree with 255 - 2 * 255 * 55 / 255 = 145
    // for 200, and 2 * 100 * 100 / 255 = 78 for 100. 127 still falls in the lower half: 2 * 255 *
    // 127 / 255 = 254, where the upper formula would give 255.
    QTest::newRow("overlay") << "overlay" << QColor(0, 100, 255) << QColor(200, 100, 127) << 0.0
                             << QColor(145, 78, 254);
}

void TestTools::colours()
{
    QFETCH(QString, blend);
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, factor);
    QFETCH(QColor, result);
    QColor got;
    if (blend == QLatin1String("blend"))
        got = Tools::blendColors(a, b, factor);
    else if (blend == QLatin1String("soft"))
        got = Tools::softLightColors(a, b);
    else
        got = Tools::overlayColors(a, b);
    QCOMPARE(got, result);
    QCOMPARE(got.alpha(), 255);
}

// Data is filled up to a multiple of 32 bytes, twice the AES block, and each added byte holds the
// number added: 31 bytes gain a single 1, 33 bytes gain 31 bytes of value 31. Data that already
// fits gains 32 more, so there is always padding to read the length from.
void TestTools::encryptWithPassword_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("size");
    QTest::newRow("empty gives one padding block") << QByteArray() << "secret" << 32;
    QTest::newRow("one byte") << QByteArray("x") << "secret" << 32;
    QTest::newRow("31 bytes") << QByteArray(31, 'a') << QString::fromUtf8("hasło") << 32;
    QTest::newRow("exact block gains a block") << QByteArray(32, 'b') << "" << 64;
    QTest::newRow("33 bytes") << QByteArray(33, 'c') << "p" << 64;
}

// Decrypts with the library directly, deriving the key from the rules, and checks the padding.
void TestTools::encryptWithPassword()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, password);
    QFETCH(int, size);
    const QByteArray encrypted = Tools::encryptWithPassword(data, password);
    QCOMPARE(encrypted.size(), size);

    const QByteArray digest = QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha1);
    // SHA-1 gives 20 bytes; repeating its first 12 makes a key of 32.
    const QByteArray key = digest + digest.left(12);
    const QByteArray plain = aesReference(encrypted, key, false);
    const int pad = size - data.size();
    QCOMPARE(plain, data + QByteArray(pad, char(pad)));
}

// What gets stored depends on three things together: the box was offered, it was ticked, and the
// answer was yes. In the remembered rows the yes column is false, so a true answer can come only
// from the store, and the key listed is the one the test put there.
void TestTools::askQuestion_data()
{
    QTest::addColumn<bool>("remembered");
    QTest::addColumn<bool>("allowRemember");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QStringList>("stored");
    const QStringList key{QStringLiteral("Questions/96354")};
    const QStringList closing{QStringLiteral("Main/AskBeforeClose")};
    QTest::newRow("remembered: yes unasked") << true << true << 0 << false << false << false << key;
    QTest::newRow("remembered: also in mode 1")
            << true << true << 1 << false << false << false << key;
    QTest::newRow("ticked yes: the title's key")
            << false << true << 0 << true << true << true << key;
    // The mode changes where a ticked yes is written, not whether an earlier one is honoured, as
    // the second row shows.
    QTest::newRow("ticked yes in mode 1: only the closing question")
            << false << true << 1 << true << true << true << closing;
    QTest::newRow("ticked no: nothing")
            << false << true << 0 << false << true << true << QStringList();
    QTest::newRow("unticked yes: nothing")
            << false << true << 0 << true << false << true << QStringList();
    QTest::newRow("no box to tick: nothing")
            << false << false << 0 << true << true << true << QStringList();
}

// The question itself is tests/gui/tst_question.cpp's; here the fake answers it.
void TestTools::askQuestion()
{
    QFETCH(bool, remembered);
    QFETCH(bool, allowRemember);
    QFETCH(int, mode);
    QFETCH(bool, yes);
    QFETCH(bool, ticked);
    QFETCH(bool, asked);
    QFETCH(QStringList, stored);
    QSettings *store = Tools::instance()->settings();
    // The store outlives a row, so keys left by the row before would show up in allKeys().
    store->clear();
    if (remembered)
        store->setValue(QStringLiteral("Questions/96354"), true);
    store->sync();
    // askQuestion is not handed this object, so it has to exist before the call, loaded with the
    // row's answer and tick.
    RecordingMessages messages;
    messages.answers = {yes};
    messages.rememberAnswer = ticked;

    const bool answer = Tools::askQuestion(
            QStringLiteral("abc"), QStringLiteral("Sure?"), true, allowRemember, mode);

    // A remembered yes wins over the fake's answer, which is no in those rows.
    QCOMPARE(answer, remembered || yes);
    const QList<RecordingMessages::Message> question{{RecordingMessages::RememberedQuestion,
                                                      Messages::Warning,
                                                      QStringLiteral("abc"),
                                                      QStringLiteral("Sure?"),
                                                      allowRemember}};
    QCOMPARE(messages.messages, asked ? question : QList<RecordingMessages::Message>());
    QCOMPARE(store->allKeys(), stored);
    // The title's key holds true. Main/AskBeforeClose holds false, since a ticked yes there means
    // that closing should no longer ask.
    if (!stored.isEmpty())
        QCOMPARE(store->value(stored.first()).toBool(),
                 stored != QStringList{"Main/AskBeforeClose"});
    QSettings onDisk(store->fileName(), QSettings::IniFormat);
    QCOMPARE(onDisk.allKeys(), stored);
}

// A sum outside qint64 stops at the nearer limit, because signed overflow is undefined in C++:
// 9223372036854775807 + 1 stays as it is. Opposite signs cannot overflow, so the two limits add up
// to a plain -1.
void TestTools::addSizes_data()
{
    QTest::addColumn<qint64>("a");
    QTest::addColumn<qint64>("b");
    QTest::addColumn<qint64>("sum");
    constexpr qint64 Largest = std::numeric_limits<qint64>::max();
    constexpr qint64 Smallest = std::numeric_limits<qint64>::min();
    QTest::newRow("plain") << qint64(4096) << qint64(1000) << qint64(5096);
    QTest::newRow("reaches the largest") << Largest - 1 << qint64(1) << Largest;
    QTest::newRow("largest and one") << Largest << qint64(1) << Largest;
    QTest::newRow("largest twice") << Largest << Largest << Largest;
    QTest::newRow("negative below the smallest") << Smallest << qint64(-1) << Smallest;
    QTest::newRow("opposite ends") << Largest << Smallest << qint64(-1);
}

void TestTools::addSizes()
{
    QFETCH(qint64, a);
    QFETCH(qint64, b);
    QFETCH(qint64, sum);
    QCOMPARE(Tools::addSizes(a, b), sum);
    // The swapped call puts the large operand on the other side, so a limit check has to work for
    // both positions.
    QCOMPARE(Tools::addSizes(b, a), sum);
}

// The application object is created before any slot runs; applicationDirPath() in
// appDirPath_data() depends on it.
QTEST_MAIN(TestTools)
#include "tst_tools.moc"
