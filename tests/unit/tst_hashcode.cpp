/*
 * Tests Hashcode, which packs a file's name, size, path, server and password digest into an
 * encrypted key text and reads it back. newRecord() and oldRecord() build plain records in two
 * layouts, and buildKeyText() wraps them into texts for the parse tests. In the other direction,
 * decodeKeyText() unpacks generated texts without using Hashcode. Parsing needs the shared server
 * list and generating the shared login; init() sets both before each test row. Further tests cover
 * finding keys in pasted text, line wrapping and Base64 decoding.
 */
#include <limits>

#include <QCryptographicHash>
#include <QDataStream>
#include <QRegularExpression>
#include <QtTest>

#include "core/constants.h"
#include "core/fileserverlist.h"
#include "core/hashcode.h"
#include "core/messagewrapping.h"
#include "aesreference.h"
#include "core/sessioninfo.h"
#include "keytextfixtures.h"
#include "sharedstate.h"

using namespace KeyTextFixtures;

namespace {

// The defaults parse, so a test changes just the field it is about. The nine digits in the path's
// file name complete the 23 bytes of keyHead to a 32-byte key, and the modifier's four bytes go
// before the 12 of ivTail in the 16-byte IV.
struct Record
{
    QString fileName = QStringLiteral("report.pdf");
    qint64 size = 123456;
    QString path = QStringLiteral("up/2024/000123456.bin");
    QString uploader = QStringLiteral("alice");
    // Four different bytes, so a wrong byte order shows up in the IV.
    qint32 modifier = 0x01020304;
    // Wide enough for a crafted server number at either end of qint32.
    qint64 serverId = 7;
    QByteArray digest;
    QByteArray keyHead = QByteArray(23, 'K');
    QByteArray ivTail = QByteArray(12, 'V');
};

// rawCut > 0 cuts that many bytes and more, down to whole blocks, for an unpadded key text.
QByteArray newRecord(const Record &r, int rawCut = 0)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_0);
    out << r.fileName << r.size << r.path << r.uploader << r.modifier
        << qint32(r.serverId + Session::HashcodeServerOffset) << r.digest;
    // These bytes follow the streamed fields with no length in front, so a reader has to know the
    // sizes 23 and 12.
    data += r.keyHead + r.ivTail;
    // The default record has 139 bytes. A cut of 4 gives 135, rounded down to 128, which leaves 24
    // of the 35 raw bytes. A cut of 35 gives 104, rounded down to 96, which ends right after the
    // modifier.
    if (rawCut > 0)
        data.truncate((data.size() - rawCut) / 16 * 16);
    return data;
}

QByteArray oldRecord(const Record &r, int fields = 7)
{
    // The older layout is text, with NUL bytes between the fields and the digest in hex. The
    // modifier is widened to 64 bits before it is multiplied, so the product doesn't wrap at 32.
    QList<QByteArray> parts{r.fileName.toLocal8Bit(),
                            QByteArray::number(r.size),
                            r.path.toUtf8(),
                            r.uploader.toUtf8(),
                            QByteArray::number(qint64(r.modifier) * Session::OldModifierFactor),
                            "srv" + QByteArray::number(r.serverId + Session::HashcodeServerOffset),
                            r.digest.toHex()};
    // Five fields, for instance, end with the modifier and leave out the server and the digest.
    return parts.mid(0, fields).join('\0');
}

// Reads a key text back by the format's rules, independently of Hashcode.
struct Decoded
{
    // Stays false, with plain empty, when the frame or the parameter section is missing. Otherwise
    // it tells whether the selector, both numbers and the block length are in range.
    bool ok = false;
    char selector = 0;
    QByteArray plain;
};

