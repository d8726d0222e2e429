/*
 * Carries one login-host message between typed fields and the bytes on a device. Going out, the <<
 * operators append to m_data through writeStream(), and send() wraps the result and adds the
 * length. Coming in, readFrame() fills m_data, and the first read opens readStream(), which takes
 * the id off the front before the caller's fields. The fields carry no tags, so they must be read
 * in exactly the order and widths in which they were written.
 */
#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QDate>
#include <QIODevice>
#include <QString>
#include <QUuid>

#include "core/adsrecord.h"
#include "core/constants.h"
#include "core/messagewrapping.h"
#include "core/sessioninfo.h"

// One packet of the login host's protocol: plain bytes with a stream over them that is opened
// on the first field access, for writing or for reading, never both. A copy carries no stream
// and opens its own on first access.
template<typename T>
class GenericPacket
{
public:
    // EmptyFrame and FrameRead have consumed bytes from the device; NoFrame and OversizedFrame
    // leave it untouched.
    enum FrameStatus { NoFrame, FrameRead, EmptyFrame, OversizedFrame };

    virtual ~GenericPacket() { delete m_stream; }

    GenericPacket(const GenericPacket &other)
        : m_data(other.m_data)
        , m_mode(other.m_mode)
        , m_id(other.m_id)
    {
    }

    GenericPacket &operator=(const GenericPacket &other)
    {
        if (this != &other) {
            // A write stream points at m_data and a read stream holds the old bytes, so neither
            // may outlive the assignment; the next access opens a new one.
            delete m_stream;
            m_stream = nullptr;
            m_data = other.m_data;
            m_mode = other.m_mode;
            m_id = other.m_id;
        }
        return *this;
    }

    // A received packet has a null id until its data are read, so asking for it may open the read
    // stream.
    QUuid id()
    {
        if (m_id.isNull())
            readStream();
        return m_id;
    }

    bool isValid() const { return !m_data.isEmpty(); }
    const QByteArray &data() const { return m_data; }
    FrameStatus frameStatus() const { return m_frameStatus; }
    // True once a read ran past the end of the data (the values read then are zero or empty).
    bool readPastEnd() const { return m_stream && m_stream->status() == QDataStream::ReadPastEnd; }

    void send(QIODevice *device) const
    {
        QDataStream out(device);
        out.setVersion(QDataStream::Qt_5_0);
        // The QByteArray operator puts the 32-bit length in front that readFrame() looks for.
        out << (m_mode & QIODevice::WriteOnly ? wrapMessage(m_data) : m_data);
    }

    T &operator<<(quint8 v) { return write(v); }
    T &operator<<(quint16 v) { return write(v); }
    T &operator<<(qint32 v) { return write(v); }
    T &operator<<(quint32 v) { return write(v); }
    T &operator<<(qint64 v) { return write(v); }
    T &operator<<(float v) { return write(v); }
    T &operator<<(const QUuid &v) { return write(v); }
    T &operator<<(const QString &v) { return write(v); }
    T &operator<<(const QByteArray &v) { return write(v); }

    T &operator>>(quint8 &v) { return read(v); }
    T &operator>>(bool &v) { return read(v); }
    T &operator>>(qint32 &v) { return read(v); }
    T &operator>>(quint32 &v) { return read(v); }
    T &operator>>(qint64 &v) { return read(v); }
    T &operator>>(float &v) { return read(v); }
    T &operator>>(QString &v) { return read(v); }
    T &operator>>(QByteArray &v) { return read(v); }

    // The session record of the login reply; login and machine key are not in it.
    T &operator>>(SessionInfo &s)
    {
        qint8 version = 0;
        // For an old record the lowered version stays set on this shared stream, so fields read
        // after the record use it too.
        QDataStream &in = readStream();
        in >> version;
        // Older records carry their date as a 32-bit Julian day.
        if (version <= 2)
            in.setVersion(QDataStream::Qt_4_6);
        qint8 flags = 0;
        qint8 rights = 0;
        quint64 deleteKey = 0;
        quint64 maxUpload = 0;
        in >> s.userId >> s.premiumExpiry >> s.transferLeft >> s.points >> flags >> rights
                >> deleteKey >> maxUpload >> s.email;
        // The byte is read as signed; the cast restores its 0..255 value, so 0x80, read as -128,
        // becomes 128.
        s.accountFlags = quint8(flags);
        s.rights = quint8(rights);
        s.moderatorDeleteKey = qint64(deleteKey);
        s.maxUploadSize = qint64(maxUpload);
        return self();
    }

