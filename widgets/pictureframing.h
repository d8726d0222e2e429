#pragma once

#include <QByteArray>
#include <QImage>
#include <QMetaType>
#include <QSize>
#include <QVector>

// What goes to the decoding process and what comes back, each a length-prefixed record of
// big-endian words. Each side reads the other's strictly: the process reads bytes from outside,
// and the program must not trust a process that decoded them either.
class PictureFraming
{
public:
    // The picture's file as the program hands it over, at most as large as the flag sprite may be.
    static constexpr qint64 MaxInputBytes = 16 * 1024 * 1024;
    // The pixels of all frames together; an animation's later frames beyond it are left out.
    static constexpr qint64 MaxFrameBytes = 64 * 1024 * 1024;
    static constexpr int MaxFrames = 4096;
    // A GIF's longest delay: 65535 hundredths of a second.
    static constexpr int MaxDelayMs = 655350;

    struct Request
    {
        QByteArray data;
        QSize largest;
        // 1 for a still picture: an animation's first frame.
        int maxFrames = 1;
    };
    struct Frame
    {
        QImage image;
        int delayMs = 0;
    };
    // A null picture has no frames. loopCount as QImageReader gives it: -1 loops forever.
    struct Picture
    {
        QVector<Frame> frames;
        int loopCount = 0;
        bool isNull() const { return frames.isEmpty(); }
    };

    static QByteArray writeRequest(const Request &request);
    static bool readRequest(const QByteArray &bytes, Request *request);
    // Frames are written as ARGB32; those beyond the bounds are left out.
    static QByteArray writePicture(const Picture &picture);
    // Only a record whose every frame fits largest, within maxFrames and the bounds, and that
    // ends where its counts say it does, gives a picture.
    static bool readPicture(const QByteArray &bytes,
                            const QSize &largest,
                            int maxFrames,
                            Picture *picture);
    // The most an answer to a request for maxFrames may hold.
    static qint64 maxPictureBytes(int maxFrames);
};

Q_DECLARE_METATYPE(PictureFraming::Picture)
