#include <QString>

#include "fuzzapp.h"
#include "widgets/performancechart.h"

// Any style text, compact or full, expands, is judged and applied without reading outside what
// the parser was given.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool started = (FuzzApp::start(), true);
    Q_UNUSED(started)
    static PerformanceChart chart(nullptr, 205, 45, false);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const QString full = PerformanceChart::expandStyle(text);
    PerformanceChart::isValidStyle(text);
    if (PerformanceChart::isValidStyle(full))
        chart.setStyle(full);
    return 0;
}
