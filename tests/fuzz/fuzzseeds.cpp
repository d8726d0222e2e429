/*
 * Builds starting inputs for the fuzz targets and stores them as files, one folder for each
 * target. Most inputs come from the program's own encoders or from the test fixtures; the rest are
 * laid out field by field through a data stream or written as literal bytes. main sets the root
 * folder and starts the application, then calls one writer after another, and each hands its bytes
 * to write(). Where a target expects a selecting byte or an operation code before the data, the
 * writer puts it in front.
 */
#include <QCoreApplication>
#include <QDataStream>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QTemporaryFile>
#include <QMainWindow>
#include <QTreeWidget>
#include <QUuid>

#include <limits>

#include "app/windowstates.h"
#include "core/adinfo.h"
#include "core/storedsecrets.h"

#include "core/fileserverlist.h"
#include "core/hashcode.h"
#include "core/messagewrapping.h"
#include "core/sessioninfo.h"
#include "core/storedcredentials.h"
#include "crash/crashdetails.h"
#include "crash/crashhandler.h"
#include "crash/reportitem.h"
#include "fuzzapp.h"
#include "fuzzframe.h"
#include "picturefixtures.h"
#include "taskfixtures.h"
#include "unusedaddress.h"
#include "widgets/performancechart.h"
#include "widgets/pictureframing.h"

// Writes the seed corpus of every fuzz target into <folder>/<target>/, each input built by the
// rules of its format: most inputs sit behind the cipher, where random bytes never reach.
namespace {

// main sets this before it calls the first writer, since write() resolves every path against it.
QDir g_root;

// Creates the target's folder on demand and truncates an existing file, so a second run into the
// same folder replaces the seeds of the same name. A file that cannot be opened is skipped and the
// run goes on.
void write(const char *target, const QString &name, const QByteArray &bytes)
{
    g_root.mkpath(QLatin1String(target));
    QFile file(g_root.filePath(QLatin1String(target) + QLatin1Char('/') + name));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

void writeWireSeeds()
{
    // This sets the shared session record, and no later writer here resets it, so the login holds
    // for the rest of the run.
    sessionRecord.login = QStringLiteral("uploader");
    const QString key = TaskFixtures::keyText(QStringLiteral("movie.avi"), 734003200);
    write("fuzz_hashcode", QStringLiteral("plain"), key.toUtf8());
    write("fuzz_hashcode",
          QStringLiteral("password"),
          TaskFixtures::keyText(QStringLiteral("a.txt"), 5, QStringLiteral("pw")).toUtf8());
    // An escaped less-than sign takes the place of the wrapped text's first character, and each
    // line end becomes a break tag, so the key stands in the page as HTML source would carry it.
    write("fuzz_hashcode",
          QStringLiteral("in a page"),
          ("<p>&lt;"
           + wrapHashcodeText(key).mid(1).replace(QLatin1String("\r\n"), QLatin1String("<br />"))
           + "</p>")
                  .toUtf8());
    const QByteArray machineKey(16, '\x2a');
    write("fuzz_storedcredentials",
          QStringLiteral("login"),
          StoredCredentials::encode(QStringLiteral("user"), QStringLiteral("secret"), machineKey)
                  .toLatin1());
    write("fuzz_storedcredentials",
          QStringLiteral("unicode"),
          StoredCredentials::encode(
                  QStringLiteral("\u00fcser"), QStringLiteral("p\u00e4ss"), machineKey)
                  .toLatin1());
    write("fuzz_unwrapmessage",
          QStringLiteral("address"),
          wrapMessage(QByteArray(UnusedAddress::Server) + ",5000"));
    write("fuzz_unwrapmessage", QStringLiteral("empty"), wrapMessage(QByteArray()));
}

void writeAd(QDataStream &out, const QString &url, quint16 id)
{
    // The casts fix how many bytes each field takes in the stream. A plain int would be written as
    // four bytes and shift every field after it.
    out << qint8(0) << url << id << qint16(468) << qint16(60) << qint8(1);
}

// A login reply after its frame length: the reply id, then the fields the login reads.
QByteArray loginReply(quint8 status, qint8 recordVersion, qint8 flags)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_0);
    // The id is drawn anew on each run, so the login seeds differ between runs in these sixteen
    // bytes.
    out << QUuid::createUuid() << quint8(0) << 2.5 << status << recordVersion << qint32(42);
    // Records up to version 2 hold the Julian day in 32 bits and later ones in 64. A reader that
    // takes the wrong width misreads everything behind the date.
    if (recordVersion <= 2)
        out << quint32(QDate(2030, 1, 2).toJulianDay());
    else
        out << qint64(QDate(2030, 1, 2).toJulianDay());
    out << qint64(1) << 1 << qint64(1 << 30) << qint32(17) << flags << qint8(3) << quint64(99)
        << quint64(1 << 30) << QStringLiteral("user@example.org") << QStringLiteral("Welcome")
        << TaskFixtures::serverBlob() << qint32(100) << qint32(50);
    // Bit 1 of the flags leaves the advertisements out: flags of 2 end the reply after the two
    // limits, while 0 and 1 go on with two advertisements, the interval and the final flag.
    if (!(flags & 2)) {
        out << qint8(0);
        writeAd(out, QStringLiteral("http://127.0.0.1/ad"), 7);
        writeAd(out, QStringLiteral("<b>ad</b>"), 8);
        out << qint32(15) << true;
    }
    return bytes;
}

