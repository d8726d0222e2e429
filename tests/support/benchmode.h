#pragma once

#include <QtGlobal>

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
