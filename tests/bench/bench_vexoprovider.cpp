#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <functional>
#include <vector>

#include "core/aescbc.h"
#include "core/hashcode.h"
#include "core/ratecontroller.h"
#include "core/rctcpsocket.h"
#include "core/task.h"
#include "core/vexoprovider.h"
#include "benchmode.h"
#include "bytetrace.h"
#include "peerprocess.h"
#include "processstatus.h"
#include "transferfixtures.h"

// Prints what file transfers through the fake file server cost and how well they keep to the
// limits: throughput against the controller's no-limit rate and against the bare cipher, CPU
// time per GiB, accuracy of the limits over real time and memory over long transfers. Figures
// only: nothing here fails on speed.
namespace {
constexpr double GiB = 1024.0 * 1024 * 1024;
constexpr qint64 MiB = 1 << 20;
// Long enough to outlast every start-up cost, short enough for a 2-core machine; CI's quick
// mode takes less of each.
const qint64 StoredSize = (quickBenchmarks() ? 32 : 160) * MiB + 7;
const qint64 LongSize = quickBenchmarks() ? 256 * MiB : qint64(1) << 30;
const int AccuracyMs = quickBenchmarks() ? 3000 : 10000;
// Enough for the longest wire run at 1 MB/s.
const qint64 WireSize = (quickBenchmarks() ? 8 : 16) * MiB + 5;
constexpr int SampleMs = 20;
constexpr int NoLimitRuns = 3;
// A memory run moves the whole long file where that takes at most this long, else this span.
constexpr double WholeFileSeconds = 60;
const int MemorySpanMs = quickBenchmarks() ? 5000 : 15000;

struct Sample
{
    qint64 ms;
    qint64 bytes;
};

struct Outcome
{
    bool ok = false;
    qint64 bytes = 0;
    double seconds = 0;
    double cpuSeconds = 0;
    // CPU time of the fake server meanwhile: near the elapsed time, it was the bottleneck.
    double serverCpuSeconds = 0;
    std::vector<Sample> samples;
    // What the rate-limited socket moved, counted at each move.
    ByteTrace atSocket;

    // Milliseconds before the first data moved, which the figure once data flowed leaves out;
    // the headline figure counts them, from the request on.
    qint64 waitMs() const
    {
        for (size_t i = 1; i < samples.size(); ++i) {
            if (samples[i].bytes > 0)
                return samples[i - 1].ms;
        }
        return 0;
    }
    double flowRate() const { return bytes / (seconds - waitMs() / 1000.0); }
};

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
            + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// User and system time of this process's children: the fake server.
double childCpuSeconds()
{
    double total = 0;
    const QStringList threads
            = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &thread : threads) {
        QFile children(QStringLiteral("/proc/self/task/%1/children").arg(thread));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &pid : children.readAll().simplified().split(' ')) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
            if (pid.isEmpty() || !stat.open(QIODevice::ReadOnly))
                continue;
            // The fields after the parenthesised name: utime and stime are the 12th and 13th.
            const QByteArray line = stat.readAll();
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 12)
                total += (fields.at(11).toDouble() + fields.at(12).toDouble())
                        / sysconf(_SC_CLK_TCK);
        }
    }
    return total;
}

// Starts the peak resident size afresh, so that earlier benches do not show in it.
void resetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

bool writeFile(const QString &path, qint64 size)
{
    const QByteArray block = TransferFixtures::pattern(MiB);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    for (qint64 left = size; left > 0; left -= block.size()) {
        if (out.write(block.constData(), qMin<qint64>(left, block.size())) < 0)
            return false;
    }
    return true;
}

// A key for a new file of `size` bytes on server 11.
QString newKey(qint64 size)
{
    static int serial = 0;
    return TransferFixtures::newKey(QStringLiteral("bench%1.bin").arg(++serial), size);
}

bool prepareTask(Task &task, const QString &key)
{
    task.setId(1);
    task.setPassword(QStringLiteral("bench"));
    return task.hashcode()->parse(key);
}

