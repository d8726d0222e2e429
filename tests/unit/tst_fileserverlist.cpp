#include <QDataStream>
#include <QtTest>

#include "core/fileserverlist.h"
#include "core/messagewrapping.h"

namespace {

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
        out << s.id << wrapMessage("host" + QByteArray::number(s.id) + ":1,2")
            << wrapMessage("/base" + QByteArray::number(s.id)) << s.upload << true << qint32(s.id)
            << qint32(-s.id) << s.space;
    }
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
    QCOMPARE(list.find(5)->freeSpace, qint64(2));
    QCOMPARE(list.find(3), &list.servers().first());
    QCOMPARE(list.find(99), &list.servers().first());
    list.find(5)->freeSpace = 40;
    QCOMPARE(list.servers().at(1).freeSpace, qint64(40));
}

void TestFileServerList::choose_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("expected");
    QTest::newRow("empty list") << QByteArray() << qint64(0) << 0;
    QTest::newRow("equal is not enough")
            << blob({{1, true, 100}, {2, true, 100}, {3, true, 100}}) << qint64(100) << 0;
    QTest::newRow("only one fits")
            << blob({{1, true, 100}, {2, true, 500}, {3, true, 10}}) << qint64(200) << 2;
    QTest::newRow("upload disabled never chosen")
            << blob({{1, false, 1000}, {2, true, 300}, {3, false, 1000}}) << qint64(5) << 2;
    QTest::newRow("no upload server") << blob({{1, false, 1000}}) << qint64(1) << 0;
}

void TestFileServerList::choose()
{
    QFETCH(QByteArray, data);
    QFETCH(qint64, size);
    QFETCH(int, expected);
    FileServerList list;
    list.load(data);
    for (int round = 0; round < 50; ++round) {
        const FileServerEntry chosen = list.choose(size);
        QCOMPARE(chosen.id, expected);
        QCOMPARE(chosen.address.isEmpty(), expected == 0);
    }
}

QTEST_MAIN(TestFileServerList)
#include "tst_fileserverlist.moc"
