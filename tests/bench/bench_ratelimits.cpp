#include "core/ratecontroller.h"
#include "core/rctcpsocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <linux/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QtTest>

#include <memory>

#include "benchmode.h"
#include "bytetrace.h"
#include "delayline.h"

namespace {
constexpr int KB = 1024;
constexpr int WarmBytes = 1 << 20;
// The segment size a server may set on its listening socket, as on most real links.
constexpr int LinkSegment = 1448;
// Loopback's own MTU, near enough: a TUN device takes at most 65535.
constexpr int LoopbackMtu = 65535;
constexpr int EthernetMtu = 1500;
// How far a run may outlast its span before it counts as stuck.
constexpr int StuckMs = 20000;

// One transfer through one rate-limited socket: the limit and when it is handed over, the
// link, and what is measured.
struct Case
{
    bool upload = false;
    int limit = 0;
    bool limitFirst = false;
    int segment = 0;
    int roundTripMs = 0;
    // A limit handed over `changeAfterMs` into the measured run; -1 for none.
    int changeTo = -1;
    int changeAfterMs = 0;
    int measureMs = 10000;
};

// The server end: a listening socket made by hand, so that the segment size is on it before
// it listens, and the one connection it takes.
struct Server
{
    QTcpServer listener;
    QTcpSocket *peer = nullptr;
    qint64 received = 0;

    bool listen(const char *address, int segment)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (segment > 0)
            ::setsockopt(fd, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment);
        sockaddr_in in{};
        in.sin_family = AF_INET;
        inet_pton(AF_INET, address, &in.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&in), sizeof in) != 0 || ::listen(fd, 4) != 0) {
            ::close(fd);
            return false;
        }
        return listener.setSocketDescriptor(fd);
    }
};

// What a run counted from its start: at the socket, as the limits count them, and beyond it,
// at the server for an upload or on the delay line's wire for a download.
struct Result
{
    QString skipped;
    ByteTrace atSocket;
    ByteTrace beyond;
    bool beyondKnown = false;
    qint64 maxReceiveBuffer = 0;
    // The window the client had offered the server when a limit came to a running download.
    qint64 promised = -1;
};

QString segmentName(int segment)
{
    return segment > 0 ? QString::number(segment) : QStringLiteral("loopback");
}

QString limitName(int limit)
{
    if (limit <= 0)
        return QStringLiteral("no limit");
    return limit >= 1048576 ? QStringLiteral("%1 MB/s").arg(limit / 1048576)
                            : QStringLiteral("%1 KB/s").arg(limit / KB);
}

class Bench
{
public:
    explicit Bench(const Case &c)
        : m_case(c)
    {
    }

    Result run();

private:
    QString connect();
    QString dial(const char *serverAddress);
    bool warm();
    bool firstByte();
    qint64 promisedWindow() const;
    void setLimit(int limit);
    void pump(qint64 until, Result *result);
    void topUp();
    qint64 moved() const;
    QIODevice *sender();
    void readServer();

    Case m_case;
    std::unique_ptr<DelayLine> m_line;
    Server m_server;
    RcTcpSocket m_client;
    QByteArray m_block = QByteArray(65536, 'r');
    QByteArray m_scratch = QByteArray(65536, Qt::Uninitialized);
    QElapsedTimer m_clock;
    qint64 m_startMoved = 0;
    qint64 m_startReceived = 0;
};

