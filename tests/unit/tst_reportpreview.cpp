/*
 * Compares the HTML and plain texts that ReportPreview makes from bytes, XML, sizes and files with
 * exact expected strings. The hex dump and size tests take their rows from the matching _data
 * functions, and the hex rows are put together from pre and offset(). The last test writes small
 * files to a temporary folder and checks which of these forms ofFile() picks from the file's
 * suffix.
 */
#include "crash/reportpreview.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

// The details dialog's previews and sizes, as texts.
class TestReportPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void hexDump_data();
    void hexDump();
    void xmlHighlight();
    void formatSize_data();
    void formatSize();
    void formatBySuffix();
};

// QtTest runs this once before the other tests. The expected sizes have a decimal point, as in
// "1.50 KB", so formatting that follows the default locale must not depend on the machine's
// settings.
void TestReportPreview::initTestCase()
{
    QLocale::setDefault(QLocale::c());
}

namespace {

const QString pre = QStringLiteral("<pre style=\"margin: 5px; padding: 15px;\">");

// Takes the offset of a row's first byte as eight hex digits; the second row starts at 16, hence
// "00000010".
QString offset(const char *digits)
{
    return QStringLiteral("<font color=\"#00F\">%1</font> ").arg(QLatin1String(digits));
}

} // namespace

void TestReportPreview::hexDump_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("rows");
    QTest::newRow("empty") << QByteArray() << QString();
    // The hex part of a row is 50 characters wide: eight bytes of three characters, the dash with
    // its space, and eight more bytes. Here 2 characters of "41" and 48 spaces fill it, which
    // keeps the text column aligned. Below eight bytes there is no dash.
    QTest::newRow("one byte") << QByteArray("A")
                              << offset("00000000") + QStringLiteral("41") + QString(48, ' ')
                    + QStringLiteral(" A\n");
    // 0x7F, 0xFF, 0x01 and the line feed become dots, while the space stays and the angle brackets
    // are escaped for HTML.
    QTest::newRow("eight bytes, then the dash")
            << QByteArray("<a>\x7f\xff\x01\n ")
            << offset("00000000") + QStringLiteral("3C 61 3E 7F FF 01 0A 20 - ") + QString(24, ' ')
                    + QStringLiteral(" &lt;a&gt;.... \n");
    QTest::newRow("full row") << QByteArray("0123456789abcdef")
                              << offset("00000000")
                    + QStringLiteral("30 31 32 33 34 35 36 37 - 38 39 61 62 63 "
                                     "64 65 66  0123456789abcdef\n");
    // 0xE9 is shown as its Latin-1 letter, unlike 0xFF above. Four bytes take 12 characters, so 38
    // spaces complete the 50.
    QTest::newRow("twenty bytes") << QByteArray("0123456789abcdef\xe9xyz")
                                  << offset("00000000")
                    + QStringLiteral("30 31 32 33 34 35 36 37 - 38 39 61 62 63 64 65 66  "
                                     "0123456789abcdef\n")
                    + offset("00000010") + QStringLiteral("E9 78 79 7A ") + QString(38, ' ')
                    + QStringLiteral(" \u00e9xyz\n");
}

void TestReportPreview::hexDump()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, rows);
    QCOMPARE(ReportPreview::hexDump(bytes), pre + rows + QStringLiteral("</pre>"));
}

void TestReportPreview::xmlHighlight()
{
    const QByteArray report = "<?xml version=\"1.0\" ?>\r\n<R>\r\n\t<A>x &amp; y</A>\r\n"
                              "\t<![CDATA[z]]>\r\n</R>\r\n";
    // A tab becomes four spaces, and "&amp;" in the report is escaped once more so that the dialog
    // shows it as written. The CDATA section is coloured like a tag: "!" as its name and the rest
    // as an attribute.
    const QString expected = QStringLiteral(
            "<pre style=\"margin: 5px; padding: 15px; font-size: 10px;\">"
            "<font color=\"#00F\"><font color=\"#800000\">&lt;?xml <font color=\"#F00\">version"
            "</font><font color=\"#000\">=</font><font color=\"#8000FF\">&quot;1.0&quot;</font> "
            "?&gt;</font></font>\r\n"
            "<font color=\"#00F\">&lt;<font color=\"#00F\">R</font>&gt;</font>\r\n"
            "    <font color=\"#00F\">&lt;<font color=\"#00F\">A</font>&gt;</font>x &amp;amp; y"
            "<font color=\"#00F\">&lt;/<font color=\"#00F\">A</font>&gt;</font>\r\n"
            "    <font color=\"#00F\">&lt;<font color=\"#00F\">!</font><font color=\"#F00\">"
            "[CDATA[z]]</font>&gt;</font>\r\n"
            "<font color=\"#00F\">&lt;/<font color=\"#00F\">R</font>&gt;</font>\r\n</pre>");
    QCOMPARE(ReportPreview::xmlHighlight(report), expected);
}

void TestReportPreview::formatSize_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0.00 B";
    QTest::newRow("below a kilobyte") << qint64(1023) << "1023.00 B";
    QTest::newRow("one and a half KB") << qint64(1536) << "1.50 KB";
    QTest::newRow("one MB") << qint64(1) * 1024 * 1024 << "1.00 MB";
    // 2^63 - 1 divided by 2^60 is just under 8 and rounds to 8.00, so the units have to reach EB.
    QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "8.00 EB";
}

void TestReportPreview::formatSize()
{
    QFETCH(qint64, size);
    QFETCH(QString, text);
    QCOMPARE(ReportPreview::formatSize(size), text);
}

void TestReportPreview::formatBySuffix()
{
    QTemporaryDir folder;
    // The file is closed and flushed when the lambda returns, so ofFile() finds the whole content
    // on disk.
    const auto write = [&folder](const char *name, const QByteArray &content) {
        QFile file(folder.filePath(QLatin1String(name)));
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return file.fileName();
    };
    ReportPreview::Format format;
    // The upper-case suffix counts as .txt, and the text comes back unescaped, to be shown as
    // plain text.
    QCOMPARE(ReportPreview::ofFile(write("notes.TXT", "a <b>"), &format), QStringLiteral("a <b>"));
    QCOMPARE(format, ReportPreview::PlainText);
    // The content is no picture: the result is just an image tag that holds the path.
    const QString png = write("shot.png", "not read");
    QCOMPARE(ReportPreview::ofFile(png, &format), QStringLiteral("<img src=\"%1\" />").arg(png));
    QCOMPARE(format, ReportPreview::Image);
    QVERIFY(ReportPreview::ofFile(write("r.xml", "<a/>"), &format)
                    .contains(QLatin1String("font-size: 10px")));
    QCOMPARE(format, ReportPreview::Html);
    // Each full row of 16 bytes ends in one line feed. Without the limit, the 100 extra bytes
    // would add at least six rows.
    const QString dump = write("x.dmp", QByteArray(ReportPreview::MaxBytes + 100, 'M'));
    const QString rows = ReportPreview::ofFile(dump, &format);
    QCOMPARE(rows.count(QLatin1Char('\n')), int(ReportPreview::MaxBytes / 16));
    // A missing picture gives an empty hex dump instead of a tag that points nowhere.
    QCOMPARE(ReportPreview::ofFile(folder.filePath(QStringLiteral("gone.png")), &format),
             pre + QStringLiteral("</pre>"));
}

QTEST_GUILESS_MAIN(TestReportPreview)
#include "tst_reportpreview.moc"