void writeLoginSeeds()
{
    // The first two seeds cover both date widths and both endings: version 3 with flags 1 has the
    // 64-bit date and advertisements, version 2 with flags 2 the 32-bit date and none. The refused
    // login still carries the whole record.
    write("fuzz_loginreply", QStringLiteral("free account"), loginReply(1, 3, 1));
    write("fuzz_loginreply", QStringLiteral("premium, old record"), loginReply(1, 2, 2));
    write("fuzz_loginreply", QStringLiteral("wrong password"), loginReply(5, 3, 0));
    // The first byte picks the unwrapping frame reader.
    write("fuzz_packetreader",
          QStringLiteral("wrapped login reply"),
          "\x01" + streamFrame(wrapMessage(loginReply(1, 3, 1))));
    write("fuzz_packetreader",
          QStringLiteral("plain login reply"),
          "\x00" + streamFrame(loginReply(1, 2, 2)));
    write("fuzz_fileserverlist", QStringLiteral("two servers"), TaskFixtures::serverBlob());
}

QByteArray taskFile(int version)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The stream version changes the bytes of the dates: QDate is written as a 64-bit Julian day
    // from Qt_5_0 on and as a 32-bit one before. The version byte comes first and reads the same
    // either way, so a reader can set its stream from it.
    out.setVersion(version >= 4 ? QDataStream::Qt_5_0 : QDataStream::Qt_4_5);
    out << quint8(version);
    // The three tasks end in different dates: a null one, this one in local time, and the same
    // moment in UTC. They also differ in direction flag, state number and size, and 16385 is one
    // byte more than 16384.
    const QDateTime done(QDate(2023, 5, 6), QTime(7, 8, 9));
    out << TaskFixtures::keyText(QStringLiteral("a.bin"), 1000) << false << QStringLiteral("/data")
        << qint32(6) << 2500.0 << QString() << QDateTime();
    out << TaskFixtures::keyText(QStringLiteral("b.zip"), 16385) << true << QStringLiteral("/up")
        << qint32(7) << 10.0 << QStringLiteral("key") << done;
    out << TaskFixtures::keyText(QStringLiteral("c.txt"), 5) << false << QStringLiteral("/data")
        << qint32(5) << 0.0 << QString() << done.toUTC();
    return bytes;
}

void writeTaskSeeds()
{
    write("fuzz_tasks", QStringLiteral("version 4"), taskFile(4));
    write("fuzz_tasks", QStringLiteral("version 3"), taskFile(3));
}

