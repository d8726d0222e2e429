/*
 * Checks a host packet both ways: the header and fields of one built for sending, and the status,
 * id and fields of one read from a device. Replies are put together by hand: reply() writes the id
 * and fields, wrapMessage() seals them, frame() adds the length, and Input presents the bytes as a
 * device that the packet constructor reads from. Two tables cover how much of the device each kind
 * of length consumes, and session records whose version byte decides how later fields are encoded.
 */
#include <QBuffer>
#include <QtTest>

#include "core/constants.h"
#include "core/kavrohostpacket.h"
#include "core/messagewrapping.h"
#include "core/sessioninfo.h"

namespace {

// A device holding the given bytes, to read frames from.
struct Input
{
    explicit Input(const QByteArray &bytes)
    {
        // QBuffer ignores setData() while it is open, so the bytes go in first.
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
    }
    QBuffer buffer;
};

// QDataStream writes a byte array as a big-endian 32-bit length and then the bytes, which is the
// frame layout: "KeepAlive" becomes 4 + 9 = 13 bytes.
QByteArray frame(const QByteArray &payload)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << payload;
    return out;
}

QByteArray lengthOnly(quint32 length)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << length;
    return out;
}

// Reply bytes: the id, then whatever the writer adds.
template<typename F>
QByteArray reply(const QUuid &id, F fields, QDataStream::Version version = QDataStream::Qt_5_0)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_5_0);
    s << id;
    // The id is written at Qt_5_0 whatever version the fields use.
    s.setVersion(version);
    fields(s);
    return out;
}

} // namespace

class TestKavroHostPacket : public QObject
{
    Q_OBJECT

private slots:
    void requestHeader();
    void sentFrameIsWrapped();
    void writesContinueAndCopiesCarryNoStream();
    void writtenOrReadNeverBoth();
    void frames_data();
    void frames();
    void backToBackFrames();
    void replyFields();
    void sessionRecordVersions_data();
    void sessionRecordVersions();
};

void TestKavroHostPacket::requestHeader()
{
    // The user id is set only while the packet is built and cleared before data() is read, so
    // finding it in the bytes shows that the constructor captured it.
    sessionRecord.userId = 0x01020304;
    KavroHostPacket p(HostCommand::DownloadNotice);
    sessionRecord.userId = 0;
    const QByteArray d = p.data();
    // 1 byte, 16 of id, 1 byte, 8 bytes and 4 of user id make 30; added fields begin at offset 30.
    QCOMPARE(d.size(), 30);
    QCOMPARE(quint8(d[0]), quint8(9));
    QCOMPARE(QUuid::fromRfc4122(d.mid(1, 16)), p.id());
    QVERIFY(!p.id().isNull());
    QCOMPARE(quint8(d[17]), quint8(6));
    QCOMPARE(d.mid(18, 8).toHex(), QByteArray("4000000000000000"));
    QCOMPARE(d.mid(26, 4).toHex(), QByteArray("01020304"));
    QVERIFY(KavroHostPacket(HostCommand::Login).id() != p.id());
}

void TestKavroHostPacket::sentFrameIsWrapped()
{
    KavroHostPacket p(HostCommand::DownloadNotice);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    p.send(&out);
    const QByteArray bytes = out.data();
    // The 30-byte header is padded by 2 to 32, then gains a 13-byte trailer and an 8-byte tail:
    // 53, behind the 4-byte length.
    QCOMPARE(bytes.size(), 4 + 53);
    QCOMPARE(bytes.left(4), lengthOnly(53));
    QCOMPARE(unwrapMessage(bytes.mid(4)), p.data());
}