Result Bench::run()
{
    Result result;
    RateController *controller = RateController::instance();
    controller->setUploadLimit(0);
    controller->setDownloadLimit(0);
    if (m_case.limitFirst)
        setLimit(m_case.limit);
    // Without a limit, counted from the request, connection and ramp included.
    if (m_case.limit <= 0)
        m_clock.start();
    QObject::connect(&m_client, &QIODevice::readyRead, [this] {
        while (m_client.read(m_scratch.data(), m_scratch.size()) > 0) { }
    });
    result.skipped = connect();
    if (result.skipped.isEmpty() && !m_case.limitFirst && !warm())
        result.skipped = QStringLiteral("the unlimited start did not finish");
    if (!result.skipped.isEmpty())
        return result;
    if (!m_case.limitFirst) {
        result.promised = promisedWindow();
        setLimit(m_case.limit);
    }
    m_startMoved = moved();
    m_startReceived = m_server.received;
    // At a limit, counted from the first byte of data the limit lets through (at once when the
    // limit comes to a running transfer): a limit is no part of the connection's set-up and the
    // first round trip.
    if (m_case.limit > 0 && !firstByte())
        result.skipped = QStringLiteral("no data came");
    if (!result.skipped.isEmpty())
        return result;
    if (m_case.changeTo >= 0) {
        pump(m_case.changeAfterMs, &result);
        setLimit(m_case.changeTo);
    }
    pump(m_case.measureMs, &result);
    if (m_clock.elapsed() < m_case.measureMs)
        qInfo("the connection ended after %lld ms: %s",
              m_clock.elapsed(),
              qPrintable(m_client.errorString()));
    controller->removeSocket(&m_client);
    m_client.abort();
    if (m_line && !m_case.upload) {
        // The wire's own clock, moved to the run's.
        const ByteTrace wire = m_line->carriedToClient();
        const qint64 ref = m_clock.msecsSinceReference();
        const qint64 before = wire.movedBetween(0, ref);
        for (qint64 ms = 0; ms <= m_case.measureMs; ms += 10)
            result.beyond.add(ms, wire.movedBetween(0, ref + ms) - before);
        result.beyondKnown = true;
        result.maxReceiveBuffer = m_line->maxReceiveBuffer();
    }
    return result;
}

QString Bench::connect()
{
    const char *serverAddress = "127.0.0.1";
    bool placed = true;
    if (m_case.roundTripMs > 0) {
        m_line = std::make_unique<DelayLine>();
        const QString why
                = m_line->open(m_case.roundTripMs, m_case.segment > 0 ? EthernetMtu : LoopbackMtu);
        if (!why.isEmpty())
            return QStringLiteral("no delay line: %1").arg(why);
        serverAddress = DelayLine::ServerAddress;
        m_line->inServer([&] { placed = m_server.listen(serverAddress, m_case.segment); });
    } else {
        placed = m_server.listen(serverAddress, m_case.segment);
    }
    if (!placed)
        return QStringLiteral("the server could not listen");
    return dial(serverAddress);
}

QString Bench::dial(const char *serverAddress)
{
    RateController *controller = RateController::instance();
    QObject::connect(&m_client, &QAbstractSocket::connected, [this, controller] {
        controller->addSocket(&m_client);
    });
    const quint16 port = m_server.listener.serverPort();
    auto call = [&] { m_client.connectToHost(QString::fromLatin1(serverAddress), port); };
    if (m_line)
        m_line->inClient(call);
    else
        call();
    if (!QTest::qWaitFor([&] { return m_server.listener.hasPendingConnections(); }, 10000))
        return QStringLiteral("no connection");
    m_server.peer = m_server.listener.nextPendingConnection();
    QObject::connect(m_server.peer, &QIODevice::readyRead, [this] { readServer(); });
    if (!QTest::qWaitFor([&] { return m_client.state() == QAbstractSocket::ConnectedState; },
                         10000))
        return QStringLiteral("the client did not connect");
    return QString();
}

bool Bench::firstByte()
{
    QElapsedTimer waited;
    waited.start();
    while (moved() == m_startMoved && waited.elapsed() < 10000) {
        topUp();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
    }
    m_clock.start();
    return moved() > m_startMoved;
}

// The window the client last offered the server, as the server saw it: what the server may
// send beyond what the client acknowledged, whatever limit comes after.
qint64 Bench::promisedWindow() const
{
    tcp_info tcp{};
    socklen_t length = sizeof tcp;
    const int fd = int(m_server.peer->socketDescriptor());
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &tcp, &length) != 0)
        return -1;
    return qint64(tcp.tcpi_snd_wnd);
}

