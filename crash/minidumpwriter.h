#pragma once

#include <cstddef>
#include <cstdint>

struct CrashContext;
class ProcMaps;
class RawWriter;

// Writes a minidump of the crashed thread: system, thread with registers and stack, exception,
// modules with their build ids, the memory map, the process status and id. Plain system calls
// and prepared storage only: it runs while the process is crashing.
class MinidumpWriter
{
public:
    void prepare();
    bool write(int fd, const CrashContext &crash, const ProcMaps &maps);

    static constexpr size_t StackLimit = 64 * 1024;
    static constexpr size_t StackRedZone = 128;

private:
    struct Location
    {
        uint32_t size;
        uint32_t rva;
    };
    struct Module
    {
        uint64_t base;
        uint32_t size;
        uint32_t nameRva;
        Location codeView;
    };
    struct Stack
    {
        uint64_t start;
        Location memory;
    };

    Location writeContext(RawWriter &out, const CrashContext &crash);
    Stack writeStack(RawWriter &out, const CrashContext &crash, const ProcMaps &maps);
    Location writeThreadList(RawWriter &out,
                             const CrashContext &crash,
                             Location context,
                             Stack stack);
    Location writeMemoryList(RawWriter &out, Stack stack);
    Location writeException(RawWriter &out, const CrashContext &crash, Location context);
    Location writeSystemInfo(RawWriter &out);
    Location writeModuleList(RawWriter &out, const ProcMaps &maps);
    Location writeMiscInfo(RawWriter &out);
    Location writeFile(RawWriter &out, const char *path);
    Location writeBytes(RawWriter &out, const void *data, size_t size);
    uint32_t writeString(RawWriter &out, const char *utf8, size_t length);
    Location writeBuildId(RawWriter &out, const ProcMaps &maps, uint64_t base);
    uint64_t stackPointer(const CrashContext &crash) const;

    static constexpr int MaxModules = 2048;
    static constexpr size_t MaxString = 8192;
    static constexpr size_t MaxFile = 64 * 1024;

    uint64_t m_pageSize = 4096;
    int m_processors = 1;
    Module m_modules[MaxModules];
    uint16_t m_string[MaxString];
    char m_file[MaxFile];
};