// Files of parts of both versions beside a task file of no tasks, as fuzz_taskparts reads them,
// and one beside another task file.
void writeTaskPartsSeeds()
{
    // Only integers and a flag go in, which take the same bytes in every current stream version,
    // so none is set. The result is 41 bytes: five fields of eight and one of one.
    const auto identity = [](quint64 inode, qint64 size, bool written) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << quint64(8ull << 32 | 1) << inode << qint64(1700000000123456789) << size
            << qint64(1700000100987654321) << written;
        return bytes;
    };
    // This local hides the function taskFile above, which is why the calls for task files in here
    // are qualified.
    const QByteArray taskFile = TaskFixtures::taskFile(4, {});
    TaskFixtures::StoredPart sampled;
    sampled.key = TaskFixtures::partKey(TaskFixtures::keyText(QStringLiteral("a.bin"), 100000),
                                        QStringLiteral("/data"));
    sampled.identity = identity(1234, 49152, false);
    sampled.sample = QByteArray(20, '\x5a');
    // Starts as a copy, so this record keeps the key of the first one and differs in place, kind,
    // identity and sample.
    TaskFixtures::StoredPart written = sampled;
    written.place = 1;
    written.kind = 1;
    written.identity = identity(1235, 16384, true);
    written.sample = QByteArray(20, '\0');
    TaskFixtures::StoredPart none;
    none.place = 2;
    none.key = TaskFixtures::partKey(TaskFixtures::keyText(QStringLiteral("b.bin"), 5),
                                     QStringLiteral("/data"));
    none.kind = 0;
    // The records sit at their places in ascending order. The first two belong to one key and the
    // third to another, so a reader meets both a repeated and a new key.
    const QList<TaskFixtures::StoredPart> records{sampled, written, none};
    write("fuzz_taskparts",
          QStringLiteral("version 2"),
          TaskFixtures::partsFile(2, taskFile, records));
    write("fuzz_taskparts",
          QStringLiteral("version 1"),
          TaskFixtures::partsFile(1, taskFile, {sampled}));
    write("fuzz_taskparts",
          QStringLiteral("another task file"),
          TaskFixtures::partsFile(2, TaskFixtures::taskFile(3, {}), records));
    write("fuzz_taskparts", QStringLiteral("empty"), TaskFixtures::partsFile(2, taskFile, {}));
}

void writeStyleSeeds()
{
    // Each preset is stored in its short form and in the expanded one, so the parser starts from
    // both notations. The seeds are numbered by position, and a new preset adds two files without
    // a change here.
    const QStringList presets = PerformanceChart::presetStyles();
    for (int i = 0; i < presets.size(); ++i) {
        write("fuzz_chartstyle", QStringLiteral("preset %1").arg(i), presets.at(i).toUtf8());
        write("fuzz_chartstyle",
              QStringLiteral("preset %1 expanded").arg(i),
              PerformanceChart::expandStyle(presets.at(i)).toUtf8());
    }
}

QByteArray details(bool assertion)
{
    // CrashDetails::write puts its output into an open file descriptor, so the details pass
    // through a temporary file and are read back. When the file cannot be opened or written the
    // result is empty, and the seed becomes an empty file.
    QHash<QString, ReportItem> items;
    items.insert(QStringLiteral("Login"),
                 ReportItem(QStringLiteral("abc"), ReportItem::CustomField));
    const QByteArray report
            = CrashHandler::encodeReport(items, QStringLiteral("12:00:00 one\r\n12:00:01 two\r\n"));
    const CrashDetails::Assertion failed = {u"x > 0", u"main", u"main.cpp", 12, 1};
    // The empty braces zero the facts that are not set below, so the output does not depend on
    // what was on the stack.
    CrashDetails::Facts facts = {};
    facts.startTime = 1396433472;
    facts.processId = 4321;
    facts.threadId = 4325;
    facts.address = 0x0040D300;
    facts.code = 0xC0000005;
    facts.description = "EXCEPTION_ACCESS_VIOLATION";
    // The facts only point at the assertion, so it has to outlive the call to CrashDetails::write;
    // a null pointer stands for a crash without one.
    facts.assertion = assertion ? &failed : nullptr;
    const CrashDetails::Piece piece = {report.constData(), size_t(report.size())};
    QTemporaryFile file;
    if (!file.open() || !CrashDetails::write(file.handle(), &piece, 1, facts))
        return QByteArray();
    // The write went through the descriptor, so the position is set back to the start before the
    // content is read.
    file.seek(0);
    return file.readAll();
}

