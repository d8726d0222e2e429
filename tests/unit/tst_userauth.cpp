/*
 * Checks logging in, mostly without real hardware or a real host: FakeMachineParts supplies the
 * registers, adapters and serials that make up the machine key, and refusedReply() builds a host's
 * answer in memory. The key encrypts the stored login and password, so the credential tests set
 * sessionRecord.machineKey before they create a UserAuth. That key and storedUserData outlive a
 * test; cleanup() clears the stored text and removes the fake, but leaves the key. Other tests
 * cover the signals and messages of a failed login, and the scrambling of bits against known
 * answers and back.
 */
#include <QBuffer>
#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTextDocument>
#include <QtTest>

#include "core/constants.h"
#include "core/messagewrapping.h"
#include "core/tools.h"
#include "core/sessioninfo.h"
#include "core/userauth.h"
#include "core/websession.h"
#include "peerprocess.h"
#include "platform/machineparts.h"
#include "recordingmessages.h"

namespace {

struct Registers
{
    quint32 eax, ebx, ecx, edx;
};

// Answers from its public fields, which a test may change between two calls.
class FakeMachineParts : public MachineParts
{
public:
    bool cpuidQuery(
            quint32 leaf, quint32 &eax, quint32 &ebx, quint32 &ecx, quint32 &edx) const override
    {
        // A leaf that is not in the map reads as four zeros. The registers are filled even when
        // hasCpuid is false, so a caller that ignores the result would be noticed by the "no
        // cpuid" row.
        const Registers r = leaves.value(leaf);
        eax = r.eax;
        ebx = r.ebx;
        ecx = r.ecx;
        edx = r.edx;
        return hasCpuid;
    }
    QList<NetworkAdapter> networkAdapters() const override { return adapters; }
    bool readBoardAndVolumeSerial(QString &out) const override
    {
        // Without a text, out is left untouched and the result is false.
        if (!boardAndVolume.isEmpty())
            out = boardAndVolume;
        return !boardAndVolume.isEmpty();
    }

    bool hasCpuid = true;
    QMap<quint32, Registers> leaves;
    QList<NetworkAdapter> adapters;
    QString boardAndVolume;
};

// A login reply with a refused password, as the login host frames it, carrying message.
KavroHostPacket refusedReply(const QString &message)
{
    // The stream carries no field names, so the casts matter: they fix how many bytes each value
    // takes, and the order has to match what handleLoginResponse() reads.
    QByteArray plain;
    QDataStream out(&plain, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_0);
    out << QUuid::createUuid() << quint8(0) << double(2.0)
        << quint8(KavroHostClient::WrongPassword);
    out << qint8(3) << qint32(0) << QDate() << qint64(0) << qint32(0) << qint8(0) << qint8(0)
        << quint64(0) << quint64(0) << QString();
    out << message << QByteArray() << qint32(0) << qint32(0);
    QBuffer frame;
    frame.open(QIODevice::ReadWrite);
    QDataStream framing(&frame);
    framing << wrapMessage(plain);
    // Writing left the position at the end of the buffer, and the packet reads from the current
    // position.
    frame.seek(0);
    return KavroHostPacket(QIODevice::ReadWrite, &frame);
}

// Registers of the brand leaves for a 48-byte brand text (zero-filled).
void setBrand(FakeMachineParts &parts, const QByteArray &brand)
{
    // The text is padded or cut to 48 bytes, which are 3 leaves of 4 registers of 4 bytes. Leaf 1,
    // register 2 takes bytes 24 to 27, so they land in ecx of 0x80000003.
    QByteArray bytes = brand.leftJustified(48, '\0', true);
    for (int leaf = 0; leaf < 3; ++leaf) {
        quint32 r[4];
        for (int reg = 0; reg < 4; ++reg)
            r[reg] = qFromLittleEndian<quint32>(bytes.constData() + 16 * leaf + 4 * reg);
        parts.leaves[0x80000002 + leaf] = {r[0], r[1], r[2], r[3]};
    }
}

// Gives an adapter that passes the filter, as eth0 does in adaptersFiltered(), so a test can spoil
// one property at a time.
NetworkAdapter adapter(const QString &name, const QString &mac)
{
    NetworkAdapter a;
    a.name = name;
    a.humanReadableName = name;
    a.hardwareAddress = mac;
    a.up = true;
    a.valid = true;
    a.addressCount = 1;
    return a;
}

// Takes the place of the computer's own key, so that encrypted texts come out the same on any
// machine.
const QByteArray fixedKey = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");

} // namespace

