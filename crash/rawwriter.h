#pragma once

#include <cstddef>
#include <cstdint>

// Writes a file through plain system calls and formats numbers by hand: usable where nothing may
// allocate or take a lock. Writes go at a running offset; a failed write leaves ok() false.
class RawWriter
{
public:
    explicit RawWriter(int fd);

    void write(const void *data, size_t size);
    void writeAt(uint64_t offset, const void *data, size_t size);
    // Copies memory that may be partly unmapped: what cannot be read is written as zeros.
    void copyMemory(uint64_t address, size_t size);
    void zeros(size_t size);
    void align(size_t alignment);

    void text(const char *text);
    void decimal(int64_t value);
    void unsignedDecimal(uint64_t value);
    void hex(uint64_t value, int minDigits, bool upperCase);
    void lineFeed();

    // Reads up to capacity bytes of a file the same way; returns how many arrived.
    static size_t readFile(const char *path, char *buffer, size_t capacity);

    void u8(uint8_t value) { write(&value, 1); }
    void u16(uint16_t value) { write(&value, 2); }
    void u32(uint32_t value) { write(&value, 4); }
    void u64(uint64_t value) { write(&value, 8); }

    uint64_t position() const { return m_position; }
    bool ok() const { return m_ok; }

private:
    bool put(uint64_t offset, const void *data, size_t size);

    int m_fd;
    uint64_t m_position = 0;
    bool m_ok = true;
};