// A details file whose report names the items given, with the facts of an access violation.
QByteArray detailsWithItems(const QHash<QString, ReportItem> &items)
{
    // The facts are spelled out as lines of text here instead of going through
    // CrashDetails::write, with the report's length in bytes on a line of its own before it. A
    // change to the layout of the details has to be repeated here by hand.
    const QByteArray report = CrashHandler::encodeReport(items, QStringLiteral("12:00:00 one"));
    return QByteArray::number(report.size()) + '\n' + report
            + "0\n1396433472\n4321\n4325\n37\n140737488351232\n140737000000000\n"
              "0x000000000040D300\n0xc0000005\n0x0\nEXCEPTION_ACCESS_VIOLATION: text\n";
}

void writeCrashSeeds()
{
    write("fuzz_crashdetails", QStringLiteral("access violation"), details(false));
    write("fuzz_crashdetails", QStringLiteral("assertion"), details(true));
    write("fuzz_crashreport", QStringLiteral("access violation"), details(false));
    write("fuzz_crashreport", QStringLiteral("assertion"), details(true));
    // The items cover a name outside ASCII, a value with a less-than sign that HTML has to escape,
    // and a plain text. The file item names a device that never reaches an end, so code that read
    // it whole would not return.
    QHash<QString, ReportItem> items;
    items.insert(QStringLiteral("\uFD4C"),
                 ReportItem(QStringLiteral("x"), ReportItem::CustomField));
    items.insert(QStringLiteral("Login"),
                 ReportItem(QStringLiteral("a<b"), ReportItem::CustomField));
    items.insert(QStringLiteral("device"),
                 ReportItem(QStringLiteral("/dev/zero"), ReportItem::File));
    items.insert(QStringLiteral("description"),
                 ReportItem(QStringLiteral("text"), ReportItem::Text));
    write("fuzz_crashreport", QStringLiteral("items"), detailsWithItems(items));
}

// Key fields for FuzzApp::textWithKeys: the size in eight bytes, the choice byte, the name.
QByteArray keyFields(qint64 size, quint8 choice, const QByteArray &name)
{
    // The size goes in low byte first, the order in which FuzzApp::keyFrom puts it together: 5
    // becomes 0x05 and seven zero bytes. The cast to unsigned keeps the shifts free of the sign.
    QByteArray fields;
    for (int i = 0; i < 8; ++i)
        fields += char(quint64(size) >> (8 * i));
    return '\x01' + fields + char(choice) + name + '\x01';
}

void writeTextSeeds()
{
    // A choice byte of 0 picks server 7, sets no password and leaves the key unwrapped.
    const QByteArray one = keyFields(734003200, 0, "movie.avi");
    // 0x41 has bit 6 set, so this key is wrapped over lines. It is 65, which leaves 2 when divided
    // by 3, so the key names server 11; bit 7 is clear, so there is no password.
    const QByteArray wrapped = keyFields(5, 0x41, "a.txt");
    const QByteArray locked = keyFields(16385, 0x80, "b.zip");
    write("fuzz_feedbody",
          QStringLiteral("rss"),
          "<?xml version=\"1.0\"?><rss><channel><item><title>a</title><description>" + one
                  + "</description></item><item><description>" + wrapped + "<br />" + locked
                  + "</description></item></channel></rss>");
    write("fuzz_feedbody", QStringLiteral("page"), "<html><body><p>" + one + "</p></body></html>");
    write("fuzz_pastedtext", QStringLiteral("one key"), one);
    write("fuzz_pastedtext", QStringLiteral("keys"), one + "\r\n" + wrapped + "\n" + locked);
    // The first key carries the largest size a qint64 can hold, so adding any other positive size
    // to it in the same type would overflow.
    write("fuzz_pastedtext",
          QStringLiteral("huge sizes"),
          keyFields(std::numeric_limits<qint64>::max(), 0, "x") + '\n' + keyFields(1, 1, "y"));
    write("fuzz_pastedtext", QStringLiteral("plain text"), "no key here");
}

