#pragma once

#include <QByteArray>
#include <QDataStream>

class QIODevice;

// One file-server request or reply. A request gets its header at construction, its body
// through stream(), and goes out wrapped when the packet is destroyed; a reply is read from
// the plain bytes of one frame.
class FileServerPacket
{
public:
    enum FrameStatus { NoFrame, FrameRead, EmptyFrame, OversizedFrame };

    FileServerPacket(QIODevice *device, qint8 requestType);
    explicit FileServerPacket(const QByteArray &reply);
    ~FileServerPacket();
    FileServerPacket(const FileServerPacket &) = delete;
    FileServerPacket &operator=(const FileServerPacket &) = delete;

    QDataStream &stream() { return m_stream; }
    bool readOk() const { return m_stream.status() == QDataStream::Ok; }

    // Takes one reply frame off the device once its length and all its bytes are there.
    static FrameStatus readFrame(QIODevice *device, QByteArray *frame);

private:
    QIODevice *m_device = nullptr;
    QByteArray m_data;
    QDataStream m_stream;
};