// What moved per second after the first second of data flow: an idle controller's first pass
// may take a whole second's budget at once.
double steadyRate(const Outcome &outcome)
{
    const std::vector<Sample> &samples = outcome.samples;
    for (const Sample &sample : samples) {
        if (sample.ms >= outcome.waitMs() + 1000 && samples.back().ms > sample.ms + 500)
            return (samples.back().bytes - sample.bytes) * 1000.0 / (samples.back().ms - sample.ms);
    }
    return 0;
}

// Runs the event loop until the end. QTest's waits sleep between passes of the loop, which
// would hold a fast transfer to a few blocks per 10 ms.
class Waiter
{
public:
    void end()
    {
        m_ended = true;
        m_loop.quit();
    }
    bool wait(int timeoutMs)
    {
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &m_loop, &QEventLoop::quit);
        timer.start(timeoutMs);
        if (!m_ended)
            m_loop.exec();
        return m_ended;
    }

private:
    QEventLoop m_loop;
    bool m_ended = false;
};

struct Run
{
    bool upload = false;
    bool rateLimited = true;
    QString key;
    QString local;
    // Stops the transfer after data have flowed this long; 0 runs it to its end.
    int stopAfterMs = 0;
    int timeoutMs = 120000;
    std::function<void(qint64 bytes)> onSample{};
};

// Runs one transfer from the moment the connection stands, sampling the task's byte count.
Outcome transfer(const Run &run)
{
    Task task;
    Outcome outcome;
    if (!prepareTask(task, run.key))
        return outcome;
    VexoProvider provider(&task, run.rateLimited);
    Waiter waiter;
    QObject::connect(&provider, &AbstractProvider::finished, [&] {
        outcome.ok = true;
        waiter.end();
    });
    AbstractProvider::Error failure = AbstractProvider::UnknownError;
    QObject::connect(&provider, &AbstractProvider::error, [&](AbstractProvider::Error code) {
        failure = code;
        waiter.end();
    });
    QElapsedTimer clock;
    double cpuAtStart = 0;
    double serverCpuAtStart = 0;
    QTimer sampler;
    sampler.setInterval(SampleMs);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        outcome.bytes = qint64(task.transferred());
        outcome.samples.push_back({clock.elapsed(), outcome.bytes});
        if (run.onSample)
            run.onSample(qint64(task.transferred()));
        if (run.stopAfterMs > 0 && outcome.bytes > 0
            && clock.elapsed() >= outcome.waitMs() + run.stopAfterMs) {
            provider.Stop(true);
            outcome.ok = true;
            waiter.end();
        }
    });
    if (auto *socket = qobject_cast<RcTcpSocket *>(provider.socket())) {
        auto count = [&outcome, &clock, socket, upload = run.upload] {
            if (clock.isValid())
                outcome.atSocket.add(clock.elapsed(),
                                     upload ? socket->bytesMovedOut() : socket->bytesMovedIn());
        };
        QObject::connect(socket, &QIODevice::readyRead, count);
        QObject::connect(socket, &QIODevice::bytesWritten, count);
    }
    const QString remote = task.hashcode()->path();
    QObject::connect(&provider, &AbstractProvider::connected, [&] {
        cpuAtStart = cpuSeconds();
        serverCpuAtStart = childCpuSeconds();
        clock.start();
        outcome.samples.push_back({0, 0});
        sampler.start();
        if (run.upload)
            provider.UploadFile(run.local, remote);
        else
            provider.DownloadFile(remote, run.local);
    });
    provider.start();
    if (!waiter.wait(run.timeoutMs))
        qWarning("transfer did not end in time");
    outcome.seconds = clock.elapsed() / 1000.0;
    outcome.cpuSeconds = cpuSeconds() - cpuAtStart;
    outcome.serverCpuSeconds = childCpuSeconds() - serverCpuAtStart;
    sampler.stop();
    outcome.bytes = qint64(task.transferred());
    outcome.samples.push_back({clock.elapsed(), outcome.bytes});
    if (!outcome.ok)
        qWarning() << "transfer failed:" << failure << provider.errorString();
    return outcome;
}

