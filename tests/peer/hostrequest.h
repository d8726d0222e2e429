#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QUuid>

// A request as the login host receives it: the header read, the fields left in the stream.
class HostRequest
{
public:
    explicit HostRequest(const QByteArray &plain);
    HostRequest(const HostRequest &) = delete;
    HostRequest &operator=(const HostRequest &) = delete;

    // False when the plain bytes do not hold a request header.
    bool isValid() const { return m_valid; }
    QUuid id() const { return m_id; }
    quint8 command() const { return m_command; }
    double version() const { return m_version; }
    qint32 userId() const { return m_userId; }
    // The command's fields, after the header; check the status after reading.
    QDataStream &fields() { return m_fields; }

private:
    const QByteArray m_plain;
    QDataStream m_fields;
    bool m_valid = false;
    QUuid m_id;
    quint8 m_command = 0;
    double m_version = 0;
    qint32 m_userId = 0;
};