void Bench::readServer()
{
    qint64 n = 0;
    while ((n = m_server.peer->read(m_scratch.data(), m_scratch.size())) > 0)
        m_server.received += n;
}

// The program's order before limits were handed over at once: a transfer under way, its
// windows grown, before the window's tick hands the limit over.
bool Bench::warm()
{
    const qint64 target = moved() + WarmBytes;
    for (int sent = 0; sent < WarmBytes; sent += m_block.size())
        sender()->write(m_block);
    if (QTest::qWaitFor(
                [&] {
                    return moved() >= target && (!m_case.upload || m_server.received >= target);
                },
                20000))
        return true;
    // Where it stopped, for a start that should take well under a second.
    qInfo("the unlimited start stopped: client state %d (%s), %lld of %lld bytes moved, the "
          "server received %lld, the client holds %lld unsent, the server %lld unread",
          int(m_client.state()),
          qPrintable(m_client.errorString()),
          moved(),
          target,
          m_server.received,
          m_client.socketBytesUnsent() + m_client.bytesToWrite() - m_client.socketBytesToWrite(),
          m_server.peer->bytesAvailable());
    return false;
}

void Bench::setLimit(int limit)
{
    RateController *controller = RateController::instance();
    if (m_case.upload)
        controller->setUploadLimit(limit);
    else
        controller->setDownloadLimit(limit);
}

qint64 Bench::moved() const
{
    return m_case.upload ? m_client.bytesMovedOut() : m_client.bytesMovedIn();
}

QIODevice *Bench::sender()
{
    return m_case.upload ? static_cast<QIODevice *>(&m_client) : m_server.peer;
}

// The sender always has data: about a second's worth at the rate, at least a few blocks.
void Bench::topUp()
{
    const int limit = qMax(m_case.limit, m_case.changeTo);
    const qint64 rate = limit > 0 && m_case.changeTo != 0 ? limit : RateController::NoLimit;
    const qint64 queued = qBound<qint64>(4 * m_block.size(), rate, 8 << 20);
    while (sender()->bytesToWrite() < queued && sender()->write(m_block) > 0) { }
}

// A run that outlasts its span by far stops and says where it stands, so that one stuck run
// does not take the rest of the set with it. Timed by the wall clock: the run's own may be
// what is stuck.
void Bench::pump(qint64 until, Result *result)
{
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    const qint64 span = until - m_clock.elapsed();
    while (m_clock.elapsed() < until && m_client.state() == QAbstractSocket::ConnectedState) {
        const qint64 wall = QDateTime::currentMSecsSinceEpoch() - start;
        if (wall > span + StuckMs) {
            qInfo("the run is stuck: %lld ms of its clock after %lld ms, %lld bytes moved, the "
                  "kernel holds %lld, the socket %lld, the client's state %d",
                  m_clock.elapsed(),
                  wall,
                  moved() - m_startMoved,
                  m_client.socketBytesAvailable(),
                  m_client.bytesAvailable(),
                  int(m_client.state()));
            result->skipped = QStringLiteral("the run was stuck");
            break;
        }
        topUp();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const qint64 now = m_clock.elapsed();
        result->atSocket.add(now, moved() - m_startMoved);
        if (m_case.upload)
            result->beyond.add(now, m_server.received - m_startReceived);
    }
    result->beyondKnown = result->beyondKnown || m_case.upload;
}
} // namespace

class BenchRateLimits : public QObject
{
    Q_OBJECT

private slots:
    void limited_data();
    void limited();
    void changed_data();
    void changed();
    void unlimited_data();
    void unlimited();

private:
    static void addLimited(bool upload, int limit, bool first, int segment, int roundTrip);
    static double oneStreamBound(double rate, int roundTripMs, int ms);
};

namespace {
const QList<int> Limits{64 * KB, 300 * KB, 1048576, 5 * 1048576, 20 * 1048576};
const QList<int> RoundTrips{0, 20, 50, 100, 200};

bool skip(const Result &result)
{
    if (result.skipped.isEmpty())
        return false;
    qInfo("skipped: %s", qPrintable(result.skipped));
    return true;
}

double ratio(qint64 bytes, qint64 ms, double rate)
{
    return ms > 0 ? bytes * 1000.0 / ms / rate : 0;
}
} // namespace

