/*
 * Checks the XML that ReportXml::build() writes, both as exact text and by reading it back with
 * QXmlStreamReader. input() supplies fixed values and head() the elements that follow from them,
 * so a test adds just what it varies. Facts about the crash take the longer way: CrashFixtures
 * writes a details file, CrashDetails::parse() reads it, and the input carries a pointer to the
 * result. The times are reckoned from the fixed now, never from the real clock.
 */
#include "crash/crashdetails.h"
#include "crash/reportxml.h"
#include "crashfixtures.h"

#include <limits>

#include <QSysInfo>
#include <QXmlStreamReader>
#include <QtTest>

// The report's text, golden lines written from the report's table with the clock, the paths and
// the system text set by the test.
class TestReportXml : public QObject
{
    Q_OBJECT

private slots:
    void withoutDetails();
    void withDetails();
    void idsAndTimes_data();
    void idsAndTimes();
    void impossibleStartTimes_data();
    void impossibleStartTimes();
    void descriptionWithoutSeparator();
    void hostileValuesStayWellFormed();
    void fieldNamesReadBack_data();
    void fieldNamesReadBack();

private:
    static ReportXml::Input input(const CrashDetails *details);
    static QString head();
    static const QDateTime now;
};

// In seconds since the epoch this is 1709294400. Start times are derived from it, so moving it
// changes the times written out in head() and withDetails().
const QDateTime TestReportXml::now(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);

// Keeps just the pointer, so the details must live until build() has run; null stands for a crash
// without a details file.
ReportXml::Input TestReportXml::input(const CrashDetails *details)
{
    ReportXml::Input in;
    in.details = details;
    in.items.insert(QStringLiteral("minidump"),
                    ReportItem(QStringLiteral("/tmp/c/0a1b-2c.dmp"), ReportItem::TemporaryFile));
    in.appName = QStringLiteral("Kavro");
    in.appVersion = QStringLiteral("2");
    in.appPath = QStringLiteral("/opt/kavro/Kavro");
    in.dumpPath = QStringLiteral("/tmp/c/0a1b-2c.dmp");
    in.osText = QStringLiteral("Debian GNU/Linux 12 ver 6.1.0");
    in.now = now;
    return in;
}

// The CrashGUID is the dump's file name without its suffix, in upper case: "0a1b-2c.dmp" gives
// 0A1B-2C. The architecture is asked from the running machine, as it is the one value here that
// input() does not fix and that may differ between machines.
QString TestReportXml::head()
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
                          "<CrashReport>\r\n"
                          "\t<AppName>Kavro</AppName>\r\n"
                          "\t<AppVersion>2</AppVersion>\r\n"
                          "\t<AppImageName>/opt/kavro/Kavro</AppImageName>\r\n"
                          "\t<CrashGUID>0A1B-2C</CrashGUID>\r\n"
                          "\t<OperatingSystem>Debian GNU/Linux 12 ver 6.1.0</OperatingSystem>\r\n"
                          "\t<OSArchitecture>%1</OSArchitecture>\r\n"
                          "\t<AppPlatform>64-bit</AppPlatform>\r\n"
                          "\t<SystemTimeUTC>2024-03-01T12:00:00Z</SystemTimeUTC>\r\n")
            .arg(QSysInfo::currentCpuArchitecture());
}

// The minidump item is in the input but adds no element, since it is a file and not a custom
// field. Without custom fields there is no CustomFields element either.
void TestReportXml::withoutDetails()
{
    QCOMPARE(QString::fromUtf8(ReportXml::build(input(nullptr))),
             head() + QStringLiteral("</CrashReport>\r\n"));
}

void TestReportXml::withDetails()
{
    // 3723 seconds are 1 hour, 2 minutes and 3 seconds, so a run that ends at 12:00:00 began at
    // 10:57:57.
    const qint64 start = now.toSecsSinceEpoch() - 3723;
    const CrashDetails details = CrashDetails::parse(CrashFixtures::detailsFile(
            {{QStringLiteral("Login"), ReportItem::CustomField, "tester"}},
            QStringLiteral("a\nb"),
            CrashFixtures::factLines(
                    7, start, 1234, QStringLiteral("EXCEPTION_X: What happened. More: here"))));
    ReportXml::Input in = input(&details);
    // build() takes custom fields from items: hostileValuesStayWellFormed() gets its Login element
    // although its details file has no fields.
    in.items.insert(QStringLiteral("Login"),
                    ReportItem(QStringLiteral("tester"), ReportItem::CustomField));
    // The exception text is cut at its colons: what precedes the first is the CodeString, what
    // follows up to the second is the Description, and "here" is dropped. Each log line is
    // indented by two tabs and ends in CR LF. Values not passed above, such as thread 1240, must
    // agree with what the CrashFixtures helpers write.
    const QString expected = head()
            + QStringLiteral("\t<AppStartTimeUTC>2024-03-01T10:57:57Z</AppStartTimeUTC>\r\n"
                             "\t<AppRunningTime>0 days 01:02:03</AppRunningTime>\r\n"
                             "\t<ProcessId>1234 (0x4d2)</ProcessId>\r\n"
                             "\t<ThreadId>1240 (0x4d8)</ThreadId>\r\n"
                             "\t<MemoryInfo>\r\n"
                             "\t\t<MemoryLoad>42%</MemoryLoad>\r\n"
                             "\t\t<TotalVirtual>140737488351232</TotalVirtual>\r\n"
                             "\t\t<AvailableVirtual>140737000000000</AvailableVirtual>\r\n"
                             "\t</MemoryInfo>\r\n"
                             "\t<Exception>\r\n"
                             "\t\t<Address>0x0000000000401000</Address>\r\n"
                             "\t\t<Code>0xc0000005</Code>\r\n"
                             "\t\t<Flags>0x0</Flags>\r\n"
                             "\t\t<CodeString>EXCEPTION_X</CodeString>\r\n"
                             "\t\t<Description>What happened. More</Description>\r\n"
                             "\t</Exception>\r\n"
                             "\t<ApplicationLog><![CDATA[\r\n"
                             "\t\ta\r\n"
                             "\t\tb\r\n"
                             "\t]]></ApplicationLog>\r\n"
                             "\t<CustomFields>\r\n"
                             "\t\t<Login>tester</Login>\r\n"
                             "\t</CustomFields>\r\n"
                             "</CrashReport>\r\n");
    QCOMPARE(QString::fromUtf8(ReportXml::build(in)), expected);
}

