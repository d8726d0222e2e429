/*
 * Checks the multipart body built from report items by reading it back with parse(), which splits
 * it at the boundary into heads and contents keyed by name. The items come from a hash with no
 * fixed order, so parts are looked up by name and not by position. A body that breaks the framing
 * parses to an empty hash, which fails the checks that follow. File items are tried with real,
 * empty, absent and special files.
 */
#include "crash/multipartform.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

// The upload's body, read back by a parser of the test's own that knows only the form's rules.
class TestMultipartForm : public QObject
{
    Q_OBJECT

private slots:
    void partsOfEachKind();
    void boundaryIsALowerCaseUuid();
    void onlyRegularFilesAreRead_data();
    void onlyRegularFilesAreRead();

private:
    struct Part
    {
        QByteArray head;
        QByteArray content;
    };
    static QHash<QByteArray, Part> parse(const QByteArray &body, const QByteArray &boundary);
};

QHash<QByteArray, TestMultipartForm::Part> TestMultipartForm::parse(const QByteArray &body,
                                                                    const QByteArray &boundary)
{
    QHash<QByteArray, Part> parts;
    const QByteArray closing = "--" + boundary + "--\r\n";
    // Without the closing delimiter the body is cut short, and none of its parts count.
    if (!body.endsWith(closing))
        return parts;
    const QByteArray delimiter = "--" + boundary + "\r\n";
    int at = 0;
    while (body.mid(at, delimiter.size()) == delimiter) {
        const int headEnd = body.indexOf("\r\n\r\n", at);
        // The line break before a delimiter belongs to the delimiter and not to the content, so an
        // empty content gives next = headEnd + 4.
        const int next = body.indexOf("\r\n--" + boundary, headEnd);
        Part part{body.mid(at + delimiter.size(), headEnd - at - delimiter.size()),
                  body.mid(headEnd + 4, next - headEnd - 4)};
        // The pattern would also match inside filename="..."; the first match is taken, so name
        // has to come first in the head.
        const QByteArray name = QRegularExpression(QStringLiteral("name=\"([^\"]*)\""))
                                        .match(QString::fromLatin1(part.head))
                                        .captured(1)
                                        .toLatin1();
        parts.insert(name, part);
        // Skips the line break, so that the position is on the dashes of the next delimiter or of
        // the closing one.
        at = next + 2;
    }
    return body.mid(at) == closing ? parts : QHash<QByteArray, Part>();
}

void TestMultipartForm::partsOfEachKind()
{
    QTemporaryDir folder;
    const QString existing = folder.filePath(QStringLiteral("xyz.bin"));
    const QString empty = folder.filePath(QStringLiteral("empty.bin"));
    for (const auto &file :
         {qMakePair(existing, QByteArray("xyz")), qMakePair(empty, QByteArray())}) {
        // The file is closed at the end of each round, so its bytes are written before build()
        // reads it.
        QFile out(file.first);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file.second);
    }
    QHash<QString, ReportItem> items;
    items.insert(QStringLiteral("description"),
                 ReportItem(QStringLiteral("a & b"), ReportItem::Text));
    items.insert(QStringLiteral("file"), ReportItem(existing, ReportItem::File));
    items.insert(QStringLiteral("empty"), ReportItem(empty, ReportItem::File));
    items.insert(
            QStringLiteral("missing"),
            ReportItem(folder.filePath(QStringLiteral("gone.png")), ReportItem::TemporaryFile));
    ReportItem deselected(existing, ReportItem::File);
    // The path exists, so only this flag can keep the part out.
    deselected.include = false;
    items.insert(QStringLiteral("deselected"), deselected);
    items.insert(QStringLiteral("Login"),
                 ReportItem(QStringLiteral("tester"), ReportItem::CustomField));
    const QByteArray boundary = "01234567-89ab-cdef-0123-456789abcdef";

    const QHash<QByteArray, Part> parts = parse(MultipartForm::build(items, boundary), boundary);
    const QList<QByteArray> names = parts.keys();
    // The deselected item and the custom field get no part, while the file that does not exist
    // still gets one.
    QCOMPARE(QSet<QByteArray>(names.begin(), names.end()),
             (QSet<QByteArray>{"description", "file", "empty", "missing"}));
    QCOMPARE(parts["description"].head,
             QByteArray("Content-Disposition: form-data; name=\"description\""));
    QCOMPARE(parts["description"].content, QByteArray("a & b"));
    const QByteArray fileHead = "Content-Disposition: form-data; name=\"%1\"; filename=\"%2\"\r\n"
                                "Content-Type: application/octet-stream";
    // replace() edits in place, hence the copy of the shared template. The head carries the file's
    // name without its folder.
    QCOMPARE(parts["file"].head,
             QByteArray(fileHead).replace("%1", "file").replace("%2", "xyz.bin"));
    QCOMPARE(parts["file"].content, qCompress(QByteArray("xyz"), 9));
    // qCompress() turns empty input into four zero bytes, its length prefix alone, which tells an
    // empty file from an absent one with no content at all.
    QCOMPARE(parts["empty"].content, QByteArray(4, '\0'));
    QCOMPARE(parts["missing"].head,
             QByteArray(fileHead).replace("%1", "missing").replace("%2", "gone.png"));
    QVERIFY(parts["missing"].content.isEmpty());
    QCOMPARE(MultipartForm::contentType(boundary),
             QByteArray("multipart/form-data; boundary=01234567-89ab-cdef-0123-456789abcdef"));
}

void TestMultipartForm::onlyRegularFilesAreRead_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("endless device") << QStringLiteral("/dev/zero");
    QTest::newRow("pipe") << QStringLiteral("pipe");
    // The empty path stands for the temporary folder, which exists only once the test runs.
    QTest::newRow("folder") << QString();
}

// A path from the details file that names no regular file gives an empty part, at once: neither
// an endless device nor a pipe without a writer holds the upload.
void TestMultipartForm::onlyRegularFilesAreRead()
{
    QFETCH(QString, path);
    QTemporaryDir folder;
    if (path == QLatin1String("pipe")) {
        path = folder.filePath(path);
        // Opening a pipe for reading normally waits until something opens it for writing, and
        // nothing here does.
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (path.isEmpty()) {
        path = folder.path();
    }
    QHash<QString, ReportItem> items;
    items.insert(QStringLiteral("file"), ReportItem(path, ReportItem::File));
    const QByteArray boundary = "01234567-89ab-cdef-0123-456789abcdef";
    const QHash<QByteArray, Part> parts = parse(MultipartForm::build(items, boundary), boundary);
    QVERIFY(parts.contains("file"));
    QVERIFY(parts["file"].content.isEmpty());
}

void TestMultipartForm::boundaryIsALowerCaseUuid()
{
    const QByteArray first = MultipartForm::newBoundary();
    // QUuid puts braces around its text by default; the boundary has to be the bare 36 characters.
    QVERIFY(QRegularExpression(
                    QStringLiteral(
                            "^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                    .match(QString::fromLatin1(first))
                    .hasMatch());
    QVERIFY(MultipartForm::newBoundary() != first);
}

// Creates only a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestMultipartForm)
#include "tst_multipartform.moc"