void BenchRateLimits::addLimited(bool upload, int limit, bool first, int segment, int roundTrip)
{
    QTest::addRow("%s %s, limit %s, segments %s, round trip %d ms",
                  upload ? "upload" : "download",
                  qPrintable(limitName(limit)),
                  first ? "before connecting" : "after connecting",
                  qPrintable(segmentName(segment)),
                  roundTrip)
            << upload << limit << first << segment << roundTrip;
}

void BenchRateLimits::limited_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("first");
    QTest::addColumn<int>("segment");
    QTest::addColumn<int>("roundTrip");
    if (quickBenchmarks()) {
        addLimited(false, 300 * KB, false, 0, 0);
        addLimited(false, 1048576, false, LinkSegment, 50);
        addLimited(true, 5 * 1048576, true, 0, 100);
        return;
    }
    for (bool upload : {false, true})
        for (int limit : Limits)
            for (bool first : {false, true})
                for (int segment : {0, LinkSegment})
                    for (int roundTrip : RoundTrips)
                        addLimited(upload, limit, first, segment, roundTrip);
}

// The average over 10 s from the first byte of data against the limit, the busiest second at
// the socket, and with real-sized segments what went over the link (IP headers included) from
// 2 s on.
void BenchRateLimits::limited()
{
    Case c;
    QFETCH(bool, upload);
    QFETCH(int, limit);
    QFETCH(bool, first);
    QFETCH(int, segment);
    QFETCH(int, roundTrip);
    c.upload = upload;
    c.limit = limit;
    c.limitFirst = first;
    c.segment = segment;
    c.roundTripMs = roundTrip;
    c.measureMs = quickBenchmarks() ? 4000 : 10000;
    const Result result = Bench(c).run();
    if (skip(result))
        return;
    const double average = ratio(result.atSocket.total(), c.measureMs, limit);
    // The same without a long link's first round trips and ramp, which no budget may make up
    // for without a burst.
    const double settled
            = ratio(result.atSocket.movedBetween(2000, c.measureMs), c.measureMs - 2000, limit);
    // The best average a start as slow as this one allows when the rest runs at the limit: the
    // connection's first round trips and the kernel's ramp from its first windows.
    const double startBound = qMin(1.0,
                                   ratio(result.atSocket.movedBetween(0, 2000)
                                                 + qint64(limit) * (c.measureMs - 2000) / 1000,
                                         c.measureMs,
                                         limit));
    const double busiest = result.atSocket.busiestSecond() / double(limit);
    qInfo("FIGURE limited %s: average %.3f x the limit (goal >= 0.97, the start's bound %.3f): "
          "%s; from 2 s on %.3f (goal >= 0.97): %s; busiest second at the socket %.3f (goal <= "
          "1.05): %s",
          QTest::currentDataTag(),
          average,
          startBound,
          goalText(average >= 0.97),
          settled,
          goalText(settled >= 0.97),
          busiest,
          goalText(busiest <= 1.05));
    if (segment > 0 && result.beyondKnown) {
        const double wire = result.beyond.busiestSecond(2000) / double(limit);
        qInfo("FIGURE limited %s: busiest second on the link from 2 s %.3f (goal <= 1.1): %s",
              QTest::currentDataTag(),
              wire,
              goalText(wire <= 1.1));
        if (result.promised >= 0)
            qInfo("window promised before the limit: %lld KB, %.2f s at the limit",
                  result.promised / KB,
                  result.promised / double(limit));
    }
}

void BenchRateLimits::changed_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("roundTrip");
    const QList<QPair<int, int>> changes{
            {300 * KB, 5 * 1048576}, {5 * 1048576, 300 * KB}, {300 * KB, 0}};
    for (int roundTrip : RoundTrips) {
        if (quickBenchmarks() && roundTrip != 50)
            continue;
        for (const auto &change : changes) {
            if (quickBenchmarks() && change.second != 0)
                continue;
            QTest::addRow("download %s to %s, round trip %d ms",
                          qPrintable(limitName(change.first)),
                          qPrintable(limitName(change.second)),
                          roundTrip)
                    << change.first << change.second << roundTrip;
        }
    }
}