Decoded decodeKeyText(const QString &text)
{
    Decoded d;
    const int n = text.size();
    if (!text.startsWith(QLatin1String("<-h")) || !text.endsWith(QLatin1String("d->")))
        return d;
    // Counted from the end, "d->" takes three characters, with the exponent before it and the
    // selector before that. Together with the three of "<-h", eight characters are not body, hence
    // n - 8 below.
    d.selector = text.at(n - 5).toLatin1();
    const int exponent = text.at(n - 4).digitValue();
    // Restores '+', then the order, then the letters. This has to come before the search, because
    // in the reversed text the comma stands ahead of the dot.
    QString body = rot13(reversed(text.mid(3, n - 8).replace(QLatin1Char('-'), QLatin1Char('+'))));
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\.([^,]*),")).match(body);
    if (!m.hasMatch())
        return d;
    // The exponent is the number of '=' signs left off the parameter text; they are put back
    // before decoding.
    const QStringList numbers
            = QString::fromLatin1(
                      QByteArray::fromBase64((m.captured(1) + QString(exponent, '=')).toLatin1()))
                      .split(QLatin1Char('.'));
    // The section is cut out before the body is decoded, since its letters are Base64 too and
    // would mix with the record's data.
    body.remove(m.capturedStart(), m.capturedLength());
    // b comes first in the text and a second. A missing number reads as 0 through value() and
    // toInt().
    const int b = numbers.value(0).toInt() - Session::HashcodeOffsetB;
    const int a = numbers.value(1).toInt() - Session::HashcodeOffsetA;
    d.ok = a >= 1 && a <= 249 && b >= 1 && b <= 249 && d.selector >= 'a' && d.selector <= 'c';
    const QByteArray data = QByteArray::fromBase64(body.toLatin1());
    d.ok = d.ok && data.size() % 32 == 0;
    d.plain = aesReference(data, fileKey(d.selector, a, b), false);
    return d;
}

QByteArray serverBlob()
{
    QByteArray blob;
    QDataStream out(&blob, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_0);
    // Server 7 comes first and so is the fallback for unknown ids. Its base directory ends in a
    // slash and that of server 9 doesn't, which shows that paths are appended as they are:
    // "b/222222222" becomes "/data/nineb/222222222".
    out << qint8(1);
    out << qint32(7) << wrapMessage("127.254.0.1:47624") << wrapMessage("/srv/seven/") << true
        << true << qint32(0) << qint32(0) << qint64(1) << qint32(9)
        << wrapMessage("127.254.0.2:47624") << wrapMessage("/data/nine") << true << true
        << qint32(0) << qint32(0) << qint64(1);
    return blob;
}

QByteArray digestOf(const QString &password)
{
    // Works the digest out independently of Hashcode. The bytes depend on the local encoding, but
    // the callers pass ASCII passwords, so the locale doesn't matter to them.
    return QCryptographicHash::hash(reversed(rot13(password)).toLocal8Bit(),
                                    QCryptographicHash::Md5);
}

} // namespace

class TestHashcode : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void generateAndParse_data();
    void generateAndParse();
    void generatedTextFollowsTheFormat();
    void generateNeedsNineDigits_data();
    void generateNeedsNineDigits();
    void serverIdsThatFit_data();
    void serverIdsThatFit();
    void serverNumbersThatFit_data();
    void serverNumbersThatFit();
    void parseHandBuilt_data();
    void parseHandBuilt();
    void oldVersions_data();
    void oldVersions();
    void malformedRejected_data();
    void malformedRejected();
    void parameterNumbers_data();
    void parameterNumbers();
    void noiseInTheBodySkipped_data();
    void noiseInTheBodySkipped();
    void noServerList();
    void passwords();
    void copyParsesAgain();
    void extract_data();
    void extract();
    void wrap_data();
    void wrap();
    void base64AsQtReadsIt_data();
    void base64AsQtReadsIt();
};

void TestHashcode::init()
{
    // QtTest calls this before each row, so a test that empties the server list doesn't affect the
    // next one.
    resetSharedState(serverBlob());
    // The non-ASCII letter shows whether the uploader's name survives the round trip.
    sessionRecord.login = QStringLiteral("uploader-Łukasz");
}

void TestHashcode::generateAndParse_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint32>("serverId");
    QTest::addColumn<qint32>("modifier");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("hasPassword");
    QTest::addColumn<QString>("expectedPath");

    QTest::newRow("plain") << "a.txt" << qint64(1) << "up/123456789" << 7 << 1 << "" << false
                           << "/srv/seven/up/123456789";
    QTest::newRow("unicode names")
            << QStringLiteral("zażółć gęślą 日本.txt") << qint64(4096)
            << QStringLiteral("/x/ścieżka/f987654321.dat") << 9 << -77 << QStringLiteral("hasło")
            << true << QStringLiteral("/data/nine/x/ścieżka/f987654321.dat");
    // The size needs more than 32 bits. Setting an empty password is not the same as setting none,
    // which hasPassword keeps apart.
    QTest::newRow("large size, empty password")
            << "big.iso" << Q_INT64_C(0x7fffffffffff) << "d12/000000001" << 7 << 0x7fffffff << ""
            << true << "/srv/seven/d12/000000001";
    // The id 55 comes back as written, though the path gets the first server's base.
    QTest::newRow("unknown server takes first base")
            << "f" << qint64(10) << "p/111111111" << 55 << 5 << "pw" << true
            << "/srv/seven/p/111111111";
    // Everything up to and including the last KavroUploads/ goes, not just the first one.
    QTest::newRow("uploads prefix removed")
            << "f" << qint64(10) << "/home/KavroUploads/a/KavroUploads/b/222222222" << 9 << 3 << ""
            << false << "/data/nineb/222222222";
}

