#include "core/ratecontroller.h"
#include "core/rctcpsocket.h"

#include <QTcpServer>
#include <QtTest>

#include <functional>
#include <memory>
#include <random>

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include "bytetrace.h"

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
    qint64 peerWritten = 0;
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

    // Bytes the peer sent that the controller has not yet moved to the client's reader.
    qint64 unmoved() const { return peerWritten - clientRead - client.bytesAvailable(); }

    // Keeps at least `amount` bytes queued on each side so a pass never runs short of data;
    // counted from what the controller has yet to move, whatever the peer has sent.
    void topUp(qint64 amount)
    {
        static const QByteArray block(65536, 'k');
        for (; unmoved() < amount; peerWritten += block.size())
            peer->write(block);
        while (client.bytesToWrite() - client.socketBytesToWrite() < amount)
            client.write(block);
    }

    void readClient() { clientRead += client.readAll().size(); }

    // Keeps at least `amount` bytes in the peer's own buffer, so that its kernel always has more
    // to send than the client's window lets through.
    void keepPeerAhead(qint64 amount)
    {
        static const QByteArray block(1 << 20, 'w');
        for (; peer->bytesToWrite() < amount; peerWritten += block.size())
            peer->write(block);
    }

    // Bytes the peer's kernel holds and may not send yet: the client's window is shut.
    qint64 peerUnsent() const
    {
        int unsent = 0;
        return ioctl(int(peer->socketDescriptor()), SIOCOUTQNSD, &unsent) == 0 ? unsent : 0;
    }
};
// The client's own kernel socket, found by its address: the window the kernel may offer is its
// clamp, within what its receive buffer holds (about half of it, the rest being overhead).
qint64 offeredWindowBound(const RcTcpSocket &client)
{
    for (int fd = 3; fd < 1024; ++fd) {
        sockaddr_in local{};
        socklen_t length = sizeof local;
        if (::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &length) != 0
            || local.sin_family != AF_INET || ntohs(local.sin_port) != client.localPort())
            continue;
        int clamp = 0;
        int buffer = 0;
        length = sizeof clamp;
        ::getsockopt(fd, IPPROTO_TCP, TCP_WINDOW_CLAMP, &clamp, &length);
        length = sizeof buffer;
        ::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, &length);
        return qMin<qint64>(clamp, buffer / 2);
    }
    return -1;
}