void writeSettingsSeeds()
{
    // Widgets need the application, so FuzzApp::start has to run before this. The bars must be
    // added before the state is saved, because saveState records only those the window has.
    QMainWindow window;
    FuzzApp::addToolBars(&window);
    QTreeWidget list;
    list.setColumnCount(FuzzApp::ListColumns);
    // A changed width, a moved column and a hidden one make the header state differ from the
    // default in each of these respects.
    list.header()->resizeSection(1, 120);
    list.header()->moveSection(0, 3);
    list.header()->hideSection(2);
    // The values are told apart only by their order, so a new one in the middle shifts all that
    // follow. Among the ordinary numbers are some that strain a conversion: one too large for 64
    // bits, the smallest 32-bit integer, and forms such as 1e9, 0x10 and nan that are not plain
    // decimal integers.
    const QList<QByteArray> values
            = {"secret",
               StoredSecrets::seal(QStringLiteral("pw"), QByteArray(16, '\x2a')).toUtf8(),
               "",
               "feed secret",
               WindowStates::encodeState(window.saveGeometry()).toUtf8(),
               WindowStates::encodeState(window.saveState(0)).toUtf8(),
               WindowStates::encodeState(list.header()->saveState()).toUtf8(),
               "0755",
               "-1",
               "2",
               "99999999999999999999",
               "100",
               "1e9",
               "47624",
               "0x10",
               "3",
               "8080",
               "nan",
               "24",
               "5",
               "-2147483648",
               "1",
               "2",
               "24",
               "12:30",
               "127",
               "http://127.0.0.1/feed",
               "true",
               "00a1ffff12",
               "2.1"};
    QByteArray joined;
    // Every value ends in a zero byte, even the empty third one, which therefore keeps its place.
    // A value must not contain a zero byte itself; the sealed and saved ones are text here.
    for (const QByteArray &value : values)
        joined += value + '\0';
    write("fuzz_settingsvalues", QStringLiteral("typical"), joined);
}

// The advertisement record of a login reply: tool bar, pop-up, interval, at once.
void writeAdSeeds()
{
    // The layout is the one loginReply appends for accounts with advertisements: a byte, two
    // advertisements, the interval and a flag. A change to the record has to be made in both
    // places.
    for (const int kind : {AdKind::Html, AdKind::Flash}) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_5_0);
        out << qint8(0) << qint8(0) << QStringLiteral("<p><b>ad</b> <a href=\"x\">link</a></p>")
            << quint16(7) << qint16(468) << qint16(60) << qint8(kind);
        out << qint8(0) << QStringLiteral("<table><tr><td>pop</td></tr></table>") << quint16(8)
            << qint16(30209) << qint16(21504) << qint8(kind);
        out << qint32(15) << true;
        write("fuzz_adrecord", QStringLiteral("kind %1").arg(kind), bytes);
    }
}

// Pages as inline HTML: one as written, one naming files, and the shapes the bound weighs.
void writePageSeeds()
{
    // Cells, rows, list items and paragraphs are left open where HTML allows it, so elements have
    // to be closed by what follows them rather than by their own end tags.
    write("fuzz_adpage",
          QStringLiteral("page"),
          "<html><head><style>td.price { color: #c00 }</style></head><body><table><tr><td "
          "class=\"price\" colspan=\"2\">Premium<tr><td><a href=\"http://x/buy\">Buy</a><td>"
          "<ul><li>fast<li>roomy</ul></table><p>No ads<p><b>No waits</b><br></body></html>");
    // The files are named in several ways: a background attribute, a linked style sheet, a style
    // import and an image source. The last image carries its data in the page instead.
    write("fuzz_adpage",
          QStringLiteral("files"),
          "<body background=\"/etc/passwd\"><link rel=\"stylesheet\" type=\"text/css\" "
          "href=\"qrc:/Kavro/icon\"><style>@import url(file:///dev/zero);</style><img "
          "src=\"/dev/zero\"><img src=\"data:image/png;base64,iVBORw0KGgo=\">");
    // None of the forty is closed, so each lies inside the one before and the depth equals the
    // count.
    write("fuzz_adpage", QStringLiteral("open divs"), QByteArray("<div>").repeated(40));
    // Three tables are opened inside one another and only one is closed. The div in the comment
    // opens no element, so counting tags without regard to comments would give a wrong depth.
    write("fuzz_adpage",
          QStringLiteral("nested tables"),
          QByteArray("<table><tr><td>x").repeated(3) + "</table><!-- <div> --><dl><dt>a<dd>b");
}

QByteArray fileServerReply(char request, quint8 type, quint8 status)
{
    // The request byte stays outside the frame and picks what the reply answers; in the calls
    // below it is one less than the reply type. A bare reply is 3 bytes, or 7 with its length.
    // Only types 2 and 4 with status 1 carry more: 8 bytes and 24.
    QByteArray reply;
    QDataStream out(&reply, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_0);
    out << quint8(0) << type << status;
    if (type == 2 && status == 1)
        out << qint64(16384);
    if (type == 4 && status == 1)
        out << qint64(40000) << qint64(1700000000) << qint64(1600000000);
    return QByteArray(1, request) + streamFrame(reply);
}