void TestKavroHostPacket::writesContinueAndCopiesCarryNoStream()
{
    KavroHostPacket p(HostCommand::AdShown);
    p << quint16(0x0a0b);
    p << qint32(-1) << QString("x");
    // Separate statements run on without a gap: 0a0b, ffffffff for -1, then the string as a byte
    // length of 2 and one UTF-16 unit.
    QCOMPARE(p.data().mid(30).toHex(), QByteArray("0a0bffffffff000000020078"));

    KavroHostPacket copy = p;
    // A write to the copy must not reach the original, so the copy alone grows by one byte.
    copy << quint8(0x7f);
    QCOMPARE(copy.data().size(), p.data().size() + 1);
    QCOMPARE(copy.data().left(p.data().size()), p.data());
    QCOMPARE(copy.id(), p.id());
}

void TestKavroHostPacket::writtenOrReadNeverBoth()
{
    const QUuid id = QUuid::createUuid();
    Input in(frame(wrapMessage(reply(id, [](QDataStream &s) { s << qint32(42); }))));
    KavroHostPacket p(QIODevice::ReadWrite, &in.buffer);
    qint32 v = 0;
    p >> v;
    QCOMPARE(v, 42);
    const QByteArray before = p.data();
    p << qint32(7);
    QCOMPARE(p.data(), before);

    KavroHostPacket written(HostCommand::DownloadNotice);
    // Starts at 1 so that the 0 left by the refused read differs from an untouched variable.
    quint8 byte = 1;
    written >> byte;
    QCOMPARE(byte, quint8(0));
}

void TestKavroHostPacket::frames_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("consumed");
    QTest::addColumn<bool>("valid");
    const QByteArray good = frame(wrapMessage(reply(QUuid::createUuid(), [](QDataStream &) {})));
    using P = KavroHostPacket;
    QTest::newRow("complete") << good << int(P::FrameRead) << good.size() << true;
    // An incomplete frame consumes nothing, so it can be read again from its start once more bytes
    // have arrived.
    QTest::newRow("three bytes") << good.left(3) << int(P::NoFrame) << 0 << false;
    QTest::newRow("length only") << good.left(4) << int(P::NoFrame) << 0 << false;
    QTest::newRow("one byte short") << good.left(good.size() - 1) << int(P::NoFrame) << 0 << false;
    // All ones is how QDataStream marks a null byte array, so this is an empty frame rather than a
    // huge one; its 4 bytes are consumed and the good frame behind it stays in the device.
    QTest::newRow("all ones") << lengthOnly(0xffffffffu) + good << int(P::EmptyFrame) << 4 << false;
    QTest::newRow("zero length") << lengthOnly(0) << int(P::FrameRead) << 4 << false;
    QTest::newRow("not wrapped") << frame("KeepAlive") << int(P::FrameRead) << 13 << false;
    // The cap itself is an allowed length, so only the payload is lacking; one more is refused
    // from the length alone.
    QTest::newRow("at the cap") << lengthOnly(Wire::MaxFrameLength) << int(P::NoFrame) << 0
                                << false;
    QTest::newRow("above the cap")
            << lengthOnly(Wire::MaxFrameLength + 1) << int(P::OversizedFrame) << 0 << false;
    QTest::newRow("all ones less one")
            << lengthOnly(0xfffffffeu) << int(P::OversizedFrame) << 0 << false;
}

void TestKavroHostPacket::frames()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QFETCH(int, consumed);
    QFETCH(bool, valid);
    Input in(bytes);
    KavroHostPacket p(QIODevice::ReadWrite, &in.buffer);
    QCOMPARE(int(p.frameStatus()), status);
    QCOMPARE(int(in.buffer.pos()), consumed);
    QCOMPARE(p.isValid(), valid);
}

void TestKavroHostPacket::backToBackFrames()
{
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    Input in(frame(wrapMessage(reply(first, [](QDataStream &) {})))
             + frame(wrapMessage(reply(second, [](QDataStream &) {}))));
    // Each constructor takes exactly one frame; reading ahead would lose the second id.
    KavroHostPacket a(QIODevice::ReadWrite, &in.buffer);
    KavroHostPacket b(QIODevice::ReadWrite, &in.buffer);
    QCOMPARE(a.id(), first);
    QCOMPARE(b.id(), second);
    QVERIFY(in.buffer.atEnd());
}

