/*
 * Writes bytes, numbers and memory ranges to a descriptor with pwrite, keeping its own position
 * and leaving the descriptor's offset alone. The output methods go through put(), and a failure is
 * remembered in m_ok, so callers can write a whole sequence and check once at the end. The
 * position moves on even after a failure, which keeps later offsets as planned.
 */
#include "crash/rawwriter.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

const size_t chunkSize = 4096;
const char zeroChunk[chunkSize] = {};

} // namespace

RawWriter::RawWriter(int fd)
    : m_fd(fd)
{
}

bool RawWriter::put(uint64_t offset, const void *data, size_t size)
{
    const char *bytes = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t written = pwrite(m_fd, bytes, size, off_t(offset));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        // pwrite may take fewer bytes than asked, so the loop continues with the rest.
        bytes += written;
        offset += uint64_t(written);
        size -= size_t(written);
    }
    return true;
}

void RawWriter::write(const void *data, size_t size)
{
    if (!put(m_position, data, size))
        m_ok = false;
    m_position += size;
}

void RawWriter::writeAt(uint64_t offset, const void *data, size_t size)
{
    if (!put(offset, data, size))
        m_ok = false;
}

// The kernel reads the memory for pwrite: an unmapped page fails with EFAULT instead of faulting.
void RawWriter::copyMemory(uint64_t address, size_t size)
{
    while (size > 0) {
        // Steps end at 4096-byte boundaries, so one unreadable page costs no other. Address 0x1f80
        // with size 0x2000 is copied as 0x80, 0x1000 and 0xf80 bytes.
        const size_t step = chunkSize - (address % chunkSize) < size
                ? chunkSize - (address % chunkSize)
                : size;
        // Unreadable memory is replaced by zeros of the same length and does not count as a
        // failure; only failing to write the zeros does.
        if (!put(m_position, reinterpret_cast<const void *>(address), step)
            && !put(m_position, zeroChunk, step))
            m_ok = false;
        m_position += step;
        address += step;
        size -= step;
    }
}

void RawWriter::zeros(size_t size)
{
    while (size > 0) {
        const size_t step = size < chunkSize ? size : chunkSize;
        write(zeroChunk, step);
        size -= step;
    }
}

void RawWriter::align(size_t alignment)
{
    // At position 13 with alignment 8 this adds 3 bytes; the outer remainder turns a full 8 into 0
    // when the position is already aligned.
    zeros(size_t((alignment - m_position % alignment) % alignment));
}

void RawWriter::text(const char *text)
{
    size_t length = 0;
    while (text[length])
        ++length;
    write(text, length);
}

void RawWriter::decimal(int64_t value)
{
    if (value < 0) {
        write("-", 1);
        // Negating as unsigned also works for the smallest int64_t, whose positive value does not
        // fit the signed type.
        unsignedDecimal(uint64_t(0) - uint64_t(value));
        return;
    }
    unsignedDecimal(uint64_t(value));
}

void RawWriter::unsignedDecimal(uint64_t value)
{
    char digits[24];
    int count = 0;
    // Digits come out last first, so they fill the buffer from its end. The body runs once even
    // for 0, which prints "0"; the largest value needs 20 of the 24 places.
    do {
        digits[sizeof digits - 1 - count++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    write(digits + sizeof digits - count, size_t(count));
}

void RawWriter::hex(uint64_t value, int minDigits, bool upperCase)
{
    const char *alphabet = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[16];
    int count = 0;
    do {
        digits[sizeof digits - 1 - count++] = alphabet[value & 0xF];
        // Pads with zeros up to minDigits but never beyond 16 digits: 0x1f with minDigits 4
        // becomes 0x001f.
        value >>= 4;
    } while ((value > 0 || count < minDigits) && count < int(sizeof digits));
    write("0x", 2);
    write(digits + sizeof digits - count, size_t(count));
}

void RawWriter::lineFeed()
{
    write("\n", 1);
}

// Returns the number of bytes read and adds no terminating zero. An empty file and one that cannot
// be opened both give 0, and content beyond the capacity is dropped.
size_t RawWriter::readFile(const char *path, char *buffer, size_t capacity)
{
    size_t size = 0;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    while (fd >= 0 && size < capacity) {
        const ssize_t got = read(fd, buffer + size, capacity - size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        size += size_t(got);
    }
    if (fd >= 0)
        close(fd);
    return size;
}
