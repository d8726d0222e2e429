#include "core/ratecontroller.h"
#include "core/rctcpsocket.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QThread>
#include <QtTest>

#include "benchmode.h"
#include "bytetrace.h"

namespace {
// Moves data both ways through one rate-limited socket for a while on the real clock, counting
// at the socket what the controller moved each way.
struct Run
{
    double seconds = 0;
    ByteTrace down;
    ByteTrace up;
};

Run measure(int limit, int ms, int idleMs)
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
    QElapsedTimer clock;
    // Readers take fixed pieces into one buffer, as the provider does, so that the figures
    // measure the socket and not the allocator.
    QByteArray piece(65536, Qt::Uninitialized);
    auto drain = [&piece](QIODevice *device) {
        while (device->read(piece.data(), piece.size()) > 0) { }
    };
    QObject::connect(&client, &QIODevice::readyRead, [&] {
        run.down.add(clock.elapsed(), client.bytesMovedIn());
        drain(&client);
    });
    QObject::connect(&client, &QIODevice::bytesWritten, [&] {
        run.up.add(clock.elapsed(), client.bytesMovedOut());
    });
    QObject::connect(peer, &QIODevice::readyRead, [&] { drain(peer); });
    const qint64 rate = limit > 0 ? limit : RateController::NoLimit;
    const qint64 queued = qBound<qint64>(4 * block.size(), rate / 4, 4 << 20);
    // The idle spell: a third of the way in, the event loop is held, as by other work of the
    // program, while data wait on both sides.
    auto topUp = [&] {
        while (peer->bytesToWrite() < queued)
            peer->write(block);
        while (client.bytesToWrite() < queued)
            client.write(block);
    };
    bool idled = idleMs <= 0;
    // The first fill, megabytes at a high limit, is set-up: its allocations would hold the
    // event loop, and the first passes, for a tenth of a second.
    topUp();
    clock.start();
    while (clock.elapsed() < ms) {
        topUp();
        if (!idled && clock.elapsed() >= ms / 3) {
            QThread::msleep(ulong(idleMs));
            idled = true;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    run.seconds = clock.elapsed() / 1000.0;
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
    QTest::addColumn<int>("idleMs");
    const QList<QPair<const char *, int>> limits{
            {"64 KB/s", 65536}, {"1 MB/s", 1048576}, {"20 MB/s", 20971520}};
    for (const auto &limit : limits) {
        for (int idle : {0, 300, 600, 1000})
            QTest::addRow("%s, idle %d ms", limit.first, idle) << limit.second << idle;
    }
    QTest::newRow("no limit") << 0 << 0;
}

// Every window of exactly one second counts, the first one and those right after the idle
// spell included.
void BenchRateController::accuracy()
{
    QFETCH(int, limit);
    QFETCH(int, idleMs);
    const Run run = measure(limit, quickBenchmarks() ? 2000 : 10000, idleMs);
    const double target = limit > 0 ? limit : RateController::NoLimit;
    const double flowSeconds = run.seconds - idleMs / 1000.0;
    const double down = run.down.total() / flowSeconds / target;
    const double up = run.up.total() / flowSeconds / target;
    const double busiestDown = run.down.busiestSecond() / target;
    const double busiestUp = run.up.busiestSecond() / target;
    qInfo("limit %.0f B/s over %.1f s (idle %d ms), achieved/limit: download %.3f (first second "
          "%.3f, busiest second %.3f), upload %.3f (first second %.3f, busiest second %.3f)",
          target,
          run.seconds,
          idleMs,
          down,
          run.down.movedBetween(0, 1000) / target,
          busiestDown,
          up,
          run.up.movedBetween(0, 1000) / target,
          busiestUp);
    const double busiest = qMax(busiestDown, busiestUp);
    const double average = qMin(down, up);
    if (limit > 0) {
        // The pass held up by the idle spell catches up what its bucket holds, on purpose; over
        // a short run that is several per cent of the time the data flowed.
        const double caughtUp = idleMs > 0 ? RateController::allowanceCap(limit) / target : 0;
        const double held = average * flowSeconds / (flowSeconds + caughtUp);
        qInfo("limit %.0f B/s, idle %d ms: busiest second %.3f x the limit (goal <= 1.05): %s; "
              "lower average %.3f over the flow, %.3f with the %.3f s the held-up pass catches up "
              "(goal within 3 %%): %s",
              target,
              idleMs,
              busiest,
              goalText(busiest <= 1.05),
              average,
              held,
              caughtUp,
              goalText(qAbs(held - 1) <= 0.03));
    }
}

QTEST_MAIN(BenchRateController)
#include "bench_ratecontroller.moc"
