#include <cstdlib>

#include <QByteArray>
#include <QSize>

#include "widgets/pictureframing.h"

// The records between the program and its decoding process: the first byte picks the request
// as the process reads it from its input, or the answer as the program reads it from the
// process, with the most frames it asked for. Whatever reads is within its bounds and is
// written again byte for byte.
namespace {

const QSize Largest(1024, 768);

void readRequest(const QByteArray &bytes)
{
    PictureFraming::Request request;
    if (!PictureFraming::readRequest(bytes, &request))
        return;
    if (request.maxFrames < 1 || request.maxFrames > PictureFraming::MaxFrames
        || request.data.size() > PictureFraming::MaxInputBytes
        || PictureFraming::writeRequest(request) != bytes)
        std::abort();
}

void readPicture(const QByteArray &bytes, int maxFrames)
{
    PictureFraming::Picture picture;
    if (!PictureFraming::readPicture(bytes, Largest, maxFrames, &picture))
        return;
    if (picture.isNull() || picture.frames.size() > maxFrames
        || bytes.size() > PictureFraming::maxPictureBytes(maxFrames))
        std::abort();
    for (const PictureFraming::Frame &frame : picture.frames) {
        if (frame.image.width() > Largest.width() || frame.image.height() > Largest.height()
            || frame.delayMs < 0 || frame.delayMs > PictureFraming::MaxDelayMs)
            std::abort();
    }
    if (PictureFraming::writePicture(picture) != bytes)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    if (data[0] & 1)
        readPicture(bytes, 1 + (data[0] >> 1));
    else
        readRequest(bytes);
    return 0;
}
