/*
 * Checks message wrapping against a second implementation of the format. A wrapped message is the
 * encrypted padded data and a 13-byte trailer, with a leading stretch of the two reversed, then an
 * 8-byte double that gives the length of that stretch. takeApart() undoes these layers to inspect
 * what wrapMessage() produced, while assemble() builds them from chosen parts, so that the tables
 * can feed unwrapMessage() one wrong value at a time. A refused message and an empty one both
 * unwrap to an empty array.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include <QtTest>

#include "aesreference.h"
#include "core/constants.h"
#include "core/messagewrapping.h"

namespace {

// The layers of a wrapped message, taken apart here from the format's rules alone.
struct Layers
{
    qint64 split = -1;
    quint8 selector = 0;
    qint32 pad = 0;
    qint32 a = 0;
    qint32 b = 0;
    QByteArray padded;
};

QByteArray aes(const QByteArray &in, int a, int b, char selector, bool encrypting)
{
    // The key builder takes b before a, and swapping them gives another key.
    return aesReference(in, buildMessageKey(b, a, selector), encrypting);
}

// Takes only the output of wrapMessage(), as the split is used as an offset without a range check.
Layers takeApart(QByteArray wrapped)
{
    Layers l;
    QDataStream tail(wrapped.right(8));
    tail.setVersion(QDataStream::Qt_5_0);
    double d = 0;
    tail >> d;
    l.split = qint64(std::round(d * Wire::SplitScale));
    wrapped.chop(8);
    // The reversed stretch can reach into the trailer, so it is turned back before the trailer is
    // read.
    std::reverse(wrapped.begin(), wrapped.begin() + l.split);
    QDataStream trailer(wrapped.right(13));
    trailer.setVersion(QDataStream::Qt_5_0);
    trailer >> l.selector >> l.pad >> l.a >> l.b;
    l.a -= Wire::OffsetA;
    l.b -= Wire::OffsetB;
    wrapped.chop(13);
    l.padded = aes(wrapped, l.a, l.b, char(l.selector), false);
    return l;
}

// Builds a wrapped message from its parts, so that each part can be damaged on its own.
QByteArray assemble(const QByteArray &data, quint8 selector, qint32 pad, qint64 split, double d)
{
    QByteArray x = aes(data, 7, 11, char(selector), true);
    QDataStream out(&x, QIODevice::WriteOnly | QIODevice::Append);
    out.setVersion(QDataStream::Qt_5_0);
    out << selector << pad << qint32(7 + Wire::OffsetA) << qint32(11 + Wire::OffsetB);
    // The tail is appended after the reversal and stays outside it. The clamp keeps the reversal
    // within the data when the split is longer.
    std::reverse(x.begin(), x.begin() + std::min<qint64>(split, x.size()));
    out << d;
    return x;
}

// The usual case, where the tail agrees with the reversal really done.
QByteArray assemble(const QByteArray &data, quint8 selector, qint32 pad, qint64 split)
{
    return assemble(data, selector, pad, split, double(split) / Wire::SplitScale);
}

QByteArray sample(int length)
{
    // Steps of 7 give 256 different bytes before they repeat, so shifted or reversed data does not
    // pass for the original.
    QByteArray data(length, '\0');
    for (int i = 0; i < length; ++i)
        data[i] = char(i * 7 + 3);
    return data;
}

} // namespace

class TestMessageWrapping : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void layout_data();
    void layout();
    void wrapsDiffer();
    void wellFormedParts_data();
    void wellFormedParts();
    void malformedGivesEmpty_data();
    void malformedGivesEmpty();
    void keyNeedsKnownSelector();
    void reverseInPlace();
};

void TestMessageWrapping::initTestCase()
{
    // An unseeded std::rand() repeats the same sequence in every run.
    std::srand(uint(QDateTime::currentMSecsSinceEpoch()));
}

void TestMessageWrapping::layout_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("pad");
    // The pad is 32 - length % 32, so a full 32 bytes gets 32 more, and 1000, which leaves 8, gets
    // 24.
    for (const auto &row :
         {std::pair<int, int>{0, 32}, {1, 31}, {31, 1}, {32, 32}, {33, 31}, {1000, 24}})
        QTest::addRow("%d bytes", row.first) << row.first << row.second;
}

void TestMessageWrapping::layout()
{
    QFETCH(int, length);
    QFETCH(int, pad);
    const QByteArray plain = sample(length);
    // Two wraps of one message differ, so each length is tried 20 times to exercise the ranges
    // below.
    for (int round = 0; round < 20; ++round) {
        const QByteArray wrapped = wrapMessage(plain);
        QCOMPARE(wrapped.size(), length + pad + 13 + 8);
        const Layers l = takeApart(wrapped);
        const int xLength = wrapped.size() - 8;
        // For an empty message the part before the tail is 32 + 13 = 45 bytes, so the split lies
        // from 2 to 42.
        QVERIFY2(l.split >= 2 && l.split <= xLength - 3, qPrintable(QString::number(l.split)));
        QVERIFY(l.selector >= 'a' && l.selector <= 'j');
        QVERIFY(l.a >= 1 && l.a <= 249);
        QVERIFY(l.b >= 1 && l.b <= 249);
        QCOMPARE(l.pad, pad);
        QCOMPARE(l.padded.left(length), plain);
        for (int i = length; i < l.padded.size(); ++i) {
            const auto byte = quint8(l.padded[i]);
            // Pad bytes leave out 0, 255 and the ASCII digits.
            QVERIFY2(byte >= 1 && byte <= 254 && (byte < '0' || byte > '9'),
                     qPrintable(QString::number(byte)));
        }
        QCOMPARE(unwrapMessage(wrapped), plain);
    }
}

void TestMessageWrapping::wrapsDiffer()
{
    const QByteArray plain("the same message twice");
    const QByteArray one = wrapMessage(plain);
    const QByteArray two = wrapMessage(plain);
    QVERIFY(one != two);
    QCOMPARE(unwrapMessage(one), plain);
    QCOMPARE(unwrapMessage(two), plain);
}

void TestMessageWrapping::wellFormedParts_data()
{
    QTest::addColumn<QByteArray>("wrapped");
    QTest::addColumn<QByteArray>("plain");
    const QByteArray data = sample(64);
    // 0.0 itself is refused, but a small positive value may round to no split.
    QTest::newRow("no split") << assemble(data, 'c', 4, 0, 0.1 / Wire::SplitScale) << data.left(60);
    // 64 + 13 = 77, so the reversal covers data and trailer entirely, further than wrapMessage()
    // goes.
    QTest::newRow("split at the very end") << assemble(data, 'j', 32, 77) << data.left(32);
    QTest::newRow("pad of a whole block") << assemble(data, 'a', 32, 5) << data.left(32);
    // The pad may use up all the data, which makes a valid empty message.
    QTest::newRow("all pad") << assemble(data.left(32), 'e', 32, 9) << QByteArray();
}

void TestMessageWrapping::wellFormedParts()
{
    QFETCH(QByteArray, wrapped);
    QFETCH(QByteArray, plain);
    QCOMPARE(unwrapMessage(wrapped), plain);
}

void TestMessageWrapping::malformedGivesEmpty_data()
{
    QTest::addColumn<QByteArray>("wrapped");
    const QByteArray data = sample(64);
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("eight bytes") << QByteArray(8, '\x40');
    QTest::newRow("split 0.0") << assemble(data, 'b', 4, 0, 0.0);
    QTest::newRow("split negative") << assemble(data, 'b', 4, 3, -3.0 / Wire::SplitScale);
    QTest::newRow("split NaN") << assemble(data, 'b', 4, 3, std::nan(""));
    QTest::newRow("split infinite") << assemble(data, 'b', 4, 3, inf);
    // Neither 1e300 nor infinity fits an integer type, so the tail has to be range-checked as a
    // double before it is converted.
    QTest::newRow("split huge") << assemble(data, 'b', 4, 3, 1e300);
    // Data and trailer are 77 bytes, so 78 is the first split out of range.
    QTest::newRow("split past the end") << assemble(data, 'b', 4, 3, 78.0 / Wire::SplitScale);
    QTest::newRow("no data blocks") << assemble(QByteArray(), 'b', 4, 3);
    QTest::newRow("half a block") << assemble(data.left(16), 'b', 4, 3);
    // 48 bytes are three AES blocks but no multiple of 32, the unit that padding fills.
    QTest::newRow("not whole blocks") << assemble(data.left(48), 'b', 4, 3);
    QTest::newRow("pad 0") << assemble(data, 'b', 0, 3);
    QTest::newRow("pad 33") << assemble(data, 'b', 33, 3);
    QTest::newRow("pad negative") << assemble(data, 'b', -1, 3);
    QTest::newRow("pad beyond data") << assemble(data.left(32), 'b', 33, 3);
    // This row and the next hold the direct neighbours of the accepted range, a to j.
    QTest::newRow("selector k") << assemble(data, 'k', 4, 3);
    QTest::newRow("selector `") << assemble(data, '`', 4, 3);
    QTest::newRow("selector 0") << assemble(data, 0, 4, 3);
    QTest::newRow("trailer only") << assemble(QByteArray(), 'b', 1, 0).right(21);
    // Without its first byte the message has 95 bytes before the trailer instead of 96, no
    // multiple of 32.
    QTest::newRow("first byte lost") << wrapMessage(data).mid(1);
}

void TestMessageWrapping::malformedGivesEmpty()
{
    QFETCH(QByteArray, wrapped);
    QCOMPARE(unwrapMessage(wrapped), QByteArray());
}

void TestMessageWrapping::keyNeedsKnownSelector()
{
    for (char s = 'a'; s <= 'j'; ++s)
        QCOMPARE(buildMessageKey(5, 9, s).size(), 32);
    QVERIFY(buildMessageKey(5, 9, 'a') != buildMessageKey(9, 5, 'a'));
    QVERIFY(buildMessageKey(5, 9, 'a') != buildMessageKey(5, 9, 'b'));
    // An unknown selector is reported by an empty key.
    QVERIFY(buildMessageKey(5, 9, 'k').isEmpty());
}

void TestMessageWrapping::reverseInPlace()
{
    QByteArray data("abcde");
    reverseBytes(data);
    QCOMPARE(data, QByteArray("edcba"));
    QByteArray empty;
    reverseBytes(empty);
    QVERIFY(empty.isEmpty());
}

QTEST_MAIN(TestMessageWrapping)
#include "tst_messagewrapping.moc"