void TestHashcode::generateAndParse()
{
    QFETCH(QString, fileName);
    QFETCH(qint64, size);
    QFETCH(QString, path);
    QFETCH(qint32, serverId);
    QFETCH(qint32, modifier);
    QFETCH(QString, password);
    QFETCH(bool, hasPassword);
    QFETCH(QString, expectedPath);

    Hashcode out;
    out.setServerId(serverId);
    out.setFileName(fileName);
    out.setPath(path);
    out.setSize(size);
    out.setHashModifier(modifier);
    if (hasPassword)
        out.setPassword(password);
    const QString text = out.generate();
    QVERIFY(!text.isEmpty());
    QCOMPARE(out.toString(), text);
    QCOMPARE(out.version(), 'd');

    // The key as generated, wrapped into lines, and with blanks pushed in at position 9. All three
    // must parse alike, and toString() must give the text without the added blanks.
    for (const QString &form : {text, wrapHashcodeText(text), QString(text).insert(9, " \t ")}) {
        Hashcode in;
        QVERIFY2(in.parse(form), qPrintable(form));
        QCOMPARE(in.fileName(), fileName);
        QCOMPARE(in.size(), size);
        QCOMPARE(in.path(), expectedPath);
        QCOMPARE(in.serverId(), serverId);
        QCOMPARE(in.hashModifier(), modifier);
        QCOMPARE(in.uploader(), sessionRecord.login);
        QCOMPARE(in.version(), 'd');
        QCOMPARE(in.toString(), text);
        // The record carries just 23 key bytes and 12 IV bytes; parse() has to supply the rest
        // from the path digits and the modifier.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(in.key()), 32),
                 QByteArray(reinterpret_cast<const char *>(out.key()), 32));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(in.iv()), 16),
                 QByteArray(reinterpret_cast<const char *>(out.iv()), 16));
        QVERIFY(in.checkPassword(password));
        // Without a stored digest even the altered password passes.
        QCOMPARE(in.checkPassword(password + "x"), !hasPassword);
    }
}

void TestHashcode::generatedTextFollowsTheFormat()
{
    Hashcode out;
    out.setServerId(9);
    out.setFileName(QStringLiteral("ä.bin"));
    // The 12 in the folder must not count; the key takes the nine digits of the file name.
    out.setPath(QStringLiteral("dir/12/f-135792468.part"));
    out.setSize(99);
    out.setHashModifier(0x0a0b0c0d);
    out.setPassword(QStringLiteral("secret"));
    QSet<char> selectors;
    // The rounds are there for the selector, which varies between calls. If the draw is even, the
    // chance of missing one of the three is about 3 * (2/3)^30, or 0.000016.
    for (int round = 0; round < 30; ++round) {
        const Decoded d = decodeKeyText(out.generate());
        QVERIFY(d.ok);
        selectors.insert(d.selector);
        QDataStream in(d.plain);
        in.setVersion(QDataStream::Qt_5_0);
        QString name, path, uploader;
        qint64 size;
        qint32 modifier, server;
        QByteArray digest;
        in >> name >> size >> path >> uploader >> modifier >> server >> digest;
        QByteArray keyHead(23, '\0'), ivTail(12, '\0');
        // The raw fields have no length prefix, so they are read with fixed sizes and only after
        // the streamed ones.
        QCOMPARE(in.readRawData(keyHead.data(), 23), 23);
        QCOMPARE(in.readRawData(ivTail.data(), 12), 12);
        QCOMPARE(in.status(), QDataStream::Ok);
        QCOMPARE(name, QStringLiteral("ä.bin"));
        QCOMPARE(size, qint64(99));
        // The record holds the path without a base directory; that is added on parsing.
        QCOMPARE(path, QStringLiteral("dir/12/f-135792468.part"));
        QCOMPARE(uploader, sessionRecord.login);
        QCOMPARE(modifier, 0x0a0b0c0d);
        QCOMPARE(server, 9 + Session::HashcodeServerOffset);
        QCOMPARE(digest, digestOf(QStringLiteral("secret")));
        QCOMPARE(keyHead, QByteArray(reinterpret_cast<const char *>(out.key()), 23));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(out.key()) + 23, 9),
                 QByteArray("135792468"));
        // The modifier in big-endian order. None of its bytes is zero, which would end the string
        // literal early.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(out.iv()), 4),
                 QByteArray("\x0a\x0b\x0c\x0d"));
        QCOMPARE(ivTail, QByteArray(reinterpret_cast<const char *>(out.iv()) + 4, 12));
        // The padding holds no digit, so a digit scan of the record finds only real fields.
        const QByteArray padding = d.plain.mid(int(in.device()->pos()));
        QVERIFY(padding.size() >= 1 && padding.size() <= 32);
        for (char c : padding)
            QVERIFY(quint8(c) >= 1 && quint8(c) <= 254 && !(c >= '0' && c <= '9'));
    }
    QCOMPARE(selectors.size(), 3);
}