// An upload whose end the server has stored: the client's end comes once the system holds its
// last bytes, and a download asked for before the server read them finds the file incomplete.
Outcome storedUpload(PeerProcess &peer, const std::function<Outcome()> &upload)
{
    const QString stored = QStringLiteral("fs-stored ");
    const int before = peer.count(stored);
    Outcome outcome = upload();
    outcome.ok = outcome.ok && QTest::qWaitFor([&] { return peer.count(stored) > before; }, 20000);
    return outcome;
}

// Deletes a file on the fake server, so that its store stays small.
bool removeRemote(const QString &key)
{
    Task task;
    if (!prepareTask(task, key))
        return false;
    VexoProvider provider(&task, false);
    Waiter waiter;
    bool removed = false;
    QObject::connect(&provider, &AbstractProvider::finished, [&] {
        removed = true;
        waiter.end();
    });
    QObject::connect(&provider, &AbstractProvider::error, [&] { waiter.end(); });
    const QString remote = task.hashcode()->path();
    QObject::connect(&provider, &AbstractProvider::connected, [&] {
        provider.DeleteFile(remote, task.hashcode()->fileName(), QString(), 1, 0);
    });
    provider.start();
    return waiter.wait(20000) && removed;
}

// Seconds the bare cipher takes per GiB, over 16384-byte runs as the provider makes them.
double rawCipherSecondsPerGiB(bool encrypt, qint64 bytes)
{
    uchar key[32];
    uchar iv[16];
    for (int i = 0; i < 32; ++i)
        key[i] = uchar(i * 7 + 1);
    std::memset(iv, 3, sizeof iv);
    AesCbc cipher;
    if (encrypt)
        cipher.setEncryptKey(key, iv);
    else
        cipher.setDecryptKey(key, iv);
    std::vector<uchar> in(16384, 0x5a);
    std::vector<uchar> out(16384);
    QElapsedTimer timer;
    timer.start();
    for (qint64 done = 0; done < bytes; done += 16384) {
        if (encrypt)
            cipher.encrypt(in.data(), out.data(), 1024);
        else
            cipher.decrypt(in.data(), out.data(), 1024);
        in[0] = out[1];
    }
    return timer.nsecsElapsed() / 1e9 * GiB / bytes;
}

const char *direction(bool upload)
{
    return upload ? "upload" : "download";
}
} // namespace

class BenchVexoProvider : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void plainSocket();
    void noLimit_data();
    void noLimit();
    void accuracy_data();
    void accuracy();
    void wire_data();
    void wire();
    void memory_data();
    void memory();
    void cleanupTestCase();

private:
    void setLimits(int bytesPerSecond);
    Outcome timedTransfer(const Run &run);
    void startWireServer();
    void storeLongFile();
    void sampleCipher(bool upload, qint64 bytes);
    double rawSecondsPerGiB(bool upload) const;
    double lastCipherSecondsPerGiB(bool upload) const;

    PeerProcess m_peer;
    PeerProcess m_wirePeer;
    QString m_mainServer;
    QString m_wireServer;
    QString m_wireKey;
    QTemporaryDir m_dir;
    QString m_storedKey;
    QString m_storedFile;
    QString m_longKey;
    QString m_longSource;
    Outcome m_storedUpload;
    // Seconds per GiB of the bare cipher, decrypt and encrypt, timed around the transfers.
    QVector<double> m_cipher[2];
};

// The bare cipher is timed before and after each transfer it is compared with, over as many
// bytes, so that both see the same load of the machine.
Outcome BenchVexoProvider::timedTransfer(const Run &run)
{
    sampleCipher(run.upload, StoredSize);
    const Outcome outcome = transfer(run);
    sampleCipher(run.upload, qMax<qint64>(outcome.bytes, 16384));
    return outcome;
}

