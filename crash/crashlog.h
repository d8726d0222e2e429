#pragma once

#include "crash/crashdetails.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

// The newest lines of the message log, held as the report buffer stores a text (UTF-16 units,
// big-endian) in a ring allocated once: a line costs its own length, and a crash writes the
// ring out as it stands. The ring has room for twice the kept lines, so a line being written
// never touches the lines of a span taken before it.
class CrashLog
{
public:
    // The kept lines' bytes; positions count every byte ever written.
    struct Span
    {
        uint64_t begin;
        uint64_t end;
    };

    explicit CrashLog(int maxLength);

    // A line ending in "\r\n", of at most maxLength units: the oldest whole lines make room.
    void append(const QString &line);
    bool isEmpty() const { return m_begin == m_end; }
    Span span() const { return {m_begin, m_end}; }
    // The bytes of a span taken since the last append, in order: the second piece holds what
    // wrapped to the ring's start. Reads nothing but the ring, so it needs no lock.
    void pieces(Span span, CrashDetails::Piece *first, CrashDetails::Piece *second) const;

private:
    uint64_t nextLineStart(uint64_t from) const;
    uint16_t unitAt(uint64_t position) const;

    const uint64_t m_maxBytes;
    const uint64_t m_capacity;
    std::unique_ptr<char[]> m_ring;
    uint64_t m_begin = 0;
    uint64_t m_end = 0;
};
