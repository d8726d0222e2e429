#include "core/ratecontroller.h"
#include "core/rctcpsocket.h"

#include <QTcpServer>
#include <QtTest>

#include <memory>

namespace {
const int WaitMs = 10000;

// Like QTest::qWaitFor, but wakes on the next event instead of sleeping in 10 ms steps, which
// would dominate hundreds of simulated passes.
template<typename Predicate>
bool waitFor(Predicate predicate, int timeout)
{
    QElapsedTimer timer;
    timer.start();
    while (!predicate()) {
        if (timer.elapsed() > timeout)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// One rate-limited client connected over loopback to a plain peer socket that feeds it data
// and counts what it receives.
struct Link
{
    QTcpServer server;
    RcTcpSocket client;
    QTcpSocket *peer = nullptr;
    qint64 peerReceived = 0;
    qint64 clientRead = 0;
    qint64 clientFlushed = 0;

    bool open(RateController *controller)
    {
        if (!server.listen(QHostAddress::LocalHost, 0))
            return false;
        QObject::connect(&client, &QAbstractSocket::connected, controller, [this, controller] {
            controller->addSocket(&client);
        });
        QObject::connect(
                &client, &QAbstractSocket::bytesWritten, [this](qint64 n) { clientFlushed += n; });
        client.connectToHost(QStringLiteral("127.0.0.1"), server.serverPort());
        if (!waitFor([this] { return server.hasPendingConnections(); }, WaitMs))
            return false;
        peer = server.nextPendingConnection();
        QObject::connect(
                peer, &QIODevice::readyRead, [this] { peerReceived += peer->readAll().size(); });
        return waitFor([this] { return client.state() == QAbstractSocket::ConnectedState; },
                       WaitMs);
    }

    // Keeps at least `amount` bytes queued on each side so a pass never runs short of data.
    void topUp(qint64 amount)
    {
        static const QByteArray block(65536, 'k');
        while (peer->bytesToWrite() < amount)
            peer->write(block);
        while (client.bytesToWrite() - client.socketBytesToWrite() < amount)
            client.write(block);
    }

    void readClient() { clientRead += client.readAll().size(); }
};
} // namespace

class TestRateController : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void limitsOfZeroOrLessMeanNoLimit();
    void averageStaysAtLimit_data();
    void averageStaysAtLimit();
    void twoSocketsShareOneBudget();
    void firstPassAfterIdleUsesOneSecond();
    void loweringDownloadLimitHandsOverBufferedBytes_data();
    void loweringDownloadLimitHandsOverBufferedBytes();

private:
    // Runs passes 50 simulated ms apart until the clock has advanced `ms`, each once the
    // loopback has delivered what the pass may need.
    bool runPasses(const QList<Link *> &links, qint64 ms, int limit);
    bool primeStopWatch(Link &link);

    std::unique_ptr<RateController> m_controller;
    qint64 m_now = 0;
};

void TestRateController::init()
{
    m_now = 1000000;
    m_controller.reset(new RateController);
    m_controller->setClock([this] { return m_now; });
}

void TestRateController::limitsOfZeroOrLessMeanNoLimit()
{
    m_controller->setUploadLimit(1000);
    m_controller->setDownloadLimit(2000);
    QCOMPARE(m_controller->uploadLimit(), 1000);
    QCOMPARE(m_controller->downloadLimit(), 2000);
    m_controller->setUploadLimit(0);
    m_controller->setDownloadLimit(-7);
    QCOMPARE(m_controller->uploadLimit(), RateController::NoLimit);
    QCOMPARE(m_controller->downloadLimit(), 52428800);
}

bool TestRateController::runPasses(const QList<Link *> &links, qint64 ms, int limit)
{
    const qint64 perPass = qint64(limit) * 50 / 1000;
    for (qint64 t = 0; t < ms; t += 50) {
        for (Link *link : links)
            link->topUp(2 * perPass);
        const bool ready = waitFor(
                [&] {
                    for (Link *link : links) {
                        if (link->client.socketBytesAvailable() < perPass
                            || link->client.socketBytesToWrite() > 0)
                            return false;
                    }
                    return true;
                },
                WaitMs);
        if (!ready)
            return false;
        m_now += 50;
        m_controller->transfer();
        for (Link *link : links)
            link->readClient();
    }
    return waitFor(
            [&] {
                for (Link *link : links) {
                    if (link->client.socketBytesToWrite() > 0)
                        return false;
                }
                return true;
            },
            WaitMs);
}

// The first pass that finds work takes a full second; tests start counting after it.
bool TestRateController::primeStopWatch(Link &link)
{
    link.peer->write("x");
    const bool moved = waitFor([&] { return link.client.bytesAvailable() > 0; }, WaitMs);
    link.client.readAll();
    return moved;
}

void TestRateController::averageStaysAtLimit_data()
{
    QTest::addColumn<int>("limit");
    QTest::newRow("low") << 10240;
    QTest::newRow("medium") << 262144;
    QTest::newRow("high") << 4194304;
}

void TestRateController::averageStaysAtLimit()
{
    QFETCH(int, limit);
    m_controller->setUploadLimit(limit);
    m_controller->setDownloadLimit(limit);
    Link link;
    QVERIFY(link.open(m_controller.get()));
    QVERIFY(primeStopWatch(link));
    const qint64 readBefore = link.clientRead;
    const qint64 flushedBefore = link.clientFlushed;

    QVERIFY(runPasses({&link}, 10000, limit));

    const double expected = 10.0 * limit;
    QVERIFY2(qAbs((link.clientRead - readBefore) / expected - 1) < 0.02,
             qPrintable(QString::number(link.clientRead - readBefore)));
    QVERIFY2(qAbs((link.clientFlushed - flushedBefore) / expected - 1) < 0.02,
             qPrintable(QString::number(link.clientFlushed - flushedBefore)));
}

void TestRateController::twoSocketsShareOneBudget()
{
    const int limit = 1048576;
    m_controller->setUploadLimit(limit);
    m_controller->setDownloadLimit(limit);
    Link a;
    Link b;
    QVERIFY(a.open(m_controller.get()));
    QVERIFY(b.open(m_controller.get()));
    QVERIFY(primeStopWatch(a));
    b.readClient();
    const qint64 aBefore = a.clientRead;
    const qint64 bBefore = b.clientRead;
    const qint64 aUp = a.clientFlushed;
    const qint64 bUp = b.clientFlushed;

    QVERIFY(runPasses({&a, &b}, 5000, limit / 2));

    const double half = 2.5 * limit;
    for (qint64 moved : {a.clientRead - aBefore,
                         b.clientRead - bBefore,
                         a.clientFlushed - aUp,
                         b.clientFlushed - bUp})
        QVERIFY2(qAbs(moved / half - 1) < 0.05, qPrintable(QString::number(moved)));
}

void TestRateController::firstPassAfterIdleUsesOneSecond()
{
    const int limit = 65536;
    m_controller->setDownloadLimit(limit);
    Link link;
    QVERIFY(link.open(m_controller.get()));
    QVERIFY(primeStopWatch(link));
    link.peer->write(QByteArray(3 * limit, 'i'));
    QTRY_COMPARE_WITH_TIMEOUT(link.client.socketBytesAvailable(), qint64(3 * limit), WaitMs);

    m_now += 5000;
    m_controller->transfer();

    QCOMPARE(link.client.bytesAvailable(), qint64(limit));
}

void TestRateController::loweringDownloadLimitHandsOverBufferedBytes_data()
{
    QTest::addColumn<int>("newLimit");
    QTest::addColumn<qint64>("handedOver");
    // Asked to move 2 x (409600 - 40960) bytes, more than the buffer holds: all of it moves.
    QTest::newRow("to a tenth") << 10240 << qint64(409600);
    QTest::newRow("to four fifths") << 81920 << qint64(2 * (409600 - 327680));
}

void TestRateController::loweringDownloadLimitHandsOverBufferedBytes()
{
    QFETCH(int, newLimit);
    QFETCH(qint64, handedOver);
    m_controller->setDownloadLimit(102400);
    Link link;
    QVERIFY(link.open(m_controller.get()));
    QVERIFY(primeStopWatch(link));
    QTRY_COMPARE_WITH_TIMEOUT(link.client.socketReadBufferSize(), qint64(409600), WaitMs);
    link.peer->write(QByteArray(600000, 'l'));
    QTRY_COMPARE_WITH_TIMEOUT(link.client.socketBytesAvailable(), qint64(409600), WaitMs);

    QSignalSpy readyRead(&link.client, &QIODevice::readyRead);
    m_controller->setDownloadLimit(newLimit);

    QCOMPARE(link.client.bytesAvailable(), handedOver);
    QCOMPARE(readyRead.count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(link.client.socketReadBufferSize(), 4 * qint64(newLimit), WaitMs);
}

QTEST_MAIN(TestRateController)
#include "tst_ratecontroller.moc"