using Leaves = QMap<quint32, Registers>;
// Lets the map travel through the test table. The alias is needed because the comma in the map's
// type would split the macro's argument.
Q_DECLARE_METATYPE(Leaves)

class TestUserAuth : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void identifier_data();
    void identifier();
    void adaptersFiltered();
    void machineKeyOncePerProcess();
    void systemIdentifierStable();
    void credentialsRoundTrip_data();
    void credentialsRoundTrip();
    void credentialsKnownAnswer_data();
    void credentialsKnownAnswer();
    void credentialsUnreadable_data();
    void credentialsUnreadable();
    void storedTextIsTheSessions();
    void emptyFieldsSendNothing();
    void hostMessageShown_data();
    void hostMessageShown();
    void connectionErrorTexts_data();
    void connectionErrorTexts();
    void unreachableHostShown();
    void scrambleKnownAnswer_data();
    void scrambleKnownAnswer();
    void scrambleRoundTrip_data();
    void scrambleRoundTrip();
};

// The fake lives on a test's stack, so its pointer must not stay installed. The stored text is
// cleared because UserAuth() without arguments would read it in the next test.
void TestUserAuth::cleanup()
{
    MachineParts::install(nullptr);
    storedUserData.clear();
}

void TestUserAuth::identifier_data()
{
    QTest::addColumn<Leaves>("leaves");
    QTest::addColumn<QByteArray>("brand");
    QTest::addColumn<bool>("hasCpuid");
    QTest::addColumn<QString>("boardAndVolume");
    QTest::addColumn<QString>("expected");

    const QByteArray brand = "  AMD  Ryzen 7 5800X 8-Core";
    // Each leaf is followed by eax, ebx, ecx and edx. The eax of leaves 0 and 0x80000000 holds the
    // highest leaf that may be asked, and later rows lower it to shut out leaves that are still
    // filled.
    Leaves amd{{0, {0x10, 0x68747541, 0, 0}},
               {1, {0x00a20f12, 0, 0, 0x178bfbff}},
               {0x80000000, {0x80000020, 0, 0, 0}},
               {0x80000001, {0, 0, 0, 0x2fd3fbff}}};
    // The parts are eax and edx of leaf 1, edx of leaf 0x80000001, then the brand without its
    // spaces: 00a20f12, 178bfbff, 2fd3fbff, AMDRyzen75800X8-Core.
    QTest::newRow("amd") << amd << brand << true << QString()
                         << "00a20f12178bfbff2fd3fbffAMDRyzen75800X8-Core";
    // The brand needs leaves up to 0x80000004, so it is left out although setBrand() has filled
    // them. The board text follows instead, losing its space but keeping the dash and the
    // semicolon.
    amd[0x80000000].eax = 0x80000001;
    QTest::newRow("amd without brand leaves") << amd << brand << true << "1A2B-3C;BOARD 9"
                                              << "00a20f12178bfbff2fd3fbff1A2B-3C;BOARD9";
    amd[0].eax = 0;
    amd[0x80000000].eax = 0;
    QTest::newRow("amd without leaves") << amd << brand << true << QString() << QString();

    Leaves intel{{0, {0x16, 0x756e6547, 0, 0}},
                 {1, {0x000906ea, 0, 0, 0xbfebfbff}},
                 {3, {0, 0, 0x0000abcd, 0x12345678}},
                 {0x80000000, {0x80000008, 0, 0, 0}}};
    // The serial comes last and in upper case: eax of leaf 1 again, then edx and ecx of leaf 3.
    // Unlike the first row, nothing is taken from leaf 0x80000001.
    QTest::newRow("intel with serial")
            << intel << QByteArray("Intel(R) Core(TM) i7") << true << QString()
            << "000906eabfebfbffIntel(R)Core(TM)i7"
               "000906EA123456780000ABCD";
    // Leaf 3 is now out of reach, and with 0x80000003 as the highest the brand is dropped whole,
    // not cut after its first two leaves.
    intel[0].eax = 2;
    intel[0x80000000].eax = 0x80000003;
    QTest::newRow("intel basic 2, extended 3")
            << intel << QByteArray("x") << true << QString() << "000906eabfebfbff";
    Leaves other{{0, {5, 0x746e6543, 0, 0}}};
    QTest::newRow("other vendor") << other << QByteArray() << true << "V;B"
                                  << "UnknownvendorV;B";
    QTest::newRow("no cpuid") << other << QByteArray() << false << "V;B"
                              << "V;B";
}

