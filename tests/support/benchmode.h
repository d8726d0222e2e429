#pragma once

#include <QVector>
#include <QtGlobal>

#include <algorithm>

// CI sets KAVRO_BENCH_QUICK so that the benchmarks run on shorter files and runs and fit its
// time budget; their figures are then rougher. Unset, they run in full.
inline bool quickBenchmarks()
{
    return qEnvironmentVariableIsSet("KAVRO_BENCH_QUICK");
}

// Printed after each figure that has a goal; the benchmarks never fail on one.
inline const char *goalText(bool met)
{
    return met ? "goal met" : "goal missed";
}

// The least, the median and the most of a figure over repeated runs.
struct Spread
{
    double min = 0;
    double median = 0;
    double max = 0;
};

inline Spread spread(QVector<double> values)
{
    if (values.isEmpty())
        return {};
    std::sort(values.begin(), values.end());
    return {values.first(), values.at(values.size() / 2), values.last()};
}