void TestReportXml::idsAndTimes_data()
{
    QTest::addColumn<qint64>("running");
    QTest::addColumn<qint64>("processId");
    QTest::addColumn<QString>("runningText");
    QTest::addColumn<QString>("processText");
    QTest::newRow("59 s") << qint64(59) << qint64(1234) << "0 days 00:00:59"
                          << "1234 (0x4d2)";
    // Exactly 86400 seconds must roll over into a day with the clock back at zero. The word "days"
    // does not change for one, and the hex digits are lower case.
    QTest::newRow("one day") << qint64(86400) << qint64(255) << "1 days 00:00:00"
                             << "255 (0xff)";
    // This is 345598 seconds, two short of four days, so each part of the clock but the seconds
    // stands at its highest value.
    QTest::newRow("days and hours")
            << qint64(3 * 86400 + 23 * 3600 + 59 * 60 + 58) << qint64(1) << "3 days 23:59:58"
            << "1 (0x1)";
}

void TestReportXml::idsAndTimes()
{
    QFETCH(qint64, running);
    QFETCH(qint64, processId);
    QFETCH(QString, runningText);
    QFETCH(QString, processText);
    const CrashDetails details = CrashDetails::parse(CrashFixtures::detailsFile(
            {},
            QString(),
            CrashFixtures::factLines(0, now.toSecsSinceEpoch() - running, processId, "A: b")));
    const QString report = QString::fromUtf8(ReportXml::build(input(&details)));
    QVERIFY2(report.contains(
                     QStringLiteral("\t<AppRunningTime>%1</AppRunningTime>\r\n").arg(runningText)),
             qPrintable(report));
    QVERIFY(report.contains(QStringLiteral("\t<ProcessId>%1</ProcessId>\r\n").arg(processText)));
    // An empty log leaves its element out altogether.
    QVERIFY(!report.contains(QLatin1String("ApplicationLog")));
}

void TestReportXml::impossibleStartTimes_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<QString>("startText");
    QTest::addColumn<QString>("runningText");
    const QString epoch = QStringLiteral("1970-01-01T00:00:00Z");
    // Whole days from the epoch to now: 1709294400 / 86400 gives 19783. The time of day is left
    // off, so the check covers just the start of the running time.
    const QString days = QStringLiteral("%1 days ").arg(now.toSecsSinceEpoch() / 86400);
    const QString nowText = now.toUTC().toString(Qt::ISODate);
    // Subtracting this value from now would overflow a qint64, so the start has to be limited
    // before the running time is worked out.
    QTest::newRow("earliest") << std::numeric_limits<qint64>::min() << epoch << days;
    QTest::newRow("before the epoch") << qint64(-1) << epoch << days;
    // A start 60 seconds ahead is taken back to now, which gives a running time of zero and not a
    // negative one.
    QTest::newRow("after now") << now.toSecsSinceEpoch() + 60 << nowText << "0 days 00:00:00";
    QTest::newRow("latest") << std::numeric_limits<qint64>::max() << nowText << "0 days 00:00:00";
}

// A start time no run can have had gives a report all the same, with the nearest possible one.
void TestReportXml::impossibleStartTimes()
{
    QFETCH(qint64, start);
    QFETCH(QString, startText);
    QFETCH(QString, runningText);
    const CrashDetails details = CrashDetails::parse(CrashFixtures::detailsFile(
            {}, QString(), CrashFixtures::factLines(0, start, 1, "A: b")));
    const QString report = QString::fromUtf8(ReportXml::build(input(&details)));
    QVERIFY2(report.contains(
                     QStringLiteral("\t<AppStartTimeUTC>%1</AppStartTimeUTC>").arg(startText)),
             qPrintable(report));
    // Leaves the closing tag out of the search because the rows that start at the epoch give only
    // the days.
    QVERIFY2(report.contains(QStringLiteral("\t<AppRunningTime>%1").arg(runningText)),
             qPrintable(report));
}