void TestUserAuth::identifier()
{
    QFETCH(Leaves, leaves);
    QFETCH(QByteArray, brand);
    QFETCH(bool, hasCpuid);
    QFETCH(QString, boardAndVolume);
    QFETCH(QString, expected);
    FakeMachineParts parts;
    parts.leaves = leaves;
    // Has to follow the assignment of leaves, which replaces the whole map and would wipe out the
    // brand.
    setBrand(parts, brand);
    parts.hasCpuid = hasCpuid;
    parts.boardAndVolume = boardAndVolume;
    QCOMPARE(UserAuth::machineIdentifier(parts), expected);
}

// The rejected adapters have addresses of their own, so a wrong result shows which one slipped
// through. Some fail by a flag or the address count, others by their name alone, and wlan0 has no
// address to add. The two that remain are joined in list order, without colons and with their
// letter case kept.
void TestUserAuth::adaptersFiltered()
{
    FakeMachineParts parts;
    parts.hasCpuid = false;
    NetworkAdapter down = adapter("eth1", "00:00:00:00:00:02");
    down.up = false;
    NetworkAdapter loop = adapter("lo", "00:00:00:00:00:03");
    loop.loopBack = true;
    NetworkAdapter invalid = adapter("eth2", "00:00:00:00:00:04");
    invalid.valid = false;
    NetworkAdapter bare = adapter("eth3", "00:00:00:00:00:05");
    bare.addressCount = 0;
    NetworkAdapter bridge = adapter("br0", "00:00:00:00:00:06");
    bridge.virtualDevice = true;
    NetworkAdapter described = adapter("eth4", "00:00:00:00:00:07");
    described.humanReadableName = "Virtual vmWARE adapter";
    parts.adapters = {adapter("eth0", "AA:BB:CC:DD:EE:01"),
                      down,
                      loop,
                      invalid,
                      bare,
                      bridge,
                      described,
                      adapter("bluetooth0", "00:00:00:00:00:08"),
                      adapter("KASPERSKY", "00:00:00:00:00:09"),
                      adapter("wlan0", ""),
                      adapter("wlan1", "12:34:56:78:9a:bc")};
    QCOMPARE(UserAuth::machineIdentifier(parts), QStringLiteral("AABBCCDDEE01123456789abc"));
}

void TestUserAuth::machineKeyOncePerProcess()
{
    FakeMachineParts parts;
    parts.hasCpuid = false;
    parts.boardAndVolume = "VOL;machine id";
    MachineParts::install(&parts);
    // Cleared so that the next constructor has to work the key out. It is the MD5 of the
    // identifier, from which the space in "machine id" is gone.
    sessionRecord.machineKey.clear();
    const UserAuth first(QStringLiteral("a"), QStringLiteral("b"));
    const QByteArray expected = QCryptographicHash::hash("VOL;machineid", QCryptographicHash::Md5);
    QCOMPARE(sessionRecord.machineKey, expected);
    QCOMPARE(first.machineKey(), expected);
    // A key that is already set is kept for the process, so the changed hardware must not show in
    // the second object.
    parts.boardAndVolume = "other";
    const UserAuth second;
    QCOMPARE(second.machineKey(), expected);
}

