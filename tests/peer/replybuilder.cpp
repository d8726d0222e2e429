/*
 * Serializes one reply with QDataStream, starting with the id.
 */
#include "replybuilder.h"

#include "core/constants.h"

ReplyBuilder::ReplyBuilder(const QUuid &id)
    : m_stream(&m_bytes, QIODevice::WriteOnly)
{
    // Fixes the encoding before anything is written, whichever Qt is used.
    m_stream.setVersion(QDataStream::Qt_5_0);
    m_stream << id;
}

QByteArray ReplyBuilder::systemMessage(quint8 type, qint64 value)
{
    ReplyBuilder reply{QUuid()};
    reply.stream() << type;
    // Other types carry no value.
    if (type == SystemMessage::TransferLeft)
        reply.stream() << value;
    else if (type == SystemMessage::CollectedPoints)
        reply.stream() << qint32(value);
    return reply.bytes();
}