// Without a colon the whole text is the CodeString, and the Description is still written, as an
// empty element.
void TestReportXml::descriptionWithoutSeparator()
{
    const CrashDetails details = CrashDetails::parse(CrashFixtures::detailsFile(
            {}, QString(), CrashFixtures::factLines(0, 0, 1, "Unknown exception code")));
    const QString report = QString::fromUtf8(ReportXml::build(input(&details)));
    QVERIFY(report.contains(QLatin1String("\t\t<CodeString>Unknown exception code</CodeString>\r\n"
                                          "\t\t<Description></Description>\r\n")));
}

// Values from the crashed process or the file system cannot break the document or add
// elements; a field whose name is no XML name is left out.
void TestReportXml::hostileValuesStayWellFormed()
{
    // The "]]>" would end the CDATA section early and turn Injected into a real element, and the
    // control character 0x01 is not allowed in XML 1.0. The first must read back unchanged, the
    // second as U+FFFD.
    const QString log = QStringLiteral("x]]><Injected/>y\x01z");
    const CrashDetails details = CrashDetails::parse(CrashFixtures::detailsFile(
            {}, log, CrashFixtures::factLines(0, 0, 1, QStringLiteral("<E>: &amp;"))));
    ReportXml::Input in = input(&details);
    in.appPath = QStringLiteral("/home/u/R&D/<Kavro>");
    in.items.insert(QStringLiteral("Login"),
                    ReportItem(QStringLiteral("a<b&c>"), ReportItem::CustomField));
    in.items.insert(QStringLiteral("bad name"),
                    ReportItem(QStringLiteral("v"), ReportItem::CustomField));
    // QtTest also fails a test when an expected message does not come, so this checks that the
    // omission is reported.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("bad name")));
    QXmlStreamReader reader(ReportXml::build(in));
    QHash<QString, QString> texts;
    QStringList elements;
    QString current;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            current = reader.name().toString();
            elements << current;
        } else if (reader.isEndElement()) {
            current.clear();
        } else if (reader.isCharacters()) {
            // Appends, because the reader may hand over one element's text in several pieces, such
            // as adjoining CDATA sections.
            texts[current] += reader.text().toString();
        }
    }
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    QVERIFY(!elements.contains(QStringLiteral("Injected")));
    QCOMPARE(texts.value(QStringLiteral("Login")), QStringLiteral("a<b&c>"));
    QCOMPARE(texts.value(QStringLiteral("AppImageName")), QStringLiteral("/home/u/R&D/<Kavro>"));
    QCOMPARE(texts.value(QStringLiteral("CodeString")), QStringLiteral("<E>"));
    // The ampersand is escaped in the report, so reading it back gives the five characters "&amp;"
    // and not a bare "&".
    QCOMPARE(texts.value(QStringLiteral("Description")), QStringLiteral("&amp;"));
    // Trimmed because the report puts line breaks and tabs around the log lines.
    QCOMPARE(texts.value(QStringLiteral("ApplicationLog")).trimmed(),
             QStringLiteral("x]]><Injected/>y\uFFFDz"));
    QCOMPARE(elements.count(QStringLiteral("CustomFields")), 1);
    QVERIFY(!elements.contains(QStringLiteral("bad")));
}

void TestReportXml::fieldNamesReadBack_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("kept");
    QTest::newRow("ASCII") << QStringLiteral("Login") << true;
    QTest::newRow("Latin letter") << QStringLiteral("Ort\u00E9") << true;
    // A letter to XML 1.0 and to newer Unicode, unassigned in the tables Qt's reader uses.
    QTest::newRow("U+FD4C") << QStringLiteral("\uFD4C") << false;
    // Characters after the first have their own rule in XML names, so the refusal is checked there
    // too.
    QTest::newRow("after a letter") << QStringLiteral("a\uFD4C") << false;
    // The reader handles namespaces and would take "a" for a prefix that is declared nowhere,
    // which is an error.
    QTest::newRow("colon") << QStringLiteral("a:b") << false;
}

// Every report reads back with Qt's own reader: a field it would refuse is left out.
void TestReportXml::fieldNamesReadBack()
{
    QFETCH(QString, name);
    QFETCH(bool, kept);
    // Custom fields are written even without crash details.
    ReportXml::Input in = input(nullptr);
    in.items.insert(name, ReportItem(QStringLiteral("v"), ReportItem::CustomField));
    // Expected only for names that are left out, since a message that never comes would fail the
    // rows that are kept.
    if (!kept)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("leaves out")));
    QXmlStreamReader reader(ReportXml::build(in));
    QStringList elements;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            elements << reader.name().toString();
    }
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    QCOMPARE(elements.contains(name), kept);
}

QTEST_GUILESS_MAIN(TestReportXml)
#include "tst_reportxml.moc"
