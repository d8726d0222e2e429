/*
 * Tests FileServerList with binary server lists built in memory. blob() turns a few Server rows
 * into the stream that load() reads, and derives addresses, directories and limits from the id, so
 * a test can work out what to expect from the id alone. The load tests cover complete and cut
 * data; the find and choose tests cover lookup by id and the random draw by free space. Each test
 * fills a list of its own, so their order doesn't matter.
 */
#include <QDataStream>
#include <QtTest>

#include "core/fileserverlist.h"
#include "core/messagewrapping.h"

namespace {

// The values that vary between rows. The widths matter, because QDataStream writes a qint32 as
// four bytes and a qint64 as eight.
struct Server
{
    qint32 id;
    bool upload;
    qint64 space;
};

// Writes a server-list blob field by field, as the login host sends it.
QByteArray blob(const QList<Server> &servers, int cutLastBy = 0)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_0);
    out << qint8(3);
    for (const Server &s : servers) {
        // The upload limit is the id and the download limit its negative, so a reader that swaps
        // the two is caught: id 4 gives 4 and -4.
        out << s.id << wrapMessage("host" + QByteArray::number(s.id) + ":1,2")
            << wrapMessage("/base" + QByteArray::number(s.id)) << s.upload << true << qint32(s.id)
            << qint32(-s.id) << s.space;
    }
    // Backwards from the end lie eight bytes of free space, four each of download and upload
    // limit, and one per flag. A cut of 10 thus leaves two bytes of the download limit.
    data.chop(cutLastBy);
    return data;
}

} // namespace

class TestFileServerList : public QObject
{
    Q_OBJECT

private slots:
    void load_data();
    void load();
    void loadCutShort_data();
    void loadCutShort();
    void find();
    void choose_data();
    void choose();
    void chooseFromTooManyServers();
};

void TestFileServerList::load_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("count");
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("version only") << blob({}) << 0;
    QTest::newRow("one") << blob({{4, true, 100}}) << 1;
    QTest::newRow("three") << blob({{4, true, 100}, {5, false, 7}, {6, true, -1}}) << 3;
}

void TestFileServerList::load()
{
    QFETCH(QByteArray, data);
    QFETCH(int, count);
    FileServerList list;
    // The second load must replace these two entries, even when its data is empty.
    list.load(blob({{1, true, 1}, {2, true, 2}}));
    list.load(data);
    QCOMPARE(list.servers().size(), count);
    for (int i = 0; i < count; ++i) {
        const FileServerEntry &e = list.servers().at(i);
        const qint32 id = e.id;
        QCOMPARE(unwrapMessage(e.address), "host" + QByteArray::number(id) + ":1,2");
        QCOMPARE(unwrapMessage(e.baseDirectory), "/base" + QByteArray::number(id));
        QVERIFY(e.downloadEnabled);
        QCOMPARE(e.uploadLimit, id);
        QCOMPARE(e.downloadLimit, -id);
    }
}

void TestFileServerList::loadCutShort_data()
{
    QTest::addColumn<int>("cut");
    QTest::addColumn<qint32>("uploadLimit");
    QTest::addColumn<qint64>("space");
    QTest::addColumn<bool>("downloadEnabled");
    QTest::newRow("inside the free space") << 3 << qint32(9) << qint64(0) << true;
    QTest::newRow("inside the download limit") << 10 << qint32(9) << qint64(0) << true;
    // 16 bytes take away the free space and both limits. One byte more takes the download flag,
    // which then reads as false.
    QTest::newRow("after the flags") << 16 << qint32(0) << qint64(0) << true;
    QTest::newRow("after the upload flag") << 17 << qint32(0) << qint64(0) << false;
}

