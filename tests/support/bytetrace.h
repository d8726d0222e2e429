#pragma once

#include <QtGlobal>

#include <vector>

// Cumulative byte counts over time, as a transfer moved them, and the figures the benchmarks
// judge the limits by.
class ByteTrace
{
public:
    // The count reached at `ms`; counts never go down.
    void add(qint64 ms, qint64 total);
    bool isEmpty() const { return m_samples.empty(); }
    size_t sampleCount() const { return m_samples.size(); }
    qint64 total() const;
    qint64 lastMs() const;

    // The most moved between two samples at most 1000 ms apart, the first at or after `fromMs`.
    qint64 busiestSecond(qint64 fromMs = 0) const;
    // What moved in [fromMs, toMs).
    qint64 movedBetween(qint64 fromMs, qint64 toMs) const;

    // Reads "ms:total" pairs separated by spaces.
    static ByteTrace parse(const QString &text);

private:
    struct Sample
    {
        qint64 ms;
        qint64 total;
    };
    // The count reached before `ms`.
    qint64 totalBefore(qint64 ms) const;

    std::vector<Sample> m_samples;
};
