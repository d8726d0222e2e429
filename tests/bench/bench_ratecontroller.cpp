#include "core/ratecontroller.h"
#include "core/rctcpsocket.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QtTest>

#include <deque>
#include <utility>

#include "benchmode.h"

namespace {
// Moves data both ways through one rate-limited socket for a while on the real clock and
// reports what came through per second and in the busiest one-second window.
struct Run
{
    qint64 downloaded = 0;
    qint64 uploaded = 0;
    double seconds = 0;
    qint64 busiestDownSecond = 0;
    qint64 busiestUpSecond = 0;
    double steadyDown = 0;
    double steadyUp = 0;
};

// Bytes per second after the first second: the first pass of an idle controller may take a
// whole second's budget at once.
double steadyRate(const std::deque<std::pair<qint64, qint64>> &samples)
{
    for (const auto &sample : samples) {
        if (sample.first >= 1000 && samples.back().first > sample.first)
            return (samples.back().second - sample.second) * 1000.0
                    / (samples.back().first - sample.first);
    }
    return 0;
}

// The most that arrived within one second: between two samples at most 1000 ms apart.
qint64 busiestSecond(const std::deque<std::pair<qint64, qint64>> &samples)
{
    qint64 best = samples.empty() ? 0 : samples.front().second;
    size_t start = 0;
    for (size_t end = 0; end < samples.size(); ++end) {
        while (samples[end].first - samples[start].first > 1000)
            ++start;
        const qint64 before = start == 0 && samples[0].first <= 1000 ? 0 : samples[start].second;
        best = qMax(best, samples[end].second - before);
    }
    return best;
}

Run measure(int limit, int ms)
{
    RateController *controller = RateController::instance();
    controller->setUploadLimit(limit);
    controller->setDownloadLimit(limit);
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    RcTcpSocket client;
    QObject::connect(&client, &QAbstractSocket::connected, [&] { controller->addSocket(&client); });
    client.connectToHost(QStringLiteral("127.0.0.1"), server.serverPort());
    if (!QTest::qWaitFor([&] { return server.hasPendingConnections(); }, 10000))
        return {};
    QTcpSocket *peer = server.nextPendingConnection();
    if (!QTest::qWaitFor([&] { return client.state() == QAbstractSocket::ConnectedState; }, 10000))
        return {};

    const QByteArray block(65536, 'b');
    Run run;
    std::deque<std::pair<qint64, qint64>> down;
    std::deque<std::pair<qint64, qint64>> up;
    QElapsedTimer clock;
    // Readers take fixed pieces into one buffer, as the provider does, so that the figures
    // measure the socket and not the allocator.
    QByteArray piece(65536, Qt::Uninitialized);
    auto drain = [&piece](QIODevice *device) {
        qint64 total = 0;
        for (qint64 n; (n = device->read(piece.data(), piece.size())) > 0;)
            total += n;
        return total;
    };
    QObject::connect(&client, &QIODevice::readyRead, [&] {
        run.downloaded += drain(&client);
        down.emplace_back(clock.elapsed(), run.downloaded);
    });
    QObject::connect(peer, &QIODevice::readyRead, [&] {
        run.uploaded += drain(peer);
        up.emplace_back(clock.elapsed(), run.uploaded);
    });
    const qint64 rate = limit > 0 ? limit : RateController::NoLimit;
    const qint64 queued = qBound<qint64>(4 * block.size(), rate / 4, 4 << 20);
    clock.start();
    while (clock.elapsed() < ms) {
        while (peer->bytesToWrite() < queued)
            peer->write(block);
        while (client.bytesToWrite() < queued)
            client.write(block);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    run.seconds = clock.elapsed() / 1000.0;
    run.busiestDownSecond = busiestSecond(down);
    run.busiestUpSecond = busiestSecond(up);
    run.steadyDown = steadyRate(down);
    run.steadyUp = steadyRate(up);
    controller->removeSocket(&client);
    client.abort();
    return run;
}
} // namespace

class BenchRateController : public QObject
{
    Q_OBJECT

private slots:
    void accuracy_data();
    void accuracy();
};

void BenchRateController::accuracy_data()
{
    QTest::addColumn<int>("limit");
    QTest::newRow("64 KB/s") << 65536;
    QTest::newRow("1 MB/s") << 1048576;
    QTest::newRow("20 MB/s") << 20971520;
    QTest::newRow("no limit") << 0;
}

void BenchRateController::accuracy()
{
    QFETCH(int, limit);
    const Run run = measure(limit, quickBenchmarks() ? 2000 : 10000);
    const double target = limit > 0 ? limit : RateController::NoLimit;
    const double busiest = qMax(run.busiestDownSecond, run.busiestUpSecond) / target;
    const double average = qMin(run.downloaded, run.uploaded) / run.seconds / target;
    qInfo("limit %.0f B/s over %.1f s, achieved/limit: download %.3f (after the first second "
          "%.3f, busiest second %.3f), upload %.3f (after the first second %.3f, busiest second "
          "%.3f)",
          target,
          run.seconds,
          run.downloaded / run.seconds / target,
          run.steadyDown / target,
          run.busiestDownSecond / target,
          run.uploaded / run.seconds / target,
          run.steadyUp / target,
          run.busiestUpSecond / target);
    if (limit > 0) {
        qInfo("limit %.0f B/s: busiest second %.3f x the limit (goal <= 1.05): %s; lower average "
              "%.3f (goal within 3 %%): %s",
              target,
              busiest,
              goalText(busiest <= 1.05),
              average,
              goalText(qAbs(average - 1) <= 0.03));
    }
}

QTEST_MAIN(BenchRateController)
#include "bench_ratecontroller.moc"
