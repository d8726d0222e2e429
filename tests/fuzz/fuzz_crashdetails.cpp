#include <QByteArray>

#include "crash/crashdetails.h"

// Any details file decodes without reading outside it, and every line it names can be asked for.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const CrashDetails details
            = CrashDetails::parse(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    for (int line = CrashDetails::WindowId; line <= CrashDetails::AssertionType + 1; ++line) {
        details.line(line);
        details.number(line);
    }
    details.hasAssertion();
    return 0;
}