void TestKavroHostPacket::replyFields()
{
    const QUuid id = QUuid::createUuid();
    Input in(frame(wrapMessage(reply(id, [](QDataStream &s) {
        s << quint8(3) << true << qint32(-5) << quint32(5) << (qint64(1) << 40) << float(2.5f)
          << QString("text") << QByteArray("raw");
    }))));
    KavroHostPacket p(QIODevice::ReadWrite, &in.buffer);
    quint8 u8 = 0;
    bool flag = false;
    qint32 i32 = 0;
    quint32 u32 = 0;
    qint64 i64 = 0;
    float f = 0;
    QString text;
    QByteArray raw;
    p >> u8 >> flag >> i32 >> u32 >> i64 >> f >> text >> raw;
    QCOMPARE(p.id(), id);
    QCOMPARE(u8, quint8(3));
    QVERIFY(flag);
    QCOMPARE(i32, -5);
    QCOMPARE(u32, 5u);
    QCOMPARE(i64, qint64(1) << 40);
    QCOMPARE(f, 2.5f);
    QCOMPARE(text, QString("text"));
    QCOMPARE(raw, QByteArray("raw"));
    QVERIFY(!p.readPastEnd());
    // The fields end exactly where the data does, so one more read replaces the -5 with 0 and sets
    // the flag.
    p >> i32;
    QCOMPARE(i32, 0);
    QVERIFY(p.readPastEnd());
}

void TestKavroHostPacket::sessionRecordVersions_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QDate>("date");
    QTest::newRow("old, null date") << 2 << QDate();
    QTest::newRow("old, dated") << 1 << QDate(2027, 3, 4);
    QTest::newRow("current, dated") << 3 << QDate(2027, 3, 4);
    QTest::newRow("current, null date") << 5 << QDate();
}

void TestKavroHostPacket::sessionRecordVersions()
{
    QFETCH(int, version);
    QFETCH(QDate, date);
    // Qt_5_0 writes a date as 64 bits and Qt_4_6 as 32, so a reader that picked the wrong version
    // would be 4 bytes off in all fields after the date.
    const QDataStream::Version streamVersion
            = version <= 2 ? QDataStream::Qt_4_6 : QDataStream::Qt_5_0;
    const QByteArray bytes = reply(
            QUuid::createUuid(),
            [&](QDataStream &s) {
                s << qint8(version) << qint32(12) << date << qint64(1) << qint32(99) << qint8(6)
                  << qint8(7) << quint64(0xfedcba9876543210ull) << quint64(1 << 30)
                  << QString("a@b.c") << QString("after");
            },
            streamVersion);
    // The version byte is written at the stream's current version; only later fields change.
    Input in(frame(wrapMessage(bytes)));
    KavroHostPacket p(QIODevice::ReadWrite, &in.buffer);
    SessionInfo s;
    // The record carries no login, so reading it must leave this value alone.
    s.login = QStringLiteral("kept");
    QString after;
    p >> s >> after;
    QCOMPARE(s.userId, 12);
    QCOMPARE(s.premiumExpiry, date);
    QCOMPARE(s.transferLeft, qint64(1));
    QCOMPARE(s.points, 99);
    QCOMPARE(int(s.accountFlags), 6);
    QCOMPARE(int(s.rights), 7);
    QCOMPARE(quint64(s.moderatorDeleteKey), 0xfedcba9876543210ull);
    QCOMPARE(s.maxUploadSize, qint64(1) << 30);
    QCOMPARE(s.email, QString("a@b.c"));
    QCOMPARE(s.login, QString("kept"));
    // A string right behind the record shows that reading consumed the record's bytes and no
    // others.
    QCOMPARE(after, QString("after"));
    QVERIFY(!p.readPastEnd());
}

QTEST_MAIN(TestKavroHostPacket)
#include "tst_kavrohostpacket.moc"
