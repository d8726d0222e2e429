/*
 * Reads a saved state front to back through one stream over its own copy of the bytes. Reads of
 * numbers don't report failure themselves: past the end they give 0 and leave the stream's status
 * bad, which ok() and the checks in count() and skip() then pick up.
 */
#include "widgets/statereader.h"

#include <QIODevice>

namespace {

// How QDataStream writes a null string's length.
constexpr quint32 NullStringBytes = 0xffffffffu;

} // namespace

StateReader::StateReader(const QByteArray &state)
    : m_state(state)
    , m_stream(m_state)
{
}

qint32 StateReader::integer()
{
    qint32 value = 0;
    m_stream >> value;
    return value;
}

quint8 StateReader::byte()
{
    quint8 value = 0;
    m_stream >> value;
    return value;
}

bool StateReader::count(quint32 limit, int entryBytes, quint32 *result)
{
    quint32 value = 0;
    m_stream >> value;
    *result = value;
    // The product is taken in 64 bits, so a huge count can't wrap round to a small one.
    return ok() && value <= limit && qint64(value) * entryBytes <= bytesLeft();
}

bool StateReader::skipEntries(quint32 limit, int entryBytes)
{
    quint32 entries = 0;
    return count(limit, entryBytes, &entries) && skip(qint64(entries) * entryBytes);
}

bool StateReader::skip(qint64 bytes)
{
    if (!ok() || bytes < 0 || bytes > bytesLeft())
        return false;
    return m_stream.skipRawData(int(bytes)) == bytes;
}

// A string is its length in bytes, even (UTF-16), then its characters.
bool StateReader::skipString()
{
    quint32 bytes = 0;
    m_stream >> bytes;
    if (bytes == NullStringBytes)
        return ok();
    return bytes % 2 == 0 && skip(bytes);
}

qint64 StateReader::bytesLeft() const
{
    return m_stream.device()->bytesAvailable();
}