// The fuzz target's key names 40000 bytes: two whole runs and a padded last one.
void writeProviderSeeds()
{
    // The two runs of 16384 and the 7232 bytes after them make the 40000 that the key names. The
    // other 32 come on top of the last run, so 40032 bytes follow the reply.
    write("fuzz_fileserverreply",
          QStringLiteral("download"),
          fileServerReply(0, 1, 1) + QByteArray(2 * 16384 + 7232 + 32, '\x5a'));
    write("fuzz_fileserverreply", QStringLiteral("download refused"), fileServerReply(0, 1, 3));
    write("fuzz_fileserverreply", QStringLiteral("upload resumed"), fileServerReply(1, 2, 1));
    write("fuzz_fileserverreply", QStringLiteral("delete not found"), fileServerReply(2, 3, 2));
    write("fuzz_fileserverreply", QStringLiteral("file information"), fileServerReply(3, 4, 1));
}

QByteArray bigEndian(qint64 value, int bytes)
{
    // Writes the lowest bytes of the value, highest first, and drops what does not fit: 30 in four
    // bytes is 00 00 00 1e. A negative value comes out in two's complement.
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out += char(quint64(value) >> (8 * i));
    return out;
}

// One operation of fuzz_hostclient: its byte, then the count and the bytes it takes.
QByteArray hostOp(quint8 op, const QByteArray &bytes = QByteArray())
{
    // The count is a single byte, so an operation takes at most 255 bytes; the longest one passed
    // below has nine.
    return QByteArray(1, char(op)) + char(bytes.size()) + bytes;
}

// The login host's stream after the login, in the operations that fuzz_hostclient reads.
void writeHostStreamSeeds()
{
    const QByteArray keepAlive(1, '\0');
    // The explicit length is needed because the text begins with a zero byte, which would
    // otherwise end it. Two bytes and a four-byte number make six, so the whole operation is 02 06
    // and those six.
    const QByteArray slotReply = hostOp(2, QByteArray("\0\1", 2) + bigEndian(30, 4));
    // The operation sits in the low three bits and a variant above them: 2 with variant 1 is the
    // byte 10. The shift binds tighter than the bitwise or, so no brackets are needed.
    const QByteArray waitReply = hostOp(2 | 1 << 3, QByteArray(2, '\0') + bigEndian(5, 4));
    // The widening comes before the shift because 5 GiB does not fit into 32 bits.
    const QByteArray left = hostOp(1 | 1 << 3, bigEndian(qint64(5) << 30, 8));
    const QByteArray points = hostOp(1 | 2 << 3, bigEndian(1234, 4));
    const QByteArray logout = hostOp(1);
    write("fuzz_hostclient", QStringLiteral("keep-alive"), keepAlive);
    write("fuzz_hostclient", QStringLiteral("keep-alive and a reply"), keepAlive + slotReply);
    write("fuzz_hostclient",
          QStringLiteral("system messages"),
          left + points + slotReply + logout + waitReply);
    // Boundaries inside the reply's length and inside its payload.
    write("fuzz_hostclient",
          QStringLiteral("split frames"),
          keepAlive + slotReply + "\x05\x32" + "\x05\x02" + waitReply + "\x05\x07" + keepAlive);
    write("fuzz_hostclient",
          QStringLiteral("unknown and removed"),
          hostOp(2 | 2 << 3, QByteArray(6, '\0')) + "\x07" + slotReply + "\x06" + slotReply);
    // 0xffffffff is the length a data stream writes for a null byte array, and minus one when read
    // as signed. The last operation announces 5 MiB that never follow.
    write("fuzz_hostclient",
          QStringLiteral("frame lengths"),
          hostOp(3, bigEndian(0xffffffffLL, 4)) + hostOp(4, "KeepAlive") + slotReply
                  + hostOp(3, bigEndian(5 << 20, 4)));
}

