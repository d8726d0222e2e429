/*
 * Decodes values in QDataStream's big-endian format straight from memory, moving one position
 * forward through the buffer. string, bytes and raw get their data through take, which checks the
 * length against what is left. On a short buffer take records the error and uses up the rest, so a
 * later read cannot start in the middle of a field.
 */
#include "core/streamreader.h"

#include <cstring>

// Keeps pointers into the array and no copy of it, so the data must outlive the reader.
StreamReader::StreamReader(const QByteArray &bytes, int version)
    : m_begin(bytes.constData())
    , m_at(bytes.constData())
    , m_end(bytes.constData() + bytes.size())
    , m_version(version)
{
}

void StreamReader::setStatus(QDataStream::Status status)
{
    // The first error stays, so the status names the original cause and not a later failure.
    if (m_status == QDataStream::Ok)
        m_status = status;
}

// What is left of a block too short for the read is taken all the same.
const char *StreamReader::take(quint32 size)
{
    const char *from = m_at;
    if (quint64(m_end - m_at) < size) {
        m_at = m_end;
        setStatus(QDataStream::ReadPastEnd);
        return nullptr;
    }
    m_at += size;
    return from;
}

double StreamReader::real()
{
    const quint64 bits = number<quint64>();
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

QString StreamReader::string()
{
    const quint32 bytes = number<quint32>();
    if (bytes == NullLength)
        return QString();
    if (bytes == 0)
        return QString(QLatin1String(""));
    // The length counts bytes, and UTF-16 units take two each: 6 means three units, while 5 cannot
    // be valid.
    if (bytes & 1) {
        setStatus(QDataStream::ReadCorruptData);
        return QString();
    }
    // take comes before the allocation, so an oversized length fails without reserving memory for
    // it.
    const char *from = take(bytes);
    if (!from)
        return QString();
    QString text(int(bytes / 2), Qt::Uninitialized);
    qFromBigEndian<ushort>(from, bytes / 2, text.data());
    return text;
}

QByteArray StreamReader::bytes()
{
    const quint32 length = number<quint32>();
    if (length == NullLength)
        return QByteArray();
    const char *from = take(length);
    return from ? QByteArray(from, int(length)) : QByteArray();
}

// Files older than Qt 5.0's format hold the day in 32 bits, 0 for no date.
QDate StreamReader::date()
{
    if (m_version >= QDataStream::Qt_5_0)
        return QDate::fromJulianDay(number<qint64>());
    const quint32 day = number<quint32>();
    return day != 0 ? QDate::fromJulianDay(day) : QDate();
}

bool StreamReader::raw(char *out, int size)
{
    const char *from = take(quint32(size));
    if (from)
        std::memcpy(out, from, size_t(size));
    return from != nullptr;
}
