/*
 * Holds text in a byte ring addressed by positions that only grow and are reduced modulo the
 * capacity when memory is touched. append first drops whole lines, found by nextLineStart, then
 * copies the new units and moves the end last. The capacity is a multiple of four bytes, so a
 * two-byte unit never straddles the ring's edge.
 */
#include "crash/crashlog.h"

#include <cstring>

#include <QtEndian>

CrashLog::CrashLog(int maxLength)
    : m_maxBytes(uint64_t(maxLength) * 2)
    , m_capacity(m_maxBytes * 2)
    , m_ring(new char[m_capacity])
{
}

void CrashLog::append(const QString &line)
{
    const uint64_t bytes = uint64_t(line.size()) * 2;
    while (m_end - m_begin + bytes > m_maxBytes && m_begin < m_end)
        m_begin = nextLineStart(m_begin);
    const QChar *unit = line.constData();
    uint64_t at = m_end % m_capacity;
    for (uint64_t left = bytes; left > 0;) {
        const uint64_t run = qMin(left, m_capacity - at);
        qToBigEndian<quint16>(unit, qsizetype(run / 2), m_ring.get() + at);
        unit += run / 2;
        left -= run;
        at = 0;
    }
    m_end += bytes;
}

void CrashLog::pieces(Span span, CrashDetails::Piece *first, CrashDetails::Piece *second) const
{
    const uint64_t start = span.begin % m_capacity;
    const uint64_t size = span.end - span.begin;
    // With a capacity of 16, a span from 12 to 20 gives 4 bytes at offset 12 and 4 at the ring's
    // start.
    const uint64_t head = qMin(size, m_capacity - start);
    *first = {m_ring.get() + start, size_t(head)};
    *second = {m_ring.get(), size_t(size - head)};
}

// A line ends after "\r\n", wherever the message itself held one, as the log has always been cut.
// The search runs over the bytes for the line feed's low half, then looks at what precedes it.
uint64_t CrashLog::nextLineStart(uint64_t from) const
{
    uint64_t position = from;
    while (position < m_end) {
        const uint64_t at = position % m_capacity;
        const size_t run = size_t(qMin(m_end - position, m_capacity - at));
        const char *start = m_ring.get() + at;
        const void *hit = std::memchr(start, '\n', run);
        if (!hit) {
            position += run;
            continue;
        }
        const size_t offset = size_t(static_cast<const char *>(hit) - start);
        const uint64_t unit = position + (offset & ~size_t(1));
        position = unit + 2;
        // An odd offset is a unit's low byte, and a zero before it makes the unit a line feed. A
        // match in a high byte, or in the very first unit, is passed over.
        if (offset % 2 == 1 && start[offset - 1] == 0 && unit >= from + 2
            && unitAt(unit - 2) == '\r')
            return position;
    }
    return m_end;
}

uint16_t CrashLog::unitAt(uint64_t position) const
{
    const uint64_t at = position % m_capacity;
    return uint16_t(uint8_t(m_ring[at]) << 8 | uint8_t(m_ring[at + 1]));
}