void TestHashcode::generateNeedsNineDigits_data()
{
    QTest::addColumn<QString>("path");
    // The part after the last slash must hold exactly nine digits. The first two rows break the
    // count, the last two the place.
    QTest::newRow("eight digits") << "a/12345678";
    QTest::newRow("eleven digits") << "a/12345678901";
    QTest::newRow("digits only in the folder") << "123456789/name";
    QTest::newRow("no file name") << "a/123456789/";
}

void TestHashcode::generateNeedsNineDigits()
{
    QFETCH(QString, path);
    Hashcode out;
    out.setFileName(QStringLiteral("f"));
    out.setSize(1);
    out.setHashModifier(1);
    out.setPath(path);
    QCOMPARE(out.generate(), QString());
    QCOMPARE(out.toString(), QString());
}

void TestHashcode::serverIdsThatFit_data()
{
    QTest::addColumn<qint32>("serverId");
    QTest::addColumn<bool>("written");
    constexpr qint32 Largest = std::numeric_limits<qint32>::max();
    // generate() adds the offset to the id, and the sum must stay within qint32. This id gives
    // exactly the maximum, and one more would overflow.
    QTest::newRow("largest that fits") << Largest - Session::HashcodeServerOffset << true;
    QTest::newRow("one beyond") << Largest - Session::HashcodeServerOffset + 1 << false;
    QTest::newRow("largest") << Largest << false;
    QTest::newRow("negative") << -1 << true;
}

// A server id from the login host that the record cannot carry makes no key.
void TestHashcode::serverIdsThatFit()
{
    QFETCH(qint32, serverId);
    QFETCH(bool, written);
    Hashcode out;
    out.setServerId(serverId);
    out.setFileName(QStringLiteral("f"));
    out.setSize(1);
    out.setHashModifier(1);
    // This and the other fields are valid, so the id alone decides.
    out.setPath(QStringLiteral("a/123456789"));
    const QString text = out.generate();
    QCOMPARE(!text.isEmpty(), written);
    if (written)
        QCOMPARE(Hashcode(text).serverId(), serverId);
}

void TestHashcode::serverNumbersThatFit_data()
{
    QTest::addColumn<qint64>("serverNumber");
    QTest::addColumn<bool>("valid");
    constexpr qint64 Smallest = std::numeric_limits<qint32>::min();
    QTest::newRow("smallest") << Smallest << false;
    // Taking off the offset would give one less than the smallest qint32.
    QTest::newRow("last that would wrap") << Smallest + Session::HashcodeServerOffset - 1 << false;
    QTest::newRow("smallest that fits") << Smallest + Session::HashcodeServerOffset << true;
    QTest::newRow("largest") << qint64(std::numeric_limits<qint32>::max()) << true;
}

// A crafted key's server number that would wrap when the offset is taken off is refused.
void TestHashcode::serverNumbersThatFit()
{
    QFETCH(qint64, serverNumber);
    QFETCH(bool, valid);
    Record r;
    // newRecord() adds the offset again, so the record holds exactly serverNumber. The difference
    // can lie below the range of qint32, so it is kept in 64 bits.
    r.serverId = serverNumber - Session::HashcodeServerOffset;
    Hashcode h;
    QCOMPARE(h.parse(buildKeyText(newRecord(r), KeyText())), valid);
    if (valid)
        QCOMPARE(qint64(h.serverId()), r.serverId);
}

