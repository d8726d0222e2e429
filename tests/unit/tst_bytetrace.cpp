#include <QtTest>

#include <random>
#include <vector>

#include "bytetrace.h"

namespace {
struct Sample
{
    qint64 ms;
    qint64 total;
};

// The figures worked out from every sample, the way the trace defines them.
qint64 busiestOf(const std::vector<Sample> &samples, qint64 fromMs)
{
    qint64 best = 0;
    for (const Sample &first : samples) {
        if (first.ms < fromMs)
            continue;
        for (const Sample &last : samples) {
            if (last.ms >= first.ms && last.ms <= first.ms + 1000)
                best = qMax(best, last.total - first.total);
        }
    }
    return best;
}

qint64 totalBefore(const std::vector<Sample> &samples, qint64 ms)
{
    qint64 total = 0;
    for (const Sample &s : samples) {
        if (s.ms < ms)
            total = s.total;
    }
    return total;
}
} // namespace

class TestByteTrace : public QObject
{
    Q_OBJECT

private slots:
    void figuresKeepEverySample_data();
    void figuresKeepEverySample();
};

void TestByteTrace::figuresKeepEverySample_data()
{
    QTest::addColumn<int>("perMs");
    QTest::newRow("one a millisecond") << 1;
    QTest::newRow("two a millisecond") << 2;
    QTest::newRow("bursts within a millisecond") << 40;
}

// A loop that samples at every event adds many samples within a millisecond: the trace keeps no
// more than two of them, and every figure comes out as from all of them.
void TestByteTrace::figuresKeepEverySample()
{
    QFETCH(int, perMs);
    std::minstd_rand random(11);
    std::vector<Sample> samples;
    ByteTrace trace;
    qint64 total = 0;
    for (qint64 ms = 0; ms < 3000; ms += 1 + qint64(random() % 7)) {
        const int count = 1 + int(random() % perMs);
        for (int i = 0; i < count; ++i) {
            total += qint64(random() % 5000);
            samples.push_back({ms, total});
            trace.add(ms, total);
        }
    }
    QVERIFY(trace.sampleCount() <= 2 * size_t(samples.back().ms + 1));
    QCOMPARE(trace.total(), total);
    for (qint64 from : {0, 17, 1000, 2500})
        QCOMPARE(trace.busiestSecond(from), busiestOf(samples, from));
    for (qint64 from : {0, 3, 999, 1500}) {
        for (qint64 to : {from, from + 1, from + 250, from + 1000, qint64(4000)}) {
            QCOMPARE(trace.movedBetween(from, to),
                     totalBefore(samples, to) - totalBefore(samples, from));
        }
    }
}

QTEST_MAIN(TestByteTrace)
#include "tst_bytetrace.moc"