void BenchVexoProvider::sampleCipher(bool upload, qint64 bytes)
{
    m_cipher[upload] << rawCipherSecondsPerGiB(upload, bytes);
}

double BenchVexoProvider::rawSecondsPerGiB(bool upload) const
{
    return spread(m_cipher[upload]).median;
}

// The bare cipher timed just before and just after the last timed transfer.
double BenchVexoProvider::lastCipherSecondsPerGiB(bool upload) const
{
    const QVector<double> &times = m_cipher[upload];
    return times.size() < 2 ? 0 : (times.at(times.size() - 2) + times.last()) / 2;
}

// The controller holds every second to the limit, also the second before a limit was lowered:
// a run that starts at once would wait out what the run before it moved at its own limit.
void BenchVexoProvider::setLimits(int bytesPerSecond)
{
    RateController *controller = RateController::instance();
    const bool lowered = (bytesPerSecond > 0 ? bytesPerSecond : RateController::NoLimit)
            < qMax(controller->uploadLimit(), controller->downloadLimit());
    controller->setUploadLimit(bytesPerSecond);
    controller->setDownloadLimit(bytesPerSecond);
    if (lowered)
        QTest::qWait(1100);
}

void BenchVexoProvider::initTestCase()
{
    AbstractProvider::registerMetaTypes();
    QVERIFY(m_dir.isValid());
    QVERIFY(TransferFixtures::login(m_peer));
    // One stored file serves every download; its upload over a plain socket is measured too.
    m_storedFile = m_dir.filePath(QStringLiteral("stored"));
    m_storedKey = newKey(StoredSize);
    QVERIFY(writeFile(m_storedFile, StoredSize));
    m_storedUpload = storedUpload(m_peer, [this] {
        return timedTransfer({true, false, m_storedKey, m_storedFile});
    });
    QVERIFY(m_storedUpload.ok);
}

void BenchVexoProvider::plainSocket()
{
    const QString target = m_dir.filePath(QStringLiteral("plain"));
    const Outcome download = timedTransfer({false, false, m_storedKey, target});
    QFile::remove(target);
    QVERIFY(download.ok);
    const std::pair<bool, const Outcome *> runs[] = {{true, &m_storedUpload}, {false, &download}};
    for (const auto &run : runs) {
        const bool upload = run.first;
        const Outcome &outcome = *run.second;
        const double raw = GiB / rawSecondsPerGiB(upload);
        qInfo("plain socket %s of %lld bytes: %.0f MB/s once data flowed (%lld ms before the "
              "first byte; %.0f MB/s overall), bare cipher %.0f MB/s, ratio %.3f (target >= "
              "0.5); CPU %.3f s/GiB; fake server busy %.0f %% of the time",
              direction(upload),
              outcome.bytes,
              outcome.flowRate() / 1e6,
              outcome.waitMs(),
              outcome.bytes / outcome.seconds / 1e6,
              raw / 1e6,
              outcome.flowRate() / raw,
              outcome.cpuSeconds * GiB / outcome.bytes,
              100 * outcome.serverCpuSeconds / outcome.seconds);
        qInfo("plain socket %s: %s", direction(upload), goalText(outcome.flowRate() / raw >= 0.5));
    }
}

void BenchVexoProvider::noLimit_data()
{
    QTest::addColumn<bool>("upload");
    QTest::newRow("download") << false;
    QTest::newRow("upload") << true;
}