void TestHashcode::parseHandBuilt_data()
{
    QTest::addColumn<char>("selector");
    QTest::addColumn<char>("version");
    QTest::addColumn<int>("insertAt");
    QTest::newRow("a d at start") << 'a' << 'd' << 0;
    QTest::newRow("b d in the middle") << 'b' << 'd' << 40;
    // 10000 lies beyond the body's end, which puts the parameter section before its last
    // character. Version letters after d are read like d.
    QTest::newRow("c e near the end") << 'c' << 'e' << 10000;
    QTest::newRow("later letter z") << 'a' << 'z' << 3;
}

void TestHashcode::parseHandBuilt()
{
    QFETCH(char, selector);
    QFETCH(char, version);
    QFETCH(int, insertAt);
    Record r;
    r.digest = digestOf(QStringLiteral("pw"));
    KeyText k;
    k.selector = selector;
    k.version = version;
    k.insertAt = insertAt;
    Hashcode h;
    QVERIFY(h.parse(buildKeyText(newRecord(r), k)));
    QCOMPARE(h.version(), version);
    QCOMPARE(h.fileName(), r.fileName);
    QCOMPARE(h.size(), r.size);
    QCOMPARE(h.path(), QStringLiteral("/srv/seven/up/2024/000123456.bin"));
    QCOMPARE(h.uploader(), r.uploader);
    QCOMPARE(h.serverId(), 7);
    QCOMPARE(h.hashModifier(), r.modifier);
    // The digits enter the key as text, so the leading zeros stay: "000123456" and not 123456.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(h.key()), 32),
             r.keyHead + QByteArray("000123456"));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(h.iv()), 16),
             QByteArray("\x01\x02\x03\x04") + r.ivTail);
    QVERIFY(h.checkPassword(QStringLiteral("pw")));
    QVERIFY(!h.checkPassword(QStringLiteral("wp")));
}

void TestHashcode::oldVersions_data()
{
    QTest::addColumn<char>("version");
    QTest::addColumn<int>("serverId");
    QTest::addColumn<bool>("digestRead");
    // Version a ignores the digest in the record. Version b gives the stored server plus one, so 7
    // turns into 8.
    QTest::newRow("a") << 'a' << 7 << false;
    QTest::newRow("b adds one to the server") << 'b' << 8 << true;
    QTest::newRow("c") << 'c' << 7 << true;
}

void TestHashcode::oldVersions()
{
    QFETCH(char, version);
    QFETCH(int, serverId);
    QFETCH(bool, digestRead);
    Record r;
    // The file name has just two digits: the rule of nine doesn't hold for these versions.
    r.path = QStringLiteral("2/3/45.x");
    r.digest = digestOf(QStringLiteral("pw"));
    KeyText k;
    k.version = version;
    Hashcode h;
    QVERIFY(h.parse(buildKeyText(oldRecord(r), k, '\0')));
    QCOMPARE(h.fileName(), r.fileName);
    QCOMPARE(h.size(), r.size);
    // Server 7 has this base, and the unlisted 8 of version b would fall back to it as well.
    QCOMPARE(h.path(), QStringLiteral("/srv/seven/2/3/45.x"));
    QCOMPARE(h.uploader(), r.uploader);
    QCOMPARE(h.hashModifier(), r.modifier);
    QCOMPARE(h.serverId(), serverId);
    QCOMPARE(h.version(), version);
    // When no digest was read, a wrong password is accepted too.
    QCOMPARE(h.checkPassword(QStringLiteral("other")), !digestRead);
    QVERIFY(h.checkPassword(QStringLiteral("pw")));
}

