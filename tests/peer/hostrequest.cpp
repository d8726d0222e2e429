/*
 * Checks length and marker before decoding, so input failing either stays invalid with default
 * values.
 */
#include "hostrequest.h"

#include "core/constants.h"

HostRequest::HostRequest(const QByteArray &plain)
    : m_plain(plain)
    , m_fields(m_plain)
{
    // Marker 1, id 16, command 1, version 8, user id 4.
    constexpr int HeaderLength = 30;
    m_fields.setVersion(QDataStream::Qt_5_0);
    if (m_plain.size() < HeaderLength || quint8(m_plain[0]) != Wire::RequestMarker)
        return;
    quint8 marker = 0;
    m_fields >> marker >> m_id >> m_command >> m_version >> m_userId;
    m_valid = m_fields.status() == QDataStream::Ok;
}