    // The advertisements of the login reply.
    T &operator>>(AdsRecord &ads)
    {
        QDataStream &in = readStream();
        // The byte is not used but must be consumed, or the fields behind it would be read one
        // byte off.
        qint8 ignored = 0;
        in >> ignored;
        readAd(in, ads.toolBar);
        readAd(in, ads.popUp);
        in >> ads.popUpInterval >> ads.popUpAtOnce;
        return self();
    }

protected:
    // Only generates the id: writeStream() does not put it into the data, although readStream()
    // expects it there as the first field.
    explicit GenericPacket(QIODevice::OpenMode mode)
        : m_mode(mode)
        , m_id(QUuid::createUuid())
    {
    }

    // Takes one complete frame off the device, or nothing when it has not fully arrived.
    void readFrame(QIODevice *device)
    {
        m_id = QUuid();
        // Peeked rather than read, so that a frame still arriving stays whole on the device for a
        // later call.
        const QByteArray prefix = device->peek(4);
        if (prefix.size() < 4)
            return;
        // Big-endian: 00 00 01 2C gives 256 + 44 = 300. Without the quint8 casts, a byte from 0x80
        // up could be sign-extended and set the higher bits.
        const quint32 length = quint32(quint8(prefix[0])) << 24 | quint32(quint8(prefix[1])) << 16
                | quint32(quint8(prefix[2])) << 8 | quint32(quint8(prefix[3]));
        if (length == Wire::NullFrameLength) {
            device->read(4);
            m_frameStatus = EmptyFrame;
            return;
        }
        if (length > Wire::MaxFrameLength) {
            m_frameStatus = OversizedFrame;
            return;
        }
        if (device->bytesAvailable() < qint64(length) + 4)
            return;
        device->read(4);
        const QByteArray payload = device->read(qint64(length));
        m_frameStatus = FrameRead;
        m_data = m_mode & QIODevice::ReadOnly ? unwrapMessage(payload) : payload;
    }

    QDataStream &writeStream()
    {
        if (!m_stream) {
            // Append keeps what m_data already holds; WriteOnly alone would empty it, and a copied
            // packet would lose its fields on the next write.
            m_stream = new QDataStream(&m_data, QIODevice::WriteOnly | QIODevice::Append);
            m_stream->setVersion(QDataStream::Qt_5_0);
        }
        return *m_stream;
    }

    // A copy made in the middle of reading starts again here, at the first field after the id.
    QDataStream &readStream()
    {
        if (!m_stream) {
            m_stream = new QDataStream(m_data);
            m_stream->setVersion(QDataStream::Qt_5_0);
            QUuid id;
            *m_stream >> id;
            m_id = id;
        }
        return *m_stream;
    }

private:
    // Valid only when T derives from GenericPacket<T>; returning T lets a chain go on with
    // operators of the derived class.
    T &self() { return static_cast<T &>(*this); }

    static void readAd(QDataStream &in, AdInfo &ad)
    {
        qint8 ignored = 0;
        // The kind takes one byte in the data, so it is read as a qint8 whatever the width of the
        // field in AdInfo.
        qint8 kind = 0;
        in >> ignored >> ad.url >> ad.id >> ad.width >> ad.height >> kind;
        ad.kind = kind;
    }

    template<typename V>
    T &write(const V &v)
    {
        writeStream() << v;
        return self();
    }

    template<typename V>
    T &read(V &v)
    {
        readStream() >> v;
        return self();
    }

    QByteArray m_data;
    QDataStream *m_stream = nullptr;
    // Tested as bit flags: ReadOnly makes readFrame() unwrap the payload, WriteOnly makes send()
    // wrap it.
    QIODevice::OpenMode m_mode;
    QUuid m_id;
    FrameStatus m_frameStatus = NoFrame;
};
