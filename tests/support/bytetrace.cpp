#include "bytetrace.h"

#include <algorithm>

#include <QString>
#include <QStringList>

// A loop that samples at every event adds many samples a millisecond; beyond the first and the
// last of a millisecond they change no figure, and a trace that keeps them all grows by megabytes,
// whose copies held a benchmark's event loop, and the passes it measures, for hundreds of
// milliseconds on a busy machine.
void ByteTrace::add(qint64 ms, qint64 total)
{
    const size_t n = m_samples.size();
    if (n >= 2 && m_samples[n - 1].ms == ms && m_samples[n - 2].ms == ms)
        m_samples.back().total = total;
    else
        m_samples.push_back({ms, total});
}

qint64 ByteTrace::total() const
{
    return m_samples.empty() ? 0 : m_samples.back().total;
}

qint64 ByteTrace::lastMs() const
{
    return m_samples.empty() ? 0 : m_samples.back().ms;
}

qint64 ByteTrace::totalBefore(qint64 ms) const
{
    const auto after = std::lower_bound(m_samples.begin(),
                                        m_samples.end(),
                                        ms,
                                        [](const Sample &s, qint64 t) { return s.ms < t; });
    return after == m_samples.begin() ? 0 : std::prev(after)->total;
}

qint64 ByteTrace::movedBetween(qint64 fromMs, qint64 toMs) const
{
    return totalBefore(toMs) - totalBefore(fromMs);
}

// What a sample adds moved at some time since the sample before it, so a window counts only what
// samples after its first one add: the most moved within a second for certain.
qint64 ByteTrace::busiestSecond(qint64 fromMs) const
{
    qint64 best = 0;
    size_t last = 0;
    for (size_t first = 0; first < m_samples.size(); ++first) {
        if (m_samples[first].ms < fromMs)
            continue;
        last = std::max(last, first);
        while (last + 1 < m_samples.size() && m_samples[last + 1].ms <= m_samples[first].ms + 1000)
            ++last;
        best = qMax(best, m_samples[last].total - m_samples[first].total);
    }
    return best;
}

ByteTrace ByteTrace::parse(const QString &text)
{
    ByteTrace trace;
    const QStringList pairs = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &pair : pairs) {
        const int colon = pair.indexOf(QLatin1Char(':'));
        if (colon > 0)
            trace.add(pair.left(colon).toLongLong(), pair.mid(colon + 1).toLongLong());
    }
    return trace;
}
