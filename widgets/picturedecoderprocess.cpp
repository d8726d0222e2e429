#include "widgets/picturedecoderprocess.h"

#include <cerrno>
#include <csignal>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QBuffer>
#include <QImageReader>

#include "widgets/boundedpicture.h"

namespace {

void capResources()
{
    // A program that ends without killing us, crashed or not, takes us along.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const rlimit cpu{rlim_t(PictureDecoderProcess::CpuCapSeconds),
                     rlim_t(PictureDecoderProcess::CpuCapSeconds)};
    setrlimit(RLIMIT_CPU, &cpu);
    if (PictureDecoderProcess::CapsMemory) {
        const rlimit memory{rlim_t(PictureDecoderProcess::MemoryCapBytes),
                            rlim_t(PictureDecoderProcess::MemoryCapBytes)};
        setrlimit(RLIMIT_AS, &memory);
    }
}

// The decoders warn once per damaged chunk; nobody reads that here.
void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) { }

QByteArray readInput()
{
    const qint64 most = PictureFraming::MaxInputBytes + 64;
    QByteArray input;
    char block[65536];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || input.size() + got > most)
            return got == 0 ? input : QByteArray();
        input.append(block, int(got));
    }
}

bool writeAll(const QByteArray &bytes)
{
    qint64 written = 0;
    while (written < bytes.size()) {
        const ssize_t put = ::write(
                STDOUT_FILENO, bytes.constData() + written, size_t(bytes.size() - written));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        written += put;
    }
    return true;
}

} // namespace

int PictureDecoderProcess::run()
{
    capResources();
    qInstallMessageHandler(dropMessage);
    const QByteArray answered = answer(readInput());
    return !answered.isEmpty() && writeAll(answered) ? 0 : 1;
}

QByteArray PictureDecoderProcess::answer(const QByteArray &request)
{
    PictureFraming::Request read;
    if (!PictureFraming::readRequest(request, &read))
        return QByteArray();
    return PictureFraming::writePicture(decode(read));
}

// The measures run here again: the process must not rely on whoever started it.
PictureFraming::Picture PictureDecoderProcess::decode(const PictureFraming::Request &request)
{
    PictureFraming::Picture picture;
    if (request.maxFrames == 1) {
        const QImage still = BoundedPicture::read(request.data, request.largest);
        if (!still.isNull())
            picture.frames.append({still, 0});
        return picture;
    }
    if (!BoundedPicture::fits(request.data, request.largest))
        return picture;
    QBuffer buffer;
    buffer.setData(request.data);
    buffer.open(QIODevice::ReadOnly);
    // In the format measured, whatever another reader would make of the bytes.
    QImageReader reader(&buffer, BoundedPicture::format(request.data));
    reader.setAutoDetectImageFormat(false);
    // Asked first: the GIF reader finds the loop count by scanning from where it stands.
    picture.loopCount = reader.loopCount();
    qint64 pixelBytes = 0;
    QImage image;
    while (picture.frames.size() < request.maxFrames && reader.read(&image)) {
        pixelBytes += qint64(image.width()) * image.height() * 4;
        if (pixelBytes > PictureFraming::MaxFrameBytes || image.width() > request.largest.width()
            || image.height() > request.largest.height())
            break;
        picture.frames.append({image, reader.nextImageDelay()});
    }
    return picture;
}
