#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QUuid>

// The plain bytes of one reply: the id it answers, then the fields written to stream().
class ReplyBuilder
{
public:
    explicit ReplyBuilder(const QUuid &id);
    ReplyBuilder(const ReplyBuilder &) = delete;
    ReplyBuilder &operator=(const ReplyBuilder &) = delete;

    QDataStream &stream() { return m_stream; }
    QByteArray bytes() const { return m_bytes; }

    // A message the host sends on its own: a null id, the type and its value.
    static QByteArray systemMessage(quint8 type, qint64 value);

private:
    QByteArray m_bytes;
    QDataStream m_stream;
};
