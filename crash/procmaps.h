#pragma once

#include <cstddef>
#include <cstdint>

// The process's memory mappings, read from /proc/self/maps into fixed storage: usable on the
// crash path. The raw text is kept for the dump.
class ProcMaps
{
public:
    struct Mapping
    {
        uint64_t start;
        uint64_t end;
        uint64_t offset;
        uint64_t inode;
        bool readable;
        bool writable;
        bool executable;
        const char *path;
        size_t pathLength;
    };

    bool read();

    const char *text() const { return m_text; }
    size_t textSize() const { return m_textSize; }
    int count() const { return m_count; }
    const Mapping &at(int index) const { return m_mappings[index]; }

    int find(uint64_t address) const;
    bool isReadable(uint64_t address, size_t size) const;
    // A fault just below a writable mapping that holds the stack pointer (or lies just above
    // it): the thread ran out of stack.
    bool isBelowStack(uint64_t address, uint64_t stackPointer, uint64_t pageSize) const;
    bool samePath(int a, int b) const;

    static constexpr size_t MaxText = 1024 * 1024;
    static constexpr int MaxMappings = 8192;

private:
    bool parseLine(const char *line, const char *end, Mapping *mapping);

    char m_text[MaxText];
    size_t m_textSize = 0;
    Mapping m_mappings[MaxMappings];
    int m_count = 0;
};