// Three runs, so that one disturbed by the machine's other work shows as the outlier it is:
// each run's CPU time against the bare cipher timed around that run.
void BenchVexoProvider::noLimit()
{
    QFETCH(bool, upload);
    setLimits(0);
    const QString target = m_dir.filePath(QStringLiteral("nolimit"));
    const double rate = RateController::NoLimit;
    QVector<double> overall;
    QVector<double> cpuRatios;
    for (int i = 0; i < NoLimitRuns; ++i) {
        const QString key = upload ? newKey(StoredSize) : m_storedKey;
        const Outcome outcome = timedTransfer({upload, true, key, upload ? m_storedFile : target});
        QFile::remove(target);
        if (upload)
            removeRemote(key);
        QVERIFY(outcome.ok);
        const double cpuPerGiB = outcome.cpuSeconds * GiB / outcome.bytes;
        const double cipher = lastCipherSecondsPerGiB(upload);
        overall << outcome.bytes / outcome.seconds / rate;
        cpuRatios << cpuPerGiB / cipher;
        qInfo("no limit, %s run %d of %lld bytes in %.2f s: achieved/%.0f %.3f once data flowed "
              "(%lld ms before the first byte; %.3f overall; %.3f after the first second); CPU "
              "%.3f s/GiB, bare cipher %.3f s/GiB, %.2fx; fake server busy %.0f %% of the time",
              direction(upload),
              i + 1,
              outcome.bytes,
              outcome.seconds,
              rate,
              outcome.flowRate() / rate,
              outcome.waitMs(),
              overall.last(),
              steadyRate(outcome) / rate,
              cpuPerGiB,
              cipher,
              cpuRatios.last(),
              100 * outcome.serverCpuSeconds / outcome.seconds);
    }
    const Spread rates = spread(overall);
    const Spread cpu = spread(cpuRatios);
    qInfo("FIGURE no limit, %s: %.3f of the rate from the first request, median of %d (min %.3f, "
          "max %.3f; goal >= 0.97): %s",
          direction(upload),
          rates.median,
          NoLimitRuns,
          rates.min,
          rates.max,
          goalText(rates.median >= 0.97));
    qInfo("FIGURE no limit, %s: CPU %.2f x the bare cipher, median of %d (min %.2f, max %.2f; "
          "goal <= 2.0): %s",
          direction(upload),
          cpu.median,
          NoLimitRuns,
          cpu.min,
          cpu.max,
          goalText(cpu.median <= 2.0));
}

void BenchVexoProvider::accuracy_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("upload");
    const QList<QPair<const char *, int>> limits{
            {"64 KB/s", 64 << 10}, {"1 MB/s", 1 << 20}, {"20 MB/s", 20 << 20}};
    for (const auto &limit : limits) {
        for (bool upload : {false, true}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(limit.first, direction(upload))))
                    << limit.second << upload;
        }
    }
}

void BenchVexoProvider::accuracy()
{
    QFETCH(int, limit);
    QFETCH(bool, upload);
    setLimits(limit);
    const QString target = m_dir.filePath(QStringLiteral("limited"));
    const QString key = upload ? newKey(StoredSize) : m_storedKey;
    Run run{upload, true, key, upload ? m_storedFile : target, AccuracyMs};
    const Outcome outcome = transfer(run);
    QFile::remove(target);
    if (upload)
        removeRemote(key);
    QVERIFY(outcome.ok);
    // Counted at the socket from the first request, so that neither the wait for the first
    // byte nor whole runs hide a burst.
    const ByteTrace &trace = outcome.atSocket;
    const double seconds = qMax<qint64>(1, trace.lastMs()) / 1000.0;
    const double busiest = double(trace.busiestSecond()) / limit;
    const double average = trace.total() / seconds / limit;
    qInfo("limit %d B/s, %s over %.2f s at the socket: first second %.3f, busiest second %.3f "
          "(goal <= 1.05): %s; average %.3f (goal within 3 %%): %s; once data flowed %.3f",
          limit,
          direction(upload),
          seconds,
          double(trace.movedBetween(0, 1000)) / limit,
          busiest,
          goalText(busiest <= 1.05),
          average,
          goalText(qAbs(average - 1) <= 0.03),
          outcome.flowRate() / limit);
}