// Runs on the parts of the real computer, whose identifier is unknown here and may even be empty.
// What can be checked is that it has no spaces and does not change between two calls.
void TestUserAuth::systemIdentifierStable()
{
    const QString identifier = UserAuth::machineIdentifier();
    QVERIFY(!identifier.contains(QLatin1Char(' ')));
    QCOMPARE(UserAuth::machineIdentifier(), identifier);
}

void TestUserAuth::credentialsRoundTrip_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::newRow("ascii") << "jan"
                           << "Tajne1!";
    QTest::newRow("unicode") << QStringLiteral("Łucja 日本") << QStringLiteral("zażółć gęślą");
    QTest::newRow("long") << QString(300, 'l') << QString(77, 'p');
    QTest::newRow("fills a block exactly") << "ab"
                                           << "c";
}

void TestUserAuth::credentialsRoundTrip()
{
    QFETCH(QString, login);
    QFETCH(QString, password);
    sessionRecord.machineKey = fixedKey;
    const QString text = UserAuth(login, password).encodeStoredCredentials();
    const UserAuth back(text);
    QCOMPARE(back.login(), login);
    QCOMPARE(back.password(), password);
    QVERIFY(back.isValid());
    // Stands for another computer: the same text under a different key must give empty fields and
    // an invalid object, not garbage.
    sessionRecord.machineKey = QByteArray(16, '\x55');
    const UserAuth elsewhere(text);
    QCOMPARE(elsewhere.login(), QString());
    QCOMPARE(elsewhere.password(), QString());
    QVERIFY(!elsewhere.isValid());
}

void TestUserAuth::credentialsKnownAnswer_data()
{
    // Worked out outside the program: two Qt strings, lower-case hex, zero-padded to 32,
    // AES-256-CBC with a zero IV under the hex text of the machine key, Base64.
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("text");
    // "jan" takes 4 + 6 bytes and "Tajne1!" 4 + 14, together 28. That makes 56 hex digits, padded
    // to 64, and 64 encrypted bytes are 88 Base64 characters.
    QTest::newRow("ascii")
            << "jan"
            << "Tajne1!"
            << "+r+xty3rD4oQPzz8qJn6xj8FpDF4r5LjtIgmboGweQ3xWNVg9as5lP9Zzj4vnm+z+bnk8"
               "elnFwz7ofA59K4w5w==";
    QTest::newRow("unicode") << QStringLiteral("Łucja") << QStringLiteral("zażółć")
                             << "7FzVrG6/xI7zU+5k1VL88/Zd8Lx/Sar5vnhknQ5TgYSXZX0EkIh0VD4zp3Gzsm5v+/"
                                "HfdIHHml5fLDJ3WFQXfQ==";
}

void TestUserAuth::credentialsKnownAnswer()
{
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QString, text);
    sessionRecord.machineKey = fixedKey;
    QCOMPARE(UserAuth(login, password).encodeStoredCredentials(), text);
    const UserAuth back(text);
    QCOMPARE(back.login(), login);
    QCOMPARE(back.password(), password);
}

void TestUserAuth::credentialsUnreadable_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("not base64") << "!!!!";
    QTest::newRow("short") << "AAAA";
    QTest::newRow("one block of zeros") << QString::fromLatin1(QByteArray(16, '\0').toBase64());
    QTest::newRow("random blocks") << QString::fromLatin1(QByteArray(64, '\x7f').toBase64());
    // The beginning of the known answer above. Its 33 characters hold 24 whole bytes, which is one
    // and a half cipher blocks.
    QTest::newRow("cut") << "+r+xty3rD4oQPzz8qJn6xj8FpDF4r5Ljt";
}

void TestUserAuth::credentialsUnreadable()
{
    QFETCH(QString, text);
    sessionRecord.machineKey = fixedKey;
    // Starts with filled fields, so that a failed decoding has to empty them and cannot leave the
    // earlier login in place.
    UserAuth auth(QStringLiteral("x"), QStringLiteral("y"));
    auth.decodeStoredCredentials(text);
    QCOMPARE(auth.login(), QString());
    QCOMPARE(auth.password(), QString());
}