void TestHashcode::malformedRejected_data()
{
    QTest::addColumn<QString>("text");
    Record r;
    const KeyText k;
    const QString good = buildKeyText(newRecord(r), k);
    // Changes one field of a valid record, so a rejection comes down to that field. The lambdas
    // passed in capture nothing, which lets them convert to a function pointer.
    auto withRecord = [&](void (*change)(Record &)) {
        Record copy;
        change(copy);
        return buildKeyText(newRecord(copy), k);
    };
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks only") << " \r\n\t ";
    QTest::newRow("four characters") << "a1d>";
    // One character short of the eight that prefix and tail take; the next row has all eight but
    // nothing between them.
    QTest::newRow("seven characters") << "<-ha1d-";
    QTest::newRow("no body") << "<-ha1d->";
    // The section's letters stay in the body, and only the marks around them are gone.
    QTest::newRow("no parameter section") << QString(good).remove(QRegularExpression("[.,]"));
    KeyText bad = k;
    bad.selector = 'd';
    QTest::newRow("selector d") << buildKeyText(newRecord(r), bad);
    QTest::newRow("parameters without dot") << QStringLiteral("<-h")
                    + reversed(rot13(QStringLiteral("QUJD.") + QString::fromLatin1("MTIz")
                                     + QStringLiteral(",QUJDREVG")))
                    + QStringLiteral("a0d->");
    // Both cuts end on whole blocks, so the rejection is due to the missing fields and not to the
    // block size.
    QTest::newRow("raw fields cut short") << buildKeyText(newRecord(r, 4), k, 'x', false);
    QTest::newRow("record without raw fields") << buildKeyText(newRecord(r, 35), k, 'x', false);
    QTest::newRow("eight path digits") << withRecord([](Record &c) { c.path = "a/12345678"; });
    QTest::newRow("ten path digits") << withRecord([](Record &c) { c.path = "a/1234567890"; });
    // Nine digits, but a value of zero is refused, while 000000001 is accepted elsewhere.
    QTest::newRow("path number zero") << withRecord([](Record &c) { c.path = "a/000000000"; });
    QTest::newRow("size zero") << withRecord([](Record &c) { c.size = 0; });
    QTest::newRow("modifier zero") << withRecord([](Record &c) { c.modifier = 0; });
    QTest::newRow("empty name") << withRecord([](Record &c) { c.fileName.clear(); });
    KeyText old = k;
    old.version = 'c';
    QTest::newRow("old record of five fields") << buildKeyText(oldRecord(r, 5), old);
    QByteArray huge;
    QDataStream out(&huge, QIODevice::WriteOnly);
    // The first string claims 0x7ffffff0 bytes and 40 follow, so parsing must give up rather than
    // rely on the length.
    out << quint32(0x7ffffff0);
    huge += QByteArray(40, 'z');
    QTest::newRow("string longer than the record") << buildKeyText(huge, k);
    QTest::newRow("garbage body") << "<-h@@@@.!!!!,####a1d->";
    // The frame is complete again, but half of the content is gone.
    QTest::newRow("truncated text") << good.left(good.size() / 2) + "a0d->";
}

void TestHashcode::malformedRejected()
{
    QFETCH(QString, text);
    Hashcode h;
    QVERIFY(!h.parse(text));
}

// The parameter text's numbers read as decimal text does, however a writer spelt them; the
// file key follows from the numbers read.
void TestHashcode::parameterNumbers_data()
{
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("a");
    // 203 and 17 lie within the 1 to 249 that decodeKeyText() accepts; the text carries them with
    // the offsets added.
    const int b = 203 + Session::HashcodeOffsetB;
    const int a = 17 + Session::HashcodeOffsetA;
    const auto text = [](const char *pattern, int first, int second) {
        return QString::fromLatin1(pattern).arg(first).arg(second);
    };
    QTest::newRow("plain") << text("%1.%2", b, a) << b << a;
    QTest::newRow("leading zeros") << text("0000%1.00000%2", b, a) << b << a;
    // The minus counts: the second number reads as -a, and the key must still parse.
    QTest::newRow("signs") << text("+%1.-%2", b, a) << b << -a;
    QTest::newRow("blanks") << text(" %1.\t%2 ", b, a) << b << a;
    // fromLatin1() turns the byte 0xa0 into U+00A0, the no-break space.
    QTest::newRow("no-break space") << QString::fromLatin1("\xa0%1.%2").arg(b).arg(a) << b << a;
    QTest::newRow("third part") << text("%1.%2.99", b, a) << b << a;
    QTest::newRow("ten digits") << text("%1.0000000%2", b, a) << b << a;
    // A number too large for int reads as 0, as does one with a letter in it, and parsing goes on
    // with that 0.
    QTest::newRow("beyond int") << QStringLiteral("99999999999.%1").arg(a) << 0 << a;
    QTest::newRow("not a number") << text("x%1.%2", b, a) << 0 << a;
    QTest::newRow("empty numbers") << QStringLiteral(".") << 0 << 0;
}

