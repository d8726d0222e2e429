#pragma once

#include <QByteArray>
#include <QDataStream>

// Walks a state that a Qt widget saved, field by field, without building what it describes:
// every count is held to a bound and to the bytes left before anything is skipped over it.
class StateReader
{
public:
    static constexpr int IntBytes = 4;
    static constexpr int BoolBytes = 1;

    explicit StateReader(const QByteArray &state);

    qint32 integer();
    quint8 byte();
    // A count of entries of at least entryBytes each; false beyond limit or the bytes left.
    bool count(quint32 limit, int entryBytes, quint32 *result);
    // A count as above, then its entries of entryBytes each skipped.
    bool skipEntries(quint32 limit, int entryBytes);
    bool skip(qint64 bytes);
    bool skipString();
    bool atEnd() const { return m_stream.atEnd(); }
    bool ok() const { return m_stream.status() == QDataStream::Ok; }

private:
    qint64 bytesLeft() const;

    QByteArray m_state;
    QDataStream m_stream;
};
