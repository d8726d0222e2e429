/*
 * Reads the process's memory map into member arrays and answers questions about addresses from
 * that snapshot. The read() method loads the whole text first and then splits it into lines, each
 * filling one Mapping. The queries search those entries, so they know nothing of mappings made
 * later, and the path pointers stay valid only until the next read().
 */
#include "crash/procmaps.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Returns the position after the digits, or null if there were none, so that a missing number
// differs from a zero.
const char *parseHex(const char *p, const char *end, uint64_t *value)
{
    uint64_t result = 0;
    const char *start = p;
    for (; p < end; ++p) {
        const char c = *p;
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        result = result * 16 + uint64_t(digit);
    }
    *value = result;
    return p == start ? nullptr : p;
}

const char *parseDecimal(const char *p, const char *end, uint64_t *value)
{
    uint64_t result = 0;
    const char *start = p;
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
        result = result * 10 + uint64_t(*p - '0');
    *value = result;
    return p == start ? nullptr : p;
}

// Steps over one expected character. Null is accepted and returned, so a failure earlier in a
// chain carries through.
const char *skip(const char *p, const char *end, char c)
{
    return p && p < end && *p == c ? p + 1 : nullptr;
}

const char *skipField(const char *p, const char *end)
{
    while (p < end && *p != ' ')
        ++p;
    return p < end ? p + 1 : nullptr;
}

// How far a single frame may move the stack pointer past the end of the stack.
const uint64_t maxFrame = 64 * 1024;

} // namespace

bool ProcMaps::read()
{
    m_textSize = 0;
    m_count = 0;
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The kernel may hand out the file in pieces, so reading goes on until it reports the end or
    // the buffer is full.
    while (m_textSize < MaxText) {
        const ssize_t got = ::read(fd, m_text + m_textSize, MaxText - m_textSize);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        m_textSize += size_t(got);
    }
    close(fd);

    const char *end = m_text + m_textSize;
    for (const char *line = m_text; line < end && m_count < MaxMappings;) {
        const char *next = line;
        while (next < end && *next != '\n')
            ++next;
        // The count moves only for an accepted line; a rejected one leaves its slot to be
        // overwritten.
        if (parseLine(line, next, &m_mappings[m_count]))
            ++m_count;
        line = next + 1;
    }
    return m_count > 0;
}

// In "7f1c2000-7f1c4000 r-xp 00001000 08:01 1234 /lib/a.so" the offset is 0x1000 and the inode
// 1234; the device field is skipped. Addresses and offset are hexadecimal, the inode is decimal.
bool ProcMaps::parseLine(const char *p, const char *end, Mapping *mapping)
{
    p = parseHex(p, end, &mapping->start);
    p = p ? parseHex(skip(p, end, '-'), end, &mapping->end) : nullptr;
    p = skip(p, end, ' ');
    if (!p || end - p < 5)
        return false;
    mapping->readable = p[0] == 'r';
    mapping->writable = p[1] == 'w';
    mapping->executable = p[2] == 'x';
    p = skip(p + 4, end, ' ');
    p = p ? parseHex(p, end, &mapping->offset) : nullptr;
    p = skip(p, end, ' ');
    p = p ? skipField(p, end) : nullptr;
    p = p ? parseDecimal(p, end, &mapping->inode) : nullptr;
    if (!p)
        return false;
    while (p < end && *p == ' ')
        ++p;
    // Points into m_text and has no terminating zero, so it must be used together with pathLength.
    // It is empty for anonymous memory.
    mapping->path = p;
    mapping->pathLength = size_t(end - p);
    return mapping->end > mapping->start;
}

int ProcMaps::find(uint64_t address) const
{
    for (int i = 0; i < m_count; ++i) {
        if (address >= m_mappings[i].start && address < m_mappings[i].end)
            return i;
    }
    return -1;
}

bool ProcMaps::isReadable(uint64_t address, size_t size) const
{
    const int index = find(address);
    // The range must fit in one mapping, even if a readable one follows directly. Subtracting from
    // the end avoids the overflow that address + size could cause.
    return index >= 0 && m_mappings[index].readable && size <= m_mappings[index].end - address;
}

bool ProcMaps::isBelowStack(uint64_t address, uint64_t stackPointer, uint64_t pageSize) const
{
    // A frame's first access may land a page and most of a frame below the last one.
    const uint64_t guard = pageSize + maxFrame;
    for (int i = 0; i < m_count; ++i) {
        const Mapping &m = m_mappings[i];
        // With 4 KiB pages the guard is 0x11000, so for a mapping at 0x700000 the fault must lie
        // from 0x6EF000 up to 0x6FFFFF.
        if (!m.writable || address >= m.start || address + guard < m.start)
            continue;
        // The stack pointer may itself have dropped below the mapping by up to one frame, so it is
        // tested with that margin.
        if (stackPointer + maxFrame >= m.start && stackPointer < m.end)
            return true;
    }
    return false;
}

bool ProcMaps::samePath(int a, int b) const
{
    const Mapping &x = m_mappings[a];
    const Mapping &y = m_mappings[b];
    // The cheap comparisons settle most pairs, and equal lengths let the loop below use one bound
    // for both paths.
    if (x.inode != y.inode || x.pathLength != y.pathLength)
        return false;
    for (size_t i = 0; i < x.pathLength; ++i) {
        if (x.path[i] != y.path[i])
            return false;
    }
    return true;
}