void TestUserAuth::storedTextIsTheSessions()
{
    sessionRecord.machineKey = fixedKey;
    const QString text
            = UserAuth(QStringLiteral("kim"), QStringLiteral("pw")).encodeStoredCredentials();
    // Encoding alone does not store anything: the session's text is set by the constructor that
    // takes one, and UserAuth() without arguments reads it from there.
    QCOMPARE(UserAuth().login(), QString());
    const UserAuth stored(text);
    QCOMPARE(storedUserData, text);
    QCOMPARE(UserAuth().login(), QStringLiteral("kim"));
    QCOMPARE(UserAuth().password(), QStringLiteral("pw"));
}

void TestUserAuth::emptyFieldsSendNothing()
{
    for (const auto &fields : {QStringList{"", "p"}, QStringList{"l", ""}, QStringList{"", ""}}) {
        UserAuth auth(fields.at(0), fields.at(1));
        QSignalSpy spy(&auth, &UserAuth::loginStatus);
        auth.Login();
        // The signal is expected before Login() returns, since no event loop runs here to deliver
        // a later answer.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<KavroHostClient::LoginStatus>(),
                 KavroHostClient::EmptyFields);
        QCOMPARE(auth.status(), int(KavroHostClient::EmptyFields));
    }
}

void TestUserAuth::hostMessageShown_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("shown");
    // A message shorter than three characters does not open a box, and neither does a longer one
    // when the object is silent.
    QTest::newRow("none") << QString() << false << false;
    QTest::newRow("2 characters") << QStringLiteral("ok") << false << false;
    QTest::newRow("3 characters") << QStringLiteral("Hi!") << false << true;
    QTest::newRow("longer") << QStringLiteral("The service closes at noon.") << false << true;
    QTest::newRow("silent") << QStringLiteral("Hi!") << true << false;
}

void TestUserAuth::hostMessageShown()
{
    QFETCH(QString, message);
    QFETCH(bool, silent);
    QFETCH(bool, shown);
    UserAuth auth(QStringLiteral("kim"), QStringLiteral("pw"));
    auth.setSilent(silent);
    QSignalSpy spy(&auth, &UserAuth::loginStatus);
    // Has to exist before the reply is handled, as it records the boxes that would otherwise be
    // shown.
    RecordingMessages boxes;
    KavroHostPacket reply = refusedReply(message);
    auth.handleLoginResponse(reply);
    // The signal and the status come in every row. Only the box depends on the length of the
    // message and on the silent setting.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(auth.status(), int(KavroHostClient::WrongPassword));
    const QList<RecordingMessages::Message> box{{RecordingMessages::Box,
                                                 Messages::Information,
                                                 QStringLiteral("Information"),
                                                 Qt::convertFromPlainText(message)}};
    QCOMPARE(boxes.messages, shown ? box : QList<RecordingMessages::Message>());
}

void TestUserAuth::connectionErrorTexts_data()
{
    QTest::addColumn<QAbstractSocket::SocketError>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("refused") << QAbstractSocket::ConnectionRefusedError
                             << "Could not connect to server. Try again in few minutes.";
    QTest::newRow("host not found")
            << QAbstractSocket::HostNotFoundError
            << "Kavro server has not been found. Make sure that your internet connection is "
               "working properly.";
    // Errors without a text of their own show the socket's text after a fixed beginning, with the
    // full stop added.
    QTest::newRow("other") << QAbstractSocket::RemoteHostClosedError
                           << "Server error occurred: The remote host closed the connection.";
}

void TestUserAuth::connectionErrorTexts()
{
    QFETCH(QAbstractSocket::SocketError, error);
    QFETCH(QString, text);
    QCOMPARE(UserAuth::connectionErrorText(error,
                                           QStringLiteral("The remote host closed the connection")),
             text);
}