// The first byte picks a still (0) or an animated (1) advertisement.
// Pictures that ask for more work than their pixels need, and those as encoders write them.
void writeWorkSeeds()
{
    using namespace PictureFixtures;
    // At 16 × 16 a picture has 256 pixels, so the megabyte asked of the first PNG is far beyond
    // its rows. The GIF with the stray frame places it at 2000 on a screen 468 wide, and the icon
    // hides an entry of 20000 × 20000 behind a small one.
    const QSize small(16, 16);
    const QList<QPair<QString, QByteArray>> seeds{
            {"encoded gif", '\1' + gifEncoded(stripes(QSize(37, 11)))},
            {"gif of growing strings", '\1' + gifGrowingStrings(1)},
            {"gif frame beyond its screen",
             '\1' + gif(QSize(468, 60), QSize(10, 10), qRgb(200, 0, 0), QPoint(2000, 0))},
            {"png inflating beyond its rows", '\0' + pngInflatingTo(small, 1 << 20)},
            {"interlaced png", '\0' + pngInflatingTo(QSize(13, 7), 105, true)},
            {"png with a large ztxt", '\0' + pngWithCompressedChunk("zTXt", 2 << 20)},
            {"png with a short itxt", '\0' + pngWithCompressedChunk("iTXt", 100)},
            {"progressive jpeg", '\0' + saved(stripes(QSize(37, 11)), "JPEG", true)},
            {"jpeg with empty scans", '\0' + jpegWithEmptyScans(QSize(64, 32), 400)},
            {"top-down bmp", '\0' + bitmapTopDown(QSize(16, 11))},
            {"icon whose second entry is huge",
             '\1' + icon(small, QByteArrayList{png(small, true), png(QSize(20000, 20000), false)})},
    };
    for (const auto &seed : seeds)
        write("fuzz_adpicture", seed.first, seed.second);
}

void writePictureSeeds()
{
    // The GIF seeds set the screen size apart from the frame size. The huge screen has 256 million
    // pixels around a frame of one, and the empty screen holds a frame of 100 × 50, so neither
    // size can stand in for the other.
    const QRgb red = qRgb(200, 0, 0);
    write("fuzz_adpicture",
          QStringLiteral("png"),
          '\0' + PictureFixtures::saved(QSize(100, 50), "PNG"));
    write("fuzz_adpicture",
          QStringLiteral("jpeg"),
          '\0' + PictureFixtures::saved(QSize(64, 32), "JPG"));
    write("fuzz_adpicture",
          QStringLiteral("bmp"),
          '\0' + PictureFixtures::saved(QSize(16, 11), "BMP"));
    write("fuzz_adpicture",
          QStringLiteral("banner gif"),
          '\1' + PictureFixtures::gif(QSize(468, 60), QSize(1, 1), red));
    write("fuzz_adpicture",
          QStringLiteral("huge screen"),
          '\1' + PictureFixtures::gif(QSize(16000, 16000), QSize(1, 1), red));
    write("fuzz_adpicture",
          QStringLiteral("zero screen"),
          '\0' + PictureFixtures::gif(QSize(0, 0), QSize(100, 50), red));
    write("fuzz_adpicture",
          QStringLiteral("icon"),
          '\0' + PictureFixtures::saved(QSize(16, 16), "ICO"));
    // Icons whose directory lists 16 × 16 around PNGs that decode beyond the screen.
    write("fuzz_adpicture",
          QStringLiteral("icon around a wide png"),
          '\0' + PictureFixtures::icon(QSize(16, 16), PictureFixtures::png(QSize(16000, 2), true)));
    // Four million pixels lie behind a directory entry that announces 256.
    write("fuzz_adpicture",
          QStringLiteral("icon around a large png"),
          '\1'
                  + PictureFixtures::icon(QSize(16, 16),
                                          PictureFixtures::png(QSize(2000, 2000), true)));
    // These seeds go to the same target, so their names must differ from those above or they would
    // replace them.
    writeWorkSeeds();
}

