/*
 * Checks the format of a crash details file from both ends: what write() puts out and what parse()
 * and take() make of it. The content is a decimal length, a line feed, a report of that many
 * bytes, then one fact per line. Some tests send known facts through written() and parse the
 * result; others hand parse() damaged bytes and expect the lines to survive a report that can't be
 * read. The take() tests work on real paths in a temporary folder.
 */
#include "crash/crashdetails.h"
#include "crash/crashhandler.h"

#include <QDataStream>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

class TestCrashDetails : public QObject
{
    Q_OBJECT

private slots:
    void writesReportThenLines();
    void writesAssertionLines();
    void lengthLine_data();
    void lengthLine();
    void missingLinesAreEmpty();
    void undecodableReportKeepsLines();
    void takeReadsOnceAndDeletes();
    void takeReadsOnlyARegularFile();
    void numbers_data();
    void numbers();

private:
    static QByteArray written(const QByteArray &report, const CrashDetails::Facts &facts);
    static CrashDetails::Facts accessViolation();
};

// Passes the report as a single piece that only points into the caller's array, writes through the
// file's descriptor and reads the result back. A failure gives an empty array, which the callers'
// checks then reject; QVERIFY can't be used here because it returns without a value.
QByteArray TestCrashDetails::written(const QByteArray &report, const CrashDetails::Facts &facts)
{
    QTemporaryFile file;
    if (!file.open())
        return QByteArray();
    const CrashDetails::Piece piece = {report.constData(), size_t(report.size())};
    if (!CrashDetails::write(file.handle(), &piece, 1, facts))
        return QByteArray();
    file.seek(0);
    return file.readAll();
}

CrashDetails::Facts TestCrashDetails::accessViolation()
{
    // The braces zero the fields not set below, so the assertion pointer stays null and no
    // assertion lines are written.
    CrashDetails::Facts facts = {};
    facts.windowId = 0;
    facts.startTime = 1396433472;
    facts.processId = 4321;
    facts.threadId = 4325;
    facts.memoryLoad = 37;
    facts.totalVirtual = 140737488351232ull;
    facts.availableVirtual = 140737000000000ull;
    facts.address = 0x0040D300;
    facts.code = 0xC0000005;
    facts.flags = 0;
    facts.description = "EXCEPTION_ACCESS_VIOLATION: text";
    return facts;
}

void TestCrashDetails::writesReportThenLines()
{
    const QByteArray report(1234, 'r');
    const QByteArray content = written(report, accessViolation());
    QVERIFY(content.startsWith("1234\n"));
    // "1234\n" takes 5 bytes, so the report fills offsets 5 to 1238 and the fact lines start at
    // 1239.
    QCOMPARE(content.mid(5, 1234), report);
    QCOMPARE(content.mid(5 + 1234),
             QByteArray("0\n1396433472\n4321\n4325\n37\n140737488351232\n140737000000000\n"
                        "0x000000000040D300\n0xc0000005\n0x0\nEXCEPTION_ACCESS_VIOLATION: text\n"));
    const CrashDetails details = CrashDetails::parse(content);
    // Eleven facts are written, each ended by a line feed. Splitting there leaves an empty twelfth
    // entry, index 11.
    QCOMPARE(details.lines().size(), 12);
    QVERIFY(!details.hasAssertion());
    QCOMPARE(details.number(CrashDetails::ProcessId), qint64(4321));
    QCOMPARE(details.number(CrashDetails::Address), qint64(0x0040D300));
    QCOMPARE(details.line(CrashDetails::Description),
             QStringLiteral("EXCEPTION_ACCESS_VIOLATION: text"));
    QCOMPARE(details.line(11), QString());
}

void TestCrashDetails::writesAssertionLines()
{
    // The facts hold just a pointer to this object, so it has to live until written() returns.
    const CrashDetails::Assertion assertion
            = {u"index < size\u0141", u"Task::at", u"task.cpp", 42, 1};
    CrashDetails::Facts facts = accessViolation();
    facts.assertion = &assertion;
    const CrashDetails details = CrashDetails::parse(written(QByteArray(), facts));
    // The eleven facts, five assertion lines and the empty entry after the last line feed.
    QCOMPARE(details.lines().size(), 17);
    QVERIFY(details.hasAssertion());
    // The character U+0141 is expected back as its low byte alone, 0x41, which is "A".
    QCOMPARE(details.line(CrashDetails::AssertionExpression), QStringLiteral("index < sizeA"));
    QCOMPARE(details.line(CrashDetails::AssertionFunction), QStringLiteral("Task::at"));
    QCOMPARE(details.line(CrashDetails::AssertionFile), QStringLiteral("task.cpp"));
    QCOMPARE(details.line(CrashDetails::AssertionLine), QStringLiteral("42"));
    QCOMPARE(details.line(CrashDetails::AssertionType), QStringLiteral("1"));
}