// The program's first connection finds nobody listening.
void TestUserAuth::unreachableHostShown()
{
    // The host is set before the object is created, so that the connection goes to the loopback
    // address.
    Tools::instance()->settings()->setValue("Connection/LoginHost", PeerProcess::uniqueLoopback());
    UserAuth auth(QStringLiteral("kim"), QStringLiteral("pw"));
    QSignalSpy spy(&auth, &UserAuth::loginStatus);
    RecordingMessages boxes;
    auth.Login();
    // The connection fails only once the event loop runs, so the test waits up to ten seconds for
    // the signal.
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 10000);
    QCOMPARE(spy.at(0).at(0).value<KavroHostClient::LoginStatus>(),
             KavroHostClient::ConnectionError);
    const RecordingMessages::Message box{
            RecordingMessages::Box,
            Messages::Information,
            QStringLiteral("Kavro server"),
            QStringLiteral("Could not connect to server. Try again in few minutes.")};
    QCOMPARE(boxes.messages, QList<RecordingMessages::Message>{box});
}

void TestUserAuth::scrambleKnownAnswer_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<quint8>("base");
    QTest::addColumn<QByteArray>("output");
    // Worked out by hand: a set bit 7 - i of input byte j lands on bit 7 - j of output byte i.
    QTest::newRow("top bit of byte 0") << QByteArray("\x80", 1) << quint8(0)
                                       << QByteArray::fromHex("8000000000000000"
                                                              "0101010101010101");
    // The set bit is bit 0 of byte 1, so i is 7 and j is 1: bit 6 of output byte 7, 0x40, which
    // together with the base 0x10 gives 0x50. The following block uses 0x11, as the value grows by
    // one per block.
    QTest::newRow("low bit of byte 1") << QByteArray("\x00\x01", 2) << quint8(0x10)
                                       << QByteArray::fromHex("1010101010101050"
                                                              "1111111111111111");
    // The value per block is a single byte, so after 0xff it starts again at 0.
    QTest::newRow("empty gets one zero block") << QByteArray() << quint8(0xff)
                                               << QByteArray::fromHex("ffffffffffffffff"
                                                                      "0000000000000000");
    // A full block still gets a block of padding, and one more block ends the output, so 8 bytes
    // become 24.
    QTest::newRow("all ones") << QByteArray(8, '\xff') << quint8(0)
                              << QByteArray::fromHex("ffffffffffffffff"
                                                     "0101010101010101"
                                                     "0202020202020202");
}

void TestUserAuth::scrambleKnownAnswer()
{
    QFETCH(QByteArray, input);
    QFETCH(quint8, base);
    QFETCH(QByteArray, output);
    QCOMPARE(transposeScramble(input, true, base).toHex(), output.toHex());
}

void TestUserAuth::scrambleRoundTrip_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("encodedSize");
    QTest::newRow("7 bytes") << QByteArray("secret!") << 16;
    QTest::newRow("8 bytes") << QByteArray("password") << 24;
    // The text has 10 characters but 15 bytes in UTF-8, which pad to 16 and come out as 24.
    QTest::newRow("utf-8") << QStringLiteral("hasło żółć").toUtf8() << 24;
}

void TestUserAuth::scrambleRoundTrip()
{
    QFETCH(QByteArray, input);
    QFETCH(int, encodedSize);
    const QByteArray encoded = transposeScramble(input, true, Session::ScrambleBase);
    QCOMPARE(encoded.size(), encodedSize);
    // 24 bytes make 32 Base64 characters with no filler at the end.
    if (input.size() == 8)
        QCOMPARE(encoded.toBase64().size(), 32);
    const QByteArray decoded = transposeScramble(encoded, false, Session::ScrambleBase);
    // Rounds up to the next multiple of 8 and never stays equal: 7 gives 8, 8 gives 16, 15 gives
    // 16.
    const int padded = input.size() - input.size() % 8 + 8;
    QCOMPARE(decoded.left(input.size()), input);
    // Decoding does not remove the padding. For 7 bytes of input 9 zeros follow, so a caller has
    // to cut the text itself.
    QCOMPARE(decoded.mid(input.size(), encodedSize - input.size()),
             QByteArray(encodedSize - input.size(), '\0'));
    QVERIFY(padded + 8 == encodedSize);
}

QTEST_MAIN(TestUserAuth)
#include "tst_userauth.moc"