// A limit raised, lowered or lifted on a running download: the new rate from 2 s on.
void BenchRateLimits::changed()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, roundTrip);
    Case c;
    c.limit = from;
    c.limitFirst = true;
    c.roundTripMs = roundTrip;
    c.changeTo = to;
    c.changeAfterMs = quickBenchmarks() ? 3000 : 5000;
    const int settle = 2000;
    const int span = quickBenchmarks() ? 3000 : 6000;
    c.measureMs = c.changeAfterMs + settle + span;
    const Result result = Bench(c).run();
    if (skip(result))
        return;
    const qint64 since = c.changeAfterMs + settle;
    const double rate = to > 0 ? to : RateController::NoLimit;
    const double achieved = ratio(result.atSocket.movedBetween(since, since + span), span, rate);
    const double goal = to > 0 ? 0.97 : 0.95;
    qInfo("FIGURE changed %s: %.3f x the new limit from 2 s after the change (goal >= %.2f): %s",
          QTest::currentDataTag(),
          achieved,
          goal,
          goalText(achieved >= goal));
}

void BenchRateLimits::unlimited_data()
{
    QTest::addColumn<int>("roundTrip");
    for (int roundTrip : RoundTrips) {
        if (!quickBenchmarks() || roundTrip == 20)
            QTest::addRow("download, no limit, round trip %d ms", roundTrip) << roundTrip;
    }
}

// Without a limit the cap over 17 s from the request; on the longest link, as far as one stream
// with the kernel's largest buffer allows from its first window on.
void BenchRateLimits::unlimited()
{
    QFETCH(int, roundTrip);
    Case c;
    c.limitFirst = true;
    c.roundTripMs = roundTrip;
    c.measureMs = quickBenchmarks() ? 6000 : 17000;
    const Result result = Bench(c).run();
    if (skip(result))
        return;
    const double cap = RateController::NoLimit;
    double rate = cap;
    if (result.maxReceiveBuffer > 0 && roundTrip > 0)
        rate = qMin(cap, result.maxReceiveBuffer * 1000.0 / roundTrip);
    const double bound = oneStreamBound(rate, roundTrip, c.measureMs);
    const double achieved = ratio(result.atSocket.total(), c.measureMs, cap);
    // Up to 100 ms the cap itself is the goal; beyond, what one stream can reach.
    const double goal = 0.95 * (roundTrip > 100 ? bound / cap : 1.0);
    qInfo("FIGURE unlimited %s: %.1f MB/s, %.3f x the cap; one stream's bound %.1f MB/s, %.3f of "
          "the cap (goal >= %.3f of the cap): %s",
          QTest::currentDataTag(),
          result.atSocket.total() * 1000.0 / c.measureMs / 1048576,
          achieved,
          bound / 1048576,
          bound / cap,
          goal,
          goalText(achieved >= goal));
}

// The average rate one stream can reach over `ms` from the request, at best: nothing for the
// two round trips before the first byte (the handshake, then the request's way out and the
// data's way back), then a window that grows from the 64 KB a connection's first segments may
// offer by at most two segments for each that arrives, threefold a round trip, up to `rate`,
// which the largest buffer allows.
double BenchRateLimits::oneStreamBound(double rate, int roundTripMs, int ms)
{
    if (roundTripMs <= 0)
        return rate;
    double moved = 0;
    double window = 65535;
    for (int t = 2 * roundTripMs; t < ms; t += roundTripMs) {
        const double full = rate * roundTripMs / 1000;
        moved += qMin(window, full) * qMin(1.0, double(ms - t) / roundTripMs);
        window *= 3;
    }
    return moved * 1000 / ms;
}

QTEST_MAIN(BenchRateLimits)
#include "bench_ratelimits.moc"
