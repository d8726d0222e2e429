/*
 * Times one CheckFeeds() call on a feed of thousands of key texts served by a separate peer
 * process. The feed body and the cache of checksums are built together, the file is closed, the
 * peer is started on it, and another controller makes a first request before the measured one
 * runs. The goal is only printed, so a slow run still passes.
 */
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "core/rsscontroller.h"
#include "core/tools.h"
#include "benchmode.h"
#include "keytextfixtures.h"
#include "peerprocess.h"

namespace {

const int KeyCount = quickBenchmarks() ? 2000 : 10000;
const int CacheSize = KeyCount * 6;
// Every other key of the feed was offered before, as in a feed that keeps its older entries.
const int CachedEvery = 2;
const qint64 GoalMs = 1000;

} // namespace

// One silent check of a long feed against a long download cache.
class BenchRssController : public QObject
{
    Q_OBJECT

private slots:
    void checkOfALongFeed();
};

void BenchRssController::checkOfALongFeed()
{
    QTemporaryDir dir;
    QByteArray body = "<rss version=\"2.0\"><channel><title>Long</title>\n";
    QList<quint16> cache;
    for (int i = 0; i < KeyCount; ++i) {
        const QString key
                = KeyTextFixtures::feedKeyText(QStringLiteral("file%1.bin").arg(i), {}, i + 1);
        body += "<item><description>" + key.toHtmlEscaped().toUtf8() + "</description></item>\n";
        if (i % CachedEvery == 0)
            cache << hashcodeChecksum(key);
    }
    // Checksums of half the keys are in already, so a full run adds 55000 fillers. 7919 is odd, so
    // the products stay distinct modulo 65536 for that many steps.
    for (int i = 0; cache.size() < CacheSize; ++i)
        cache << quint16(i * 7919);
    QFile file(dir.filePath(QStringLiteral("feed.xml")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(body + "</channel></rss>") > 0);
    // Closing flushes the buffered text, so the peer finds a complete feed.
    file.close();

    PeerProcess peer;
    QVERIFY(peer.start({QStringLiteral("--web-port"),
                        QStringLiteral("0"),
                        QStringLiteral("--feed"),
                        QStringLiteral("/long=") + file.fileName()}));
    // The part after the first space is the port: "web-port 40123" yields "40123".
    const QString port = peer.waitFor(QStringLiteral("web-port ")).section(QLatin1Char(' '), 1);
    // The network stack's first use in the process is not part of a check's cost.
    RssController warmUp;
    warmUp.addFeed(QStringLiteral("http://%1:%2/none").arg(peer.address(), port), {}, {}, {});
    warmUp.CheckFeeds(true);

    RssController controller;
    Feed &feed = controller.addFeed(
            QStringLiteral("http://%1:%2/long").arg(peer.address(), port), {}, {}, {});
    feed.downloadCache = cache;

    QElapsedTimer timer;
    timer.start();
    controller.CheckFeeds(true);
    const qint64 ms = timer.elapsed();
    // Cached keys count as found too, so the expected size is KeyCount and not half of it.
    QCOMPARE(feed.foundFiles.size(), KeyCount);
    qInfo("%d key texts against %d cached checksums: one check %lld ms (goal < %lld ms: %s)",
          KeyCount,
          CacheSize,
          ms,
          GoalMs,
          goalText(ms < GoalMs));
}

QTEST_MAIN(BenchRssController)
#include "bench_rsscontroller.moc"