void TestHashcode::parameterNumbers()
{
    QFETCH(QString, parameters);
    QFETCH(int, b);
    QFETCH(int, a);
    KeyText k;
    k.parameters = parameters;
    // The offsets come off again here, so a number read as 0 becomes minus its offset.
    k.a = a - Session::HashcodeOffsetA;
    k.b = b - Session::HashcodeOffsetB;
    Hashcode h;
    QVERIFY(h.parse(buildKeyText(newRecord(Record()), k)));
    QCOMPARE(h.fileName(), Record().fileName);
    QCOMPARE(h.size(), Record().size);
}

// Characters outside the Base64 alphabet are skipped wherever they stand, also those whose
// low byte is one of the alphabet or a separator, and the '=' count changes nothing.
void TestHashcode::noiseInTheBodySkipped_data()
{
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("noise");
    QTest::addColumn<QChar>("exponent");
    // The low bytes of these five are 'A', '+', ',', '.' and '0'. Code that narrows a character to
    // one byte would take them for data or separators.
    const QString wide = QString::fromUtf8("\u0141\u012b\u012c\u012e\u0130");
    QTest::newRow("plain") << 0 << QString() << QChar('0');
    QTest::newRow("wide in the parameters") << 6 << wide << QChar('0');
    QTest::newRow("wide after the parameters") << 3 << wide << QChar('0');
    // Counted from the end, this is the selector's place, so the noise lands right before it.
    QTest::newRow("wide near the tail") << -5 << wide << QChar('0');
    QTest::newRow("latin-1 and padding") << 20 << QString::fromUtf8("\u00e9==*") << QChar('2');
    QTest::newRow("exponent a letter") << 0 << QString() << QChar('q');
}

void TestHashcode::noiseInTheBodySkipped()
{
    QFETCH(int, at);
    QFETCH(QString, noise);
    QFETCH(QChar, exponent);
    // The parameter section goes before the body's last character, so the key text, reversed,
    // has it from its fifth character on.
    KeyText k;
    k.insertAt = 10000;
    QString text = buildKeyText(newRecord(Record()), k);
    // The exponent is the fourth character from the end.
    text[text.size() - 4] = exponent;
    text.insert(at < 0 ? text.size() + at : at, noise);
    Hashcode h;
    QVERIFY(h.parse(text));
    QCOMPARE(h.fileName(), Record().fileName);
    QCOMPARE(h.hashModifier(), Record().modifier);
}

void TestHashcode::noServerList()
{
    const QString text = buildKeyText(newRecord(Record()), KeyText());
    QVERIFY(Hashcode().parse(text));
    // The same text has just been parsed, so what makes it fail now is the empty list, which
    // offers no base directory for the path.
    FileServerList::instance()->load(QByteArray());
    Hashcode h;
    QVERIFY(h.server() == nullptr);
    QVERIFY(!h.parse(text));
}

void TestHashcode::passwords()
{
    Hashcode h;
    QVERIFY(h.checkPassword(QString()));
    QVERIFY(h.checkPassword(QStringLiteral("anything")));
    // A null password that is set still counts as one: the empty password fits and "anything" no
    // longer does.
    h.setPassword(QString());
    QVERIFY(h.checkPassword(QString()));
    QVERIFY(!h.checkPassword(QStringLiteral("anything")));
    h.setPassword(QStringLiteral("Zażółć"));
    QVERIFY(h.checkPassword(QStringLiteral("Zażółć")));
    QVERIFY(!h.checkPassword(QStringLiteral("zażółć")));
}

void TestHashcode::copyParsesAgain()
{
    Hashcode out;
    out.setServerId(9);
    out.setFileName(QStringLiteral("n"));
    out.setPath(QStringLiteral("p/123123123"));
    out.setSize(5);
    out.setHashModifier(8);
    out.setSelected(true);
    out.generate();
    const Hashcode copy(out);
    QCOMPARE(copy.toString(), out.toString());
    // out was given the bare path. The base directory in front shows that the copy read the text
    // anew instead of taking over the field.
    QCOMPARE(copy.path(), QStringLiteral("/data/ninep/123123123"));
    QCOMPARE(copy.fileName(), QStringLiteral("n"));
    // The selection isn't part of the record, so it has to be copied from the object.
    QVERIFY(copy.selected());
}

