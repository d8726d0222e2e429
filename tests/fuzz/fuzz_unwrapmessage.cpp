#include <cstdlib>

#include <QByteArray>

#include "core/messagewrapping.h"

// Any input unwraps to nothing or to something no longer than itself, and any input wrapped
// comes back unchanged.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    const QByteArray plain = unwrapMessage(input);
    if (plain.size() > input.size())
        std::abort();
    if (unwrapMessage(wrapMessage(input)) != input)
        std::abort();
    return 0;
}