void TestCrashDetails::lengthLine_data()
{
    QHash<QString, ReportItem> items;
    items.insert(QStringLiteral("Login"),
                 ReportItem(QStringLiteral("abc"), ReportItem::CustomField));
    const QByteArray report = CrashHandler::encodeReport(items, QStringLiteral("[x] qDebug: y"));
    const QByteArray tail = QByteArray("7\n8\n");

    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("decoded");
    QTest::addColumn<QString>("firstLine");
    QTest::newRow("valid") << QByteArray::number(report.size()) + '\n' + report + tail << true
                           << "7";
    QTest::newRow("not a number") << QByteArray("abc\n") + tail << false << "7";
    QTest::newRow("negative") << QByteArray("-4\n") + tail << false << "7";
    QTest::newRow("sign") << QByteArray("+4\n") + tail << false << "7";
    QTest::newRow("space") << QByteArray(" 4\n") + tail << false << "7";
    QTest::newRow("beyond the end") << QByteArray("99999\n") + tail << false << "7";
    // This is 2 to the power of 64, plus 1. Unchecked 64-bit arithmetic would wrap it to 1 and
    // take "7" as the report.
    QTest::newRow("huge") << QByteArray("18446744073709551617\n") + tail << false << "7";
    QTest::newRow("empty") << QByteArray("\n") + tail << false << "7";
    QTest::newRow("no line feed") << QByteArray("12") << false << "";
}

void TestCrashDetails::lengthLine()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, decoded);
    QFETCH(QString, firstLine);
    const CrashDetails details = CrashDetails::parse(content);
    QCOMPARE(details.items().contains(QStringLiteral("Login")), decoded);
    QCOMPARE(details.log(), decoded ? QStringLiteral("[x] qDebug: y") : QString());
    QCOMPARE(details.line(0), firstLine);
}

void TestCrashDetails::missingLinesAreEmpty()
{
    const CrashDetails details = CrashDetails::parse(QByteArray("0\n5\n"));
    QCOMPARE(details.number(0), qint64(5));
    // An index past the end is allowed: it gives an empty string, or 0 when asked for as a number.
    QCOMPARE(details.line(7), QString());
    QCOMPARE(details.number(7), qint64(0));
    QVERIFY(!details.hasAssertion());
    // Text stops at the first zero byte.
    QCOMPARE(CrashDetails::parse(QByteArray("0\n1\n2\0"
                                            "3\n",
                                            8))
                     .lines(),
             QStringList({QStringLiteral("1"), QStringLiteral("2")}));
}

void TestCrashDetails::undecodableReportKeepsLines()
{
    // The length is valid here but the four report bytes are no complete report. The literal is
    // split because "\x00" would otherwise take the "1" as a further hex digit, and the size of 10
    // is given because the data holds a zero byte.
    const CrashDetails details = CrashDetails::parse(QByteArray("4\n\xff\xff\xff\x00"
                                                                "1\n2\n",
                                                                10));
    QVERIFY(details.items().isEmpty());
    QVERIFY(details.log().isEmpty());
    QCOMPARE(details.lines(), QStringList({"1", "2", ""}));
}

void TestCrashDetails::takeReadsOnceAndDeletes()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString dump = folder.filePath(QStringLiteral("a.dmp"));
    CrashDetails details;
    // With no details file yet, take() has to report failure instead of handing back empty
    // details.
    QVERIFY(!CrashDetails::take(dump, &details));
    QFile file(dump + QStringLiteral(".details"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("0\n12\n");
    // Closing flushes the buffered bytes to disk, where take() reads them under the same path.
    file.close();
    QVERIFY(CrashDetails::take(dump, &details));
    QCOMPARE(details.number(0), qint64(12));
    QVERIFY(!file.exists());
    QVERIFY(!CrashDetails::take(dump, &details));
}

QTEST_MAIN(TestCrashDetails)
// A details path that leads to a device is no details file: nothing is read, nothing deleted.
void TestCrashDetails::takeReadsOnlyARegularFile()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString dump = folder.filePath(QStringLiteral("a.dmp"));
    // Reading this device never reaches an end, so take() has to turn the path down before it
    // tries to read everything.
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), dump + QStringLiteral(".details")));
    CrashDetails details;
    QVERIFY(!CrashDetails::take(dump, &details));
    // Asks about the link itself, not its target, and so proves that the link wasn't deleted.
    QVERIFY(QFileInfo(dump + QStringLiteral(".details")).isSymLink());
}

void TestCrashDetails::numbers_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("number");
    QTest::newRow("decimal") << QByteArray("4321") << qint64(4321);
    QTest::newRow("leading zero") << QByteArray("0755") << qint64(755);
    // Guessing the base from the leading zero would pick octal, where 8 and 9 are not digits.
    QTest::newRow("leading zero, not octal") << QByteArray("089") << qint64(89);
    QTest::newRow("negative") << QByteArray("-12") << qint64(-12);
    QTest::newRow("hexadecimal") << QByteArray("0x00ff") << qint64(255);
    // All 64 bits are set, which reads as -1 in a signed number: large unsigned values keep their
    // bits instead of turning into 0.
    QTest::newRow("above the signed range") << QByteArray("18446744073709551615") << qint64(-1);
}

// The lines are read as the writer puts them: decimal, or hexadecimal after "0x".
void TestCrashDetails::numbers()
{
    QFETCH(QByteArray, text);
    QFETCH(qint64, number);
    QCOMPARE(CrashDetails::parse("0\n" + text + '\n').number(0), number);
}

#include "tst_crashdetails.moc"