void TestHashcode::extract_data()
{
    const QString a = buildKeyText(newRecord(Record()), KeyText());
    KeyText other;
    other.selector = 'c';
    other.insertAt = 30;
    const QString b = buildKeyText(newRecord(Record()), other);
    // Takes its text by value, since replace() changes the string in place.
    auto escaped = [](QString t) { return t.replace("<", "&lt;").replace(">", "&gt;"); };
    auto broken = [](const QString &t) { return wrapHashcodeText(t).replace("\r\n", "<br />\n"); };

    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("nothing") << "just some words <- there -> and <-h->" << QStringList();
    QTest::newRow("pasted with noise")
            << "Get it: " + a + " thanks!\n and " + wrapHashcodeText(b) + "." << QStringList{a, b};
    QTest::newRow("duplicates kept in order") << b + a + b << QStringList{b, a, b};
    // broken() runs first, so its tags get escaped as well and can be recognised as breaks only
    // once the entities are resolved.
    QTest::newRow("html entities and breaks")
            << "<p>key: " + escaped(broken(a)) + "</p><BR>" << QStringList{a};
    QTest::newRow("feed entry escaped twice") << "<description>" + escaped(a).replace("&", "&amp;")
                    + "</description>" << QStringList{a};
    // The first two end in an uppercase letter and a digit, where a key has its lowercase version
    // letter.
    QTest::newRow("near misses") << "<-hABC-> <-h12345-> <h-abcd-> <-habc> <-h!d->"
                                 << QStringList();
    // Extraction goes by shape alone: this result has seven characters, fewer than the eight of
    // prefix and tail.
    QTest::newRow("blanks inside a key") << "<-h a\tb\r\n->" << QStringList{"<-hab->"};
}

void TestHashcode::extract()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(extractHashcodes(text), expected);
}

void TestHashcode::wrap_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QString sixty(60, 'x');
    QTest::newRow("empty") << ""
                           << "";
    // Sixty characters fill a line with no break after them; the sixty-first brings the break.
    QTest::newRow("sixty") << sixty << sixty;
    QTest::newRow("sixty-one") << sixty + "y" << sixty + "\r\ny";
    QTest::newRow("three breaks") << sixty + sixty + sixty + "zz"
                                  << sixty + "\r\n" + sixty + "\r\n" + sixty + "\r\nzz";
    // A text that already has a line break is returned unchanged, though its second line has 120
    // characters.
    QTest::newRow("already broken") << sixty + "\n" + sixty + sixty << sixty + "\n" + sixty + sixty;
}

void TestHashcode::wrap()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(wrapHashcodeText(text), expected);
}

void TestHashcode::base64AsQtReadsIt_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one character") << QByteArray("Q");
    QTest::newRow("whole groups") << QByteArray("QUJDREVG");
    QTest::newRow("noise after groups") << QByteArray("QUJDREVGS*EpLTE,yMw==");
    QTest::newRow("noise in a group, groups after") << QByteArray("QUJDR!EVGSEpLTEyMwQU");
    QTest::newRow("one pad") << QByteArray("QUI=");
    QTest::newRow("two pads") << QByteArray("QQ==");
    QTest::newRow("missing pads") << QByteArray("QUJDRA");
    QTest::newRow("pads inside") << QByteArray("QQ==QQ==Q=U=J");
    QTest::newRow("too many pads") << QByteArray("QQ=====");
    QTest::newRow("line breaks and spaces") << QByteArray("QU JD\r\nRE\tVG\n");
    QTest::newRow("invalid characters") << QByteArray("Q*U!J~D.R,E");
    QTest::newRow("url alphabet skipped") << QByteArray("-_QU-_JD");
    QTest::newRow("plus and slash") << QByteArray("+/+/++//");
    // The length is given because the NUL among the bytes would otherwise end the literal.
    QTest::newRow("high and nul bytes") << QByteArray("QU\x80J\xff\0D\xc1", 8);
    QTest::newRow("every letter") << QByteArray(
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
}

void TestHashcode::base64AsQtReadsIt()
{
    QFETCH(QByteArray, text);
    // Qt's own decoder sets the expected result, also for noise, stray padding and incomplete
    // groups.
    QCOMPARE(decodeBase64(text.constData(), text.size()), QByteArray::fromBase64(text));
}

QTEST_MAIN(TestHashcode)
#include "tst_hashcode.moc"