// A file server of its own whose segments are a network's, holding a file for the wire runs.
void BenchVexoProvider::startWireServer()
{
    const QString address = TransferFixtures::startFileServer(m_wirePeer,
                                                              {QStringLiteral("--fs-trace-acked"),
                                                               QStringLiteral("--fs-mss"),
                                                               QStringLiteral("1448")});
    QVERIFY(!address.isEmpty());
    m_mainServer = TransferFixtures::currentFileServer();
    m_wireServer = address;
    TransferFixtures::useFileServer(address);
    const QString source = m_dir.filePath(QStringLiteral("wire-source"));
    m_wireKey = newKey(WireSize);
    QVERIFY(writeFile(source, WireSize));
    const bool stored = storedUpload(m_wirePeer, [&] {
                            return transfer({true, false, m_wireKey, source});
                        }).ok;
    QFile::remove(source);
    TransferFixtures::useFileServer(m_mainServer);
    if (!stored)
        m_wireKey.clear();
    QVERIFY(stored);
}

void BenchVexoProvider::wire_data()
{
    QTest::addColumn<int>("limit");
    QTest::newRow("64 KB/s") << (64 << 10);
    QTest::newRow("1 MB/s") << (1 << 20);
}

// What the network carried at a limit: the bytes the client's kernel acknowledged, as the fake
// server saw them every 10 ms from the request on. Buffers that fill ahead of the limiter show
// here and nowhere inside the program.
void BenchVexoProvider::wire()
{
    QFETCH(int, limit);
    if (m_wireKey.isEmpty())
        startWireServer();
    QVERIFY(!m_wireKey.isEmpty());
    TransferFixtures::useFileServer(m_wireServer);
    setLimits(limit);
    const QString prefix = QStringLiteral("fs-acked ");
    const int traces = m_wirePeer.count(prefix);
    const QString target = m_dir.filePath(QStringLiteral("wire"));
    const Outcome outcome = transfer({false, true, m_wireKey, target, AccuracyMs});
    QFile::remove(target);
    TransferFixtures::useFileServer(m_mainServer);
    QVERIFY(outcome.ok);
    QVERIFY(QTest::qWaitFor([&] { return m_wirePeer.count(prefix) > traces; }, 10000));
    QString line;
    for (const QString &each : m_wirePeer.lines()) {
        if (each.startsWith(prefix))
            line = each;
    }
    const ByteTrace acked = ByteTrace::parse(line.mid(prefix.size()));
    const double seconds = qMax<qint64>(1, acked.lastMs()) / 1000.0;
    const qint64 first = acked.movedBetween(0, 1000);
    const qint64 firstGoal = limit + 65536;
    const double later = double(acked.busiestSecond(1000)) / limit;
    const double average = acked.total() / seconds / limit;
    qInfo("limit %d B/s on the wire over %.2f s: first second %lld bytes, %.2f x the limit (goal "
          "<= %lld bytes): %s; busiest later second %.3f (goal <= 1.1): %s; average %.3f (goal "
          "within 5 %%): %s",
          limit,
          seconds,
          first,
          double(first) / limit,
          firstGoal,
          goalText(first <= firstGoal),
          later,
          goalText(later <= 1.1),
          average,
          goalText(qAbs(average - 1) <= 0.05));
}

void BenchVexoProvider::memory_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("upload");
    const QList<QPair<const char *, int>> limits{{"no limit", 0},
                                                 {"64 KB/s", 64 << 10},
                                                 {"300 KB/s", 300 << 10},
                                                 {"1 MB/s", 1 << 20},
                                                 {"5 MB/s", 5 << 20},
                                                 {"20 MB/s", 20 << 20}};
    for (bool upload : {false, true}) {
        for (const auto &limit : limits) {
            if (quickBenchmarks() && (upload || (limit.second != 0 && limit.second != 64 << 10)))
                continue;
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(direction(upload), limit.first)))
                    << limit.second << upload;
        }
    }
}