qint64 handSetReceiveCeiling()
{
    QFile file(QStringLiteral("/proc/sys/net/core/rmem_max"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
}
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
    void firstPassAfterIdleMovesOneInterval_data();
    void firstPassAfterIdleMovesOneInterval();
    void limitSetOnARunningTransferHasAFullSecond_data();
    void limitSetOnARunningTransferHasAFullSecond();
    void heldUploadStartsAgainByItself();
    void unusedBudgetCarriesOverWhileDataWait();
    void noSecondAboveTheLimitAfterAnIdleSpell_data();
    void noSecondAboveTheLimitAfterAnIdleSpell();
    void noSecondAboveTheLimitWithALateTimer_data();
    void noSecondAboveTheLimitWithALateTimer();
    void noLimitHoldsOnlyWhatAPassMoves();
    void noLimitKeepsWhatALatePassCaughtUp();
    void limitAfterConnectingLeavesRoomForArrivingSegments();
    void raisedLimitOpensTheWindowAtOnce_data();
    void raisedLimitOpensTheWindowAtOnce();
    void fittedBufferOnlyForABoundedWindow();
    void heldSurplusLeavesWhatTwoPassesRead_data();
    void heldSurplusLeavesWhatTwoPassesRead();
    void noByteLostToALowerLimitOrADrop();
    void unsentUploadStaysUnderItsCap_data();
    void unsentUploadStaysUnderItsCap();

private:
    // Runs passes one interval of simulated time apart, unless `step` says otherwise, until the
    // clock has advanced `ms`, each once the loopback has delivered what the pass may need;
    // records the first link's bytes read.
    bool runPasses(const QList<Link *> &links,
                   qint64 ms,
                   int limit,
                   const std::function<qint64()> &step = {});
    bool waitForArrivals(const QList<Link *> &links, qint64 wanted, qint64 topUp);
    bool primeStopWatch(Link &link);
    qint64 busiestSecond() const;

    std::unique_ptr<RateController> m_controller;
    qint64 m_now = 0;
    // Simulated time and the first link's bytes read after each pass.
    QVector<QPair<qint64, qint64>> m_trace;
};

void TestRateController::init()
{
    m_now = 1000000;
    m_trace.clear();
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

bool TestRateController::runPasses(const QList<Link *> &links,
                                   qint64 ms,
                                   int limit,
                                   const std::function<qint64()> &step)
{
    // A pass after a late timer may take what the bucket holds.
    const qint64 wanted = RateController::allowanceCap(limit);
    for (qint64 t = 0; t < ms;) {
        const qint64 gap = step ? step() : RateController::PassInterval;
        t += gap;
        // Topped up while waiting, as the controller's own timer may move bytes meanwhile.
        const bool ready = waitForArrivals(links, wanted, 2 * wanted);
        if (!ready)
            return false;
        // What the controller's own timer moved meanwhile, it moved at the time of the last pass.
        m_trace.append({m_now, links.first()->clientRead + links.first()->client.bytesAvailable()});
        m_now += gap;
        m_controller->transfer();
        for (Link *link : links)
            link->readClient();
        m_trace.append({m_now, links.first()->clientRead});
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

// Waits until each link's kernel holds `wanted` bytes or all its window lets in: at a high limit
// the kernel's auto-tuned buffer may hold less than two passes. A window is taken as shut only
// while the peer's kernel holds bytes back, so a slow event loop on the peer's side (it hands
// its kernel a block per write notification) does not pass for a full window. The upload side
// waits until the kernel has sent what it was handed, or a pass would find the unsent cap
// reached while the peer's reader lags and hand over less than its budget.
bool TestRateController::waitForArrivals(const QList<Link *> &links, qint64 wanted, qint64 topUp)
{
    QElapsedTimer steady;
    qint64 lastQueued = -1;
    return waitFor(
            [&] {
                qint64 queued = 0;
                bool full = true;
                bool shut = true;
                for (Link *link : links) {
                    if (topUp > 0)
                        link->topUp(topUp);
                    if (link->client.socketBytesUnsent() > 0)
                        return false;
                    const qint64 held = link->client.socketBytesAvailable();
                    queued += held;
                    full = full && held >= wanted;
                    shut = shut && (held >= wanted || link->peerUnsent() > 0);
                }
                if (queued != lastQueued) {
                    lastQueued = queued;
                    steady.start();
                }
                // Bytes the window has let in may still be on their way through the loopback.
                return full || (shut && steady.elapsed() >= 5);
            },
            WaitMs);
}

// The controller's own pass moves a byte an interval on; tests start counting after it.
bool TestRateController::primeStopWatch(Link &link)
{
    m_now += RateController::PassInterval;
    link.peer->write("x");
    const bool moved = waitFor([&] { return link.client.bytesAvailable() > 0; }, WaitMs);
    link.client.readAll();
    return moved;
}

// The most the first link read within any second of simulated time, from the trace.
qint64 TestRateController::busiestSecond() const
{
    qint64 best = 0;
    for (int start = 1; start < m_trace.size(); ++start) {
        const qint64 before = m_trace.at(start - 1).second;
        for (int end = start; end < m_trace.size(); ++end) {
            // From the sample before the window, so that a long gap (an idle spell) is not
            // counted as one pass.
            if (m_trace.at(end).first - m_trace.at(start - 1).first > 1000)
                break;
            best = qMax(best, m_trace.at(end).second - before);
        }
    }
    return best;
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

void TestRateController::firstPassAfterIdleMovesOneInterval_data()
{
    QTest::addColumn<int>("idleMs");
    QTest::newRow("a short lull") << 150;
    QTest::newRow("under a second") << 600;
    QTest::newRow("a long idle spell") << 5000;
}

// An idle controller saves nothing up: the first pass after it moves one interval's budget,
// however long the idle spell and whatever an earlier pass left unused. A pass held up while
// data wait catches up, but no further than the bucket holds.
void TestRateController::firstPassAfterIdleMovesOneInterval()
{
    QFETCH(int, idleMs);
    const int limit = 65536;
    const qint64 perPass = qint64(limit) * RateController::PassInterval / 1000;
    m_controller->setDownloadLimit(limit);
    Link link;
    QVERIFY(link.open(m_controller.get()));
    QVERIFY(primeStopWatch(link));
    m_now += idleMs;
    link.peer->write(QByteArray(3 * limit, 'i'));
    QVERIFY(waitFor([&] { return link.client.bytesAvailable() > 0; }, WaitMs));
    QVERIFY(waitFor([&] { return link.client.socketBytesAvailable() > 2 * perPass; }, WaitMs));
    QCOMPARE(link.client.bytesAvailable(), perPass);

    link.readClient();
    m_now += 5000;
    m_controller->transfer();
    QCOMPARE(link.client.bytesAvailable(), RateController::allowanceCap(limit));
}

void TestRateController::limitSetOnARunningTransferHasAFullSecond_data()
{
    QTest::addColumn<bool>("upload");
    QTest::newRow("download") << false;
    QTest::newRow("upload") << true;
}

// What an unlimited transfer moved in the last second is no part of a limit's first second:
// counted in, it would leave the limit nothing to move for a second.
void TestRateController::limitSetOnARunningTransferHasAFullSecond()
{
    QFETCH(bool, upload);
    const int limit = 65536;
    Link link;
    QVERIFY(link.open(m_controller.get()));
    QVERIFY(primeStopWatch(link));
    QVERIFY(runPasses({&link}, 500, RateController::NoLimit));
    const auto moved = [&] { return upload ? link.clientFlushed : link.clientRead; };
    const qint64 before = moved();
    if (upload)
        m_controller->setUploadLimit(limit);
    else
        m_controller->setDownloadLimit(limit);

    QVERIFY(runPasses({&link}, 1000, limit));

    QVERIFY2(moved() - before >= limit / 2, qPrintable(QString::number(moved() - before)));
}

// A peer that stops reading fills the kernel until the upload may hand over no more. No signal
// tells when the peer reads again, so the passes must go on while the upload is held: judged by
// the controller's own timer, on the real clock.
void TestRateController::heldUploadStartsAgainByItself()
{
    const int limit = 20971520;
    const qint64 cap = RateController::unsentCap(limit);
    m_controller->setClock({});
    m_controller->setUploadLimit(limit);
    Link link;
    QVERIFY(link.open(m_controller.get()));
    QObject::disconnect(link.peer, &QIODevice::readyRead, nullptr, nullptr);
    link.peer->setReadBufferSize(4096);
    link.client.write(QByteArray(64 << 20, 'h'));
    QVERIFY(waitFor([&] { return link.client.socketBytesUnsent() >= cap - cap / 10; }, WaitMs));
    // Passes that found the upload held would have stopped by now.
    QTest::qWait(10 * RateController::PassInterval);
    const auto outgoing
            = [&] { return link.client.bytesToWrite() - link.client.socketBytesToWrite(); };
    const qint64 held = outgoing();

    link.peer->setReadBufferSize(0);
    QObject::connect(link.peer, &QIODevice::readyRead, [&] { link.peer->readAll(); });
    link.peer->readAll();

    QVERIFY2(waitFor([&] { return outgoing() < held - 4 * cap; }, WaitMs),
             qPrintable(QStringLiteral("%1 of %2 bytes still waiting").arg(outgoing()).arg(held)));
}

// A pass that finds less in the kernel than it may move, the sender's next segment still on its
// way, keeps the rest for the next pass while data wait: otherwise a download whose segments
// come in bursts loses part of every pass to the gaps between them.
void TestRateController::unusedBudgetCarriesOverWhileDataWait()
{
    const int limit = 65536;
    const qint64 perPass = qint64(limit) * RateController::PassInterval / 1000;
    m_controller->setDownloadLimit(limit);
    Link link;
    QVERIFY(link.open(m_controller.get()));
    QVERIFY(primeStopWatch(link));
    const qint64 few = perPass / 4;
    link.peer->write(QByteArray(int(few), 'c'));
    QVERIFY(waitFor([&] { return link.client.bytesAvailable() == few; }, WaitMs));
    link.readClient();

    link.peer->write(QByteArray(4 * limit, 'c'));
    QVERIFY(waitFor([&] { return link.client.socketBytesAvailable() > 3 * perPass; }, WaitMs));
    m_now += RateController::PassInterval;
    m_controller->transfer();
    link.readClient();
    // With the primer's byte, all came out of two passes' budgets.
    QCOMPARE(link.clientRead + 1, 2 * perPass);
}

void TestRateController::noSecondAboveTheLimitAfterAnIdleSpell_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("idleMs");
    for (int limit : {65536, 1048576, 20971520}) {
        for (int idle : {300, 600, 1000})
            QTest::addRow("%d B/s, %d ms", limit, idle) << limit << idle;
    }
}

void TestRateController::noSecondAboveTheLimitAfterAnIdleSpell()
{
    QFETCH(int, limit);
    QFETCH(int, idleMs);
    m_controller->setDownloadLimit(limit);
    Link link;
    QVERIFY(link.open(m_controller.get()));
    m_trace.append({m_now, 0});
    QVERIFY(runPasses({&link}, 1000, limit));
    // No pass for a while, as when the event loop was busy elsewhere, while data wait.
    m_now += idleMs;
    QVERIFY(runPasses({&link}, 2000, limit));

    QVERIFY2(busiestSecond() <= 1.05 * limit, qPrintable(QString::number(busiestSecond())));
    // Besides the flow's own time, the bucket hands out the first pass's grant and, after the
    // idle spell, the pass its cap holds beyond one; the controller's timer may run either
    // before the test's next pass does.
    const qint64 flowMs = m_trace.last().first - m_trace.first().first - idleMs;
    const double expected = (flowMs + 100) / 1000.0 * limit;
    QVERIFY2(qAbs(link.clientRead / expected - 1) < 0.05,
             qPrintable(QString::number(link.clientRead / expected)));
}

void TestRateController::noSecondAboveTheLimitWithALateTimer_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("minGap");
    QTest::addColumn<int>("maxGap");
    QTest::addColumn<bool>("clockLags");
    QTest::newRow("64 KB/s") << 65536 << 20 << 80 << false;
    QTest::newRow("20 MB/s") << 20971520 << 20 << 80 << false;
    QTest::newRow("64 KB/s, lagging clock") << 65536 << 49 << 51 << true;
    QTest::newRow("1 MB/s, lagging clock") << 1048576 << 49 << 51 << true;
}

// Passes 20 to 80 ms apart, as a busy event loop runs them: the bucket catches up on the late
// ones, losing under 1 % of the rate, yet no window of one second, wherever it starts, carries
// more than 5 % above the limit. The controller's millisecond clock may read a millisecond
// behind the one the moves are timed by, as two clocks truncated at different phases do.
void TestRateController::noSecondAboveTheLimitWithALateTimer()
{
    QFETCH(int, limit);
    QFETCH(int, minGap);
    QFETCH(int, maxGap);
    QFETCH(bool, clockLags);
    qint64 lag = 0;
    m_controller->setClock([this, &lag] { return m_now - lag; });
    m_controller->setDownloadLimit(limit);
    Link link;
    QVERIFY(link.open(m_controller.get()));
    std::minstd_rand random(7);
    const qint64 start = m_now;
    QVERIFY(runPasses({&link}, 10000, limit, [&] {
        lag = clockLags ? qint64(random() % 2) : 0;
        return minGap + qint64(random() % (maxGap - minGap + 1));
    }));
    m_controller->setClock([this] { return m_now; });

    ByteTrace trace;
    for (const auto &pass : qAsConst(m_trace))
        trace.add(pass.first - start, pass.second);
    QVERIFY2(trace.busiestSecond() <= 1.05 * limit,
             qPrintable(QString::number(trace.busiestSecond())));
    const double average = trace.total() / (trace.lastMs() / 1000.0) / limit;
    QVERIFY2(qAbs(average - 1) < 0.01, qPrintable(QString::number(average)));
}

// Without a limit the program holds no more of a download than a pass may move: the rest waits
// in the kernel, whose window holds the sender back, so a fast server cannot fill memory with
// most of a file.
void TestRateController::noLimitHoldsOnlyWhatAPassMoves()
{
    const qint64 cap = RateController::allowanceCap(RateController::NoLimit);
    const qint64 total = qint64(256) << 20;
    Link link;
    QVERIFY(link.open(m_controller.get()));
    const QByteArray block(1 << 20, 'n');
    qint64 written = 0;
    for (; written < 64 * block.size(); written += block.size())
        link.peer->write(block);
    QTest::qWait(300);
    QVERIFY2(link.peer->bytesToWrite() > 32 * block.size(),
             qPrintable(QString::number(link.peer->bytesToWrite())));
    qint64 largest = 0;
    while (link.clientRead < total) {
        for (; written < total && link.peer->bytesToWrite() < 8 * block.size();
             written += block.size())
            link.peer->write(block);
        const qint64 left = total - link.clientRead - link.client.bytesAvailable();
        QVERIFY(waitForArrivals({&link}, qMin(cap / 2, left), 0));
        m_now += 50;
        m_controller->transfer();
        largest = qMax(largest, link.client.bytesAvailable());
        link.readClient();
    }
    // A pass's budget, and the bucket's rest that the controller's own timer moved meanwhile.
    QVERIFY2(largest <= cap + cap / 2, qPrintable(QString::number(largest)));
    QCOMPARE(link.clientRead, total);
}

// Without a limit only the bucket holds the rate: a second that starts with a pass catching up
// on a late timer may carry more than the limit and a pass, and a limit's one-second window
// would then hold a pass back a second later.
void TestRateController::noLimitKeepsWhatALatePassCaughtUp()
{
    const qint64 perPass = qint64(RateController::NoLimit) * RateController::PassInterval / 1000;
    Link link;
    QVERIFY(link.open(m_controller.get()));
    QVERIFY(primeStopWatch(link));
    m_now += RateController::PassInterval;
    QVERIFY(runPasses({&link}, 1500, RateController::NoLimit));

    qint64 smallest = perPass;
    for (int i = 1; i < m_trace.size(); i += 2)
        smallest = qMin(smallest, m_trace.at(i).second - m_trace.at(i - 1).second);
    QVERIFY2(smallest > perPass / 2, qPrintable(QString::number(smallest)));
}

// The program hands a limit over while the connection stands, after loopback has grown its
// segments to tens of kilobytes. The kernel must still take in more than one of them while the
// controller holds the reader back, or the sender, which sends nothing larger than the window,
// waits on window probes and the download runs at a fraction of the limit.
void TestRateController::limitAfterConnectingLeavesRoomForArrivingSegments()
{
    Link link;
    QVERIFY(link.open(m_controller.get()));
    const QByteArray block(1 << 20, 'w');
    const qint64 grown = 8 * block.size();
    for (int i = 0; i < 8; ++i)
        link.peer->write(block);
    while (link.clientRead < grown) {
        QVERIFY(waitFor(
                [&] {
                    return link.client.socketBytesAvailable() > 0
                            || link.client.bytesAvailable() > 0;
                },
                WaitMs));
        m_now += 50;
        m_controller->transfer();
        link.readClient();
    }
    const int segment = link.client.linkInfo().arrivingSegment;
    QVERIFY(segment > 0);

    m_controller->setDownloadLimit(65536);
    // The simulated clock stands, so passes move next to nothing. The kernel never takes back
    // the window it offered, and a buffer grown to megabytes before the limit keeps offering
    // more until it is full: the peer keeps writing until its kernel holds bytes back. From then
    // on, what the kernel takes in is what the window at the limit lets through.
    const qint64 ahead = 4 * block.size();
    QElapsedTimer steady;
    qint64 lastHeld = -1;
    QVERIFY(waitFor(
            [&] {
                link.keepPeerAhead(ahead);
                const qint64 held = link.client.socketBytesAvailable();
                if (held != lastHeld || link.peerUnsent() == 0) {
                    lastHeld = held;
                    steady.start();
                }
                return steady.elapsed() >= 200;
            },
            WaitMs));
    // Reading lets the peer's kernel send on into the reopened window while the read lasts;
    // what the peer's own buffer holds follows once the event loop runs.
    link.client.drainSocket();
    link.readClient();
    const bool room = waitFor(
            [&] {
                link.keepPeerAhead(ahead);
                return link.client.socketBytesAvailable() >= 2 * qint64(segment);
            },
            WaitMs);
    QVERIFY2(room,
             qPrintable(QStringLiteral("%1 bytes held, %2 held back by the peer, segments of %3")
                                .arg(link.client.socketBytesAvailable())
                                .arg(link.peerUnsent())
                                .arg(segment)));
}

void TestRateController::heldSurplusLeavesWhatTwoPassesRead_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("segment");
    QTest::addColumn<int>("roundTripUs");
    QTest::newRow("5 MB/s over loopback") << 5 * 1048576 << 65483 << 50;
    QTest::newRow("20 MB/s over loopback") << 20 * 1048576 << 65483 << 50;
    QTest::newRow("1 MB/s over 20 ms, link segments") << 1048576 << 1448 << 20000;
    QTest::newRow("5 MB/s over 100 ms, link segments") << 5 * 1048576 << 1448 << 100000;
    QTest::newRow("64 KB/s over 20 ms, link segments") << 65536 << 1448 << 20000;
    QTest::newRow("64 KB/s over loopback") << 65536 << 65483 << 50;
}

// A surplus in a buffer grown before the limit drains: the window carries less than the limit
// over the round trip, never under one segment. What the next two passes read is no surplus,
// nor are a few segments: on a short link a pass would find the socket empty and lose its
// budget, and the download would run below its limit. A buffer that fits the window is not
// shrunk while it fills: the link would carry the trickle a small window lets through above the
// limit for seconds.
void TestRateController::heldSurplusLeavesWhatTwoPassesRead()
{
    QFETCH(int, limit);
    QFETCH(int, segment);
    QFETCH(int, roundTripUs);
    RcTcpSocket::LinkInfo link;
    link.arrivingSegment = segment;
    link.roundTripUs = roundTripUs;
    // A buffer grown before the limit came, which may not shrink while it holds so much.
    link.fittedBuffer = false;
    const int open = RateController::windowClampFor(limit, link);
    link.unread = 64 * qint64(open);
    const int window = RateController::windowClampFor(limit, link);
    QVERIFY(window >= segment);
    QVERIFY2(window == segment || window < qint64(limit) * roundTripUs / 1000000,
             qPrintable(QStringLiteral("window %1 of %2").arg(window).arg(open)));
    QVERIFY(window < open);
    // What two passes read, or two segments, waiting are no surplus.
    for (qint64 waiting :
         {qint64(limit) * 2 * RateController::PassInterval / 1000, 2 * qint64(segment)}) {
        link.unread = waiting;
        QCOMPARE(RateController::windowClampFor(limit, link), open);
    }
    // Nor is what a buffer fitted to the window holds: it closes the window by itself once full.
    link.fittedBuffer = true;
    link.unread = RcTcpSocket::fittedReceiveBuffer(open);
    QCOMPARE(RateController::windowClampFor(limit, link), open);
}

void TestRateController::raisedLimitOpensTheWindowAtOnce_data()
{
    QTest::addColumn<int>("to");
    QTest::newRow("raised") << 20971520;
    QTest::newRow("lifted") << 0;
}

// A download read at a limit keeps the kernel's queue full, and the kernel grows its buffer only
// for a reader that empties it: a raised or lifted limit must find a window it can use at once.
void TestRateController::raisedLimitOpensTheWindowAtOnce()
{
    QFETCH(int, to);
    m_controller->setDownloadLimit(65536);
    Link link;
    QVERIFY(link.open(m_controller.get()));
    link.keepPeerAhead(1 << 20);
    QVERIFY(waitFor([&] { return link.client.socketBytesAvailable() > 0; }, WaitMs));
    const qint64 before = offeredWindowBound(link.client);
    QVERIFY2(before > 0 && before < (1 << 20), qPrintable(QString::number(before)));

    m_controller->setDownloadLimit(to);
    // Two passes at 20 MB/s on a link without a round trip, or the buffer the system allows.
    const qint64 wanted = qMin<qint64>(1 << 20, handSetReceiveCeiling());
    const qint64 after = offeredWindowBound(link.client);
    QVERIFY2(after >= wanted, qPrintable(QStringLiteral("%1 < %2").arg(after).arg(wanted)));
}

void TestRateController::noByteLostToALowerLimitOrADrop()
{
    m_controller->setDownloadLimit(20971520);
    Link link;
    QVERIFY(link.open(m_controller.get()));
    QByteArray data(6 << 20, Qt::Uninitialized);
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 31 + i / 4096);
    QByteArray got;
    QObject::disconnect(&link.client, nullptr, nullptr, nullptr);
    QObject::connect(&link.client, &QIODevice::readyRead, [&] { got += link.client.readAll(); });
    link.peer->write(data);
    // The server drops the connection right after its last byte.
    link.peer->disconnectFromHost();
    auto connected = [&] { return link.client.state() == QAbstractSocket::ConnectedState; };
    auto pass = [&] {
        const bool ready = waitFor(
                [&] { return link.client.socketBytesAvailable() > 0 || !connected(); }, WaitMs);
        m_now += 50;
        m_controller->transfer();
        return ready;
    };
    for (int i = 0; i < 2; ++i)
        QVERIFY(pass());
    m_controller->setDownloadLimit(1048576);
    QVERIFY(got.size() < data.size());
    // The end reaches the reader only once passes at the lower limit have moved the last byte.
    while (connected())
        QVERIFY(pass());
    got += link.client.readAll();
    QCOMPARE(got.size(), data.size());
    QVERIFY(got == data);
}

void TestRateController::unsentUploadStaysUnderItsCap_data()
{
    QTest::addColumn<int>("limit");
    QTest::newRow("1 MB/s") << 1048576;
    QTest::newRow("20 MB/s") << 20971520;
}

// A peer that stops reading must not make the socket and the kernel hold the whole upload, nor,
// on a link whose window is still small, more than the kernel may send in a burst later.
void TestRateController::unsentUploadStaysUnderItsCap()
{
    QFETCH(int, limit);
    const qint64 cap = RateController::unsentCap(limit);
    m_controller->setUploadLimit(limit);
    Link link;
    QVERIFY(link.open(m_controller.get()));
    QObject::disconnect(link.peer, &QIODevice::readyRead, nullptr, nullptr);
    link.peer->setReadBufferSize(4096);
    link.client.write(QByteArray(32 << 20, 'q'));
    // Once the unsent bytes are near their cap, forty more passes could add megabytes.
    int reached = -1;
    for (int pass = 0; pass < 2000 && (reached < 0 || pass < reached + 40); ++pass) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        m_now += 50;
        m_controller->transfer();
        const qint64 unsent = link.client.socketBytesUnsent();
        QVERIFY2(unsent <= cap, qPrintable(QString::number(unsent)));
        if (reached < 0 && unsent >= cap - cap / 10)
            reached = pass;
    }
    QVERIFY(reached >= 0);
}

// Only a buffer sized for a bounded window counts as fitted: one grown for an unbounded
// download may hold a surplus a limit must drain, while one fitted to a window closes it by
// itself once full.
void TestRateController::fittedBufferOnlyForABoundedWindow()
{
    m_controller->setDownloadLimit(65536);
    Link link;
    QVERIFY(link.open(m_controller.get()));
    QVERIFY(link.client.linkInfo().fittedBuffer);
    m_controller->setDownloadLimit(0);
    QVERIFY(!link.client.linkInfo().fittedBuffer);
}

QTEST_MAIN(TestRateController)
#include "tst_ratecontroller.moc"