// A still request and a two-frame answer, each behind its first byte (bit 0 the answer, the
// rest one less than the frames asked for).
void writeFrameSeeds()
{
    const QByteArray gif = PictureFixtures::gif(QSize(16, 11), QSize(16, 11), qRgb(200, 0, 0));
    // A first byte of 0 is a request for one frame, which agrees with the 1 that ends the request.
    write("fuzz_pictureframes",
          QStringLiteral("request"),
          '\0' + PictureFraming::writeRequest({gif, QSize(1024, 768), 1}));
    QImage frame(3, 2, QImage::Format_ARGB32);
    frame.fill(qRgb(0, 0, 200));
    PictureFraming::Picture picture;
    // The frames have different delays, so an answer that mixed them up would not read back the
    // same.
    picture.frames = {{frame, 70}, {frame, 130}};
    picture.loopCount = -1;
    // 3 is binary 11: bit 0 marks an answer, and the remaining 1 stands for two frames, as many as
    // the picture has.
    write("fuzz_pictureframes",
          QStringLiteral("answer"),
          '\3' + PictureFraming::writePicture(picture));
}

// The first byte: bit 0 the automatic download, bits 1 and 2 the road (0 a framed message, 1
// raw socket bytes, 2 the command line handed on directly).
void writeIntakeSeeds()
{
    // No password, unwrapped, server 7: the same fields as the first key of the text seeds.
    const QByteArray key = keyFields(734003200, 0, "movie.avi");
    write("fuzz_intake", QStringLiteral("download link"), "\x01kavro://download?hashcode=" + key);
    // The length is given because the zero in front would end the literal at once. The encoded
    // line break separates two copies of one key.
    write("fuzz_intake",
          QStringLiteral("download link, dialog"),
          QByteArray("\x00kavro://Download?hashcode=", 27) + key + "%0D%0A" + key);
    // The password is encoded twice: decoding once gives p%41ss, and a second decoding would
    // wrongly turn that into pAss.
    write("fuzz_intake",
          QStringLiteral("upload link"),
          QByteArray("\x00kavro://upload?password=p%2541ss", 33));
    write("fuzz_intake", QStringLiteral("edit link"), "\x04kavro://edit?hashcode=" + key);
    write("fuzz_intake", QStringLiteral("feed check"), QByteArray("\x00check-feed", 11));
    // Zero bytes separate the three arguments, so the length of 21 has to be counted by hand: the
    // first byte, 6, 8 and 4 characters and two separators. The 4 in front has bit 0 clear and 2
    // in the bits above it.
    write("fuzz_intake",
          QStringLiteral("update arguments"),
          QByteArray("\x04update\0/tmp/old\0more", 21));
    // The text is exactly 31 bytes long, so the frame is complete; the seed after it announces 2
    // MiB and brings one byte.
    write("fuzz_intake",
          QStringLiteral("raw frame"),
          "\x02" + bigEndian(31, 4) + "kavro://upload?password=secret1");
    write("fuzz_intake", QStringLiteral("raw oversized"), "\x02" + bigEndian(2 << 20, 4) + "x");
}

QByteArray fileBytes(const char *path)
{
    // A file that cannot be read gives an empty array, and its seed is then written empty. The
    // paths of the catalogues are macros that the build has to define.
    QFile file(QString::fromLocal8Bit(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeCatalogueSeeds()
{
    write("fuzz_catalogue", QStringLiteral("plural forms"), fileBytes(KAVRO_FUZZ_CATALOGUE_QM));
    write("fuzz_catalogue", QStringLiteral("one text"), fileBytes(KAVRO_GERMAN_QM));
    write("fuzz_catalogue", QStringLiteral("qt language"), fileBytes(KAVRO_QT_LANGUAGE_QM));
}

} // namespace

int main(int argc, char **argv)
{
    // Anything but one argument ends the program with code 2 before a file is written.
    if (argc != 2) {
        qWarning("usage: %s <folder>", argv[0]);
        return 2;
    }
    g_root = QDir(QString::fromLocal8Bit(argv[1]));
    // Comes before the writers because the settings seeds create widgets and the application has
    // to exist for them.
    FuzzApp::start();
    writeWireSeeds();
    writeLoginSeeds();
    writeTaskSeeds();
    writeTaskPartsSeeds();
    writeStyleSeeds();
    writeCrashSeeds();
    writeTextSeeds();
    writeSettingsSeeds();
    writeAdSeeds();
    writePageSeeds();
    writeProviderSeeds();
    writeHostStreamSeeds();
    writePictureSeeds();
    writeFrameSeeds();
    writeIntakeSeeds();
    writeCatalogueSeeds();
    return 0;
}
