#include <cstdlib>

#include <QByteArray>

#include "core/taskpartsfile.h"

// Any file of parts reads without reading outside it, and what it reads is written and read back
// unchanged. The seeds stand beside a task file of no tasks, its version byte alone.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray taskFile(1, '\x04');
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    const QByteArray written = TaskPartsFile::fromContents(input, taskFile).contents(taskFile);
    if (TaskPartsFile::fromContents(written, taskFile).contents(taskFile) != written)
        std::abort();
    return 0;
}