void TestFileServerList::loadCutShort()
{
    QFETCH(int, cut);
    QFETCH(qint32, uploadLimit);
    QFETCH(qint64, space);
    QFETCH(bool, downloadEnabled);
    FileServerList list;
    // The cut touches the last entry alone: server 8 must come out whole, and server 9 must stay
    // in the list in part.
    list.load(blob({{8, true, 50}, {9, true, 60}}, cut));
    QCOMPARE(list.servers().size(), 2);
    QCOMPARE(list.servers().at(0).freeSpace, qint64(50));
    const FileServerEntry &last = list.servers().at(1);
    QCOMPARE(last.id, 9);
    QCOMPARE(unwrapMessage(last.baseDirectory), QByteArray("/base9"));
    QVERIFY(last.uploadEnabled);
    QCOMPARE(last.downloadEnabled, downloadEnabled);
    QCOMPARE(last.uploadLimit, uploadLimit);
    QCOMPARE(last.freeSpace, space);
}

void TestFileServerList::find()
{
    FileServerList list;
    QVERIFY(list.find(1) == nullptr);
    list.load(blob({{3, true, 1}, {5, true, 2}, {5, true, 3}}));
    // With duplicate ids the first entry wins, so the space is 2 and not 3.
    QCOMPARE(list.find(5)->freeSpace, qint64(2));
    QCOMPARE(list.find(3), &list.servers().first());
    // An unknown id gives the first entry; null is left for the empty list.
    QCOMPARE(list.find(99), &list.servers().first());
    // The pointer leads into the list, so a write through it changes the stored entry.
    list.find(5)->freeSpace = 40;
    QCOMPARE(list.servers().at(1).freeSpace, qint64(40));
}

void TestFileServerList::choose_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QList<int>>("fitting");
    QTest::newRow("empty list") << QByteArray() << qint64(0) << QList<int>();
    QTest::newRow("equal is not enough") << blob({{1, true, 100}, {2, true, 100}, {3, true, 100}})
                                         << qint64(100) << QList<int>();
    QTest::newRow("only one fits") << blob({{1, true, 100}, {2, true, 500}, {3, true, 10}})
                                   << qint64(200) << QList<int>{2};
    QTest::newRow("upload disabled never chosen")
            << blob({{1, false, 1000}, {2, true, 300}, {3, false, 1000}}) << qint64(5)
            << QList<int>{2};
    QTest::newRow("no upload server") << blob({{1, false, 1000}}) << qint64(1) << QList<int>();
    QTest::newRow("two of four fit")
            << blob({{1, true, 10}, {2, true, 900}, {3, false, 900}, {4, true, 800}}) << qint64(50)
            << QList<int>{2, 4};
    QTest::newRow("all fit") << blob({{1, true, 10}, {2, true, 20}, {3, true, 30}}) << qint64(0)
                             << QList<int>{1, 2, 3};
}

// Every server that fits is chosen now and then, and no other ever.
void TestFileServerList::choose()
{
    QFETCH(QByteArray, data);
    QFETCH(qint64, size);
    QFETCH(QList<int>, fitting);
    FileServerList list;
    list.load(data);
    QSet<int> seen;
    // If the draw is even, 300 rounds miss one of three servers with a chance near (2/3)^300.
    for (int round = 0; round < 300; ++round) {
        const FileServerEntry chosen = list.choose(size);
        QCOMPARE(chosen.address.isEmpty(), fitting.isEmpty());
        if (!fitting.isEmpty())
            QVERIFY2(fitting.contains(chosen.id), qPrintable(QString::number(chosen.id)));
        seen.insert(chosen.id);
    }
    // Without a fit, choose() must return the same id each round, so the set holds one id rather
    // than none.
    QCOMPARE(seen.size(), qMax(1, int(fitting.size())));
}

// More servers than the random draw has distinct values: a list of them that all lack the
// room must still come back empty.
void TestFileServerList::chooseFromTooManyServers()
{
    QList<Server> servers;
    for (int id = 1; id <= 40000; ++id)
        servers.append({id, true, 10});
    FileServerList list;
    list.load(blob(servers));
    QCOMPARE(list.servers().size(), 40000);
    QVERIFY(list.choose(10).address.isEmpty());
    // Now the last server alone has more than 10 free, so a single draw must reach it.
    servers[39999].space = 11;
    list.load(blob(servers));
    QCOMPARE(list.choose(10).id, 40000);
}

QTEST_MAIN(TestFileServerList)
#include "tst_fileserverlist.moc"