// The long file on the server, and its source kept for the uploads.
void BenchVexoProvider::storeLongFile()
{
    // The stored file has served its purpose; the long one needs the room.
    removeRemote(m_storedKey);
    QFile::remove(m_storedFile);
    m_longSource = m_dir.filePath(QStringLiteral("long-source"));
    const QString key = newKey(LongSize);
    QVERIFY(writeFile(m_longSource, LongSize));
    const bool stored = storedUpload(m_peer, [&] {
                            return transfer({true, false, key, m_longSource, 0, 300000});
                        }).ok;
    QVERIFY(stored);
    m_longKey = key;
}

// Peak resident size over a transfer of the long file: the whole of it where that takes a
// minute or less, else a fixed span of it, which the printed line says.
void BenchVexoProvider::memory()
{
    QFETCH(int, limit);
    QFETCH(bool, upload);
    if (m_longKey.isEmpty())
        storeLongFile();
    QVERIFY(!m_longKey.isEmpty());
    const QString key = upload ? newKey(LongSize) : m_longKey;
    const double rate = limit > 0 ? limit : RateController::NoLimit;
    const double wholeSeconds = LongSize / rate;
    const int spanMs = wholeSeconds > WholeFileSeconds ? MemorySpanMs : 0;
    setLimits(limit);
    resetPeakMemory();
    const qint64 before = processStatusKiB(0, "VmRSS");
    qint64 peak = before;
    QList<QPair<qint64, qint64>> marks; // bytes reached, peak resident KiB up to then
    QList<qint64> points{64 * MiB, 256 * MiB, 512 * MiB, 768 * MiB};
    while (!points.isEmpty() && points.last() >= LongSize)
        points.removeLast();
    Run run{upload,
            true,
            key,
            upload ? m_longSource : m_dir.filePath(QStringLiteral("long")),
            spanMs,
            400000};
    run.onSample = [&](qint64 bytes) {
        peak = qMax(peak, processStatusKiB(0, "VmRSS"));
        if (marks.size() < points.size() && bytes >= points.at(marks.size()))
            marks.append({points.at(marks.size()), peak});
    };
    const Outcome outcome = transfer(run);
    if (!upload)
        QFile::remove(run.local);
    else
        removeRemote(key);
    QVERIFY(outcome.ok);
    peak = qMax(peak, processStatusKiB(0, "VmHWM"));
    marks.append({outcome.bytes, peak});
    QStringList text;
    for (const auto &mark : marks)
        text << QStringLiteral("%1 MiB: %2 MiB")
                        .arg(mark.first / double(MiB), 0, 'f', 1)
                        .arg(mark.second / 1024.0, 0, 'f', 1);
    qInfo("%s of %lld MiB at %.0f B/s, %.1f s (achieved/limit %.3f once data flowed): resident "
          "%.1f MiB before; peak after %s; growth after the first mark %.1f MiB",
          direction(upload),
          LongSize / MiB,
          rate,
          outcome.seconds,
          outcome.flowRate() / rate,
          before / 1024.0,
          qPrintable(text.join(QStringLiteral(", "))),
          (marks.last().second - marks.first().second) / 1024.0);
    const QString extent = spanMs > 0
            ? QStringLiteral("the first %1 s of a %2 MiB task (the whole would take %3 min)")
                      .arg(spanMs / 1000)
                      .arg(LongSize / MiB)
                      .arg(wholeSeconds / 60, 0, 'f', 0)
            : QStringLiteral("a whole %1 MiB task").arg(LongSize / MiB);
    const double peakMiB = peak / 1024.0;
    qInfo("FIGURE memory %s, %s: peak resident %.1f MiB over %s (goal < 40 MiB): %s",
          direction(upload),
          qPrintable(limit > 0 ? QStringLiteral("%1 B/s").arg(limit) : QStringLiteral("no limit")),
          peakMiB,
          qPrintable(extent),
          goalText(peakMiB < 40));
}

void BenchVexoProvider::cleanupTestCase()
{
    if (!m_longKey.isEmpty())
        removeRemote(m_longKey);
    setLimits(0);
}

QTEST_MAIN(BenchVexoProvider)
#include "bench_vexoprovider.moc"
