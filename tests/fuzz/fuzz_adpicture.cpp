#include <cstdlib>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QElapsedTimer>
#include <QScreen>

#include "app/adwidget.h"
#include "core/adinfo.h"
#include "core/tools.h"
#include "dialogs/flagsprite.h"
#include "fuzzapp.h"
#include "unusedaddress.h"
#include "widgets/boundedpicture.h"
#include "widgets/picturedecoder.h"
#include "widgets/picturedecoderprocess.h"

// Pictures of the web host as the advertisements and the flag sprite decode them: in the
// decoding process's own code, and through that process as the ad widget starts it. The first
// byte picks a still or an animated advertisement; the rest is the file the web host sent, read
// from the cache as a fetched one would be.
namespace {

const QString AdUrl = QStringLiteral("http://127.254.0.1/ads/picture.gif");

bool within(const QSize &size, const QSize &largest)
{
    return size.width() <= largest.width() && size.height() <= largest.height();
}

// Whatever decodes stays within the size measured before: that size is what keeps a few bytes
// from decoding to gigabytes.
void checkMeasured(const QByteArray &data, const QSize &largest, int maxFrames)
{
    const PictureFraming::Picture picture
            = PictureDecoderProcess::decode({data, largest, maxFrames});
    for (const PictureFraming::Frame &frame : picture.frames) {
        if (!within(frame.image.size(), BoundedPicture::declaredSize(data)))
            std::abort();
    }
    const QImage first = picture.isNull() ? QImage() : picture.frames.first().image;
    if (FlagSprite::flags(first).size() != FlagSprite::countryCodes().size())
        std::abort();
}

void showAd(const QByteArray &data, int kind, const QSize &largest)
{
    QFile cached(AdWidget::cachePath(AdUrl));
    QDir().mkpath(QFileInfo(cached).path());
    if (!cached.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    cached.write(data);
    cached.close();
    AdInfo ad;
    ad.url = AdUrl;
    ad.id = 1;
    ad.kind = kind;
    AdWidget widget;
    widget.setAd(ad);
    QElapsedTimer clock;
    clock.start();
    const QPointer<PictureDecoder> decoder = widget.findChild<PictureDecoder *>();
    while (decoder && decoder->isBusy() && clock.elapsed() < 2 * PictureDecoder::DeadlineMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const QLabel *label = widget.findChild<QLabel *>();
    if (label && !within(label->pixmap(Qt::ReturnByValue).size(), largest))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool started
            = (FuzzApp::start(), UnusedAddress::pointAtNoService(Tools::store()), true);
    Q_UNUSED(started)
    // An empty file would be fetched.
    if (size < 2)
        return 0;
    const QByteArray picture(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    const QSize largest = BoundedPicture::screenArea(QGuiApplication::primaryScreen());
    const bool animated = data[0] & 1;
    checkMeasured(picture, largest, animated ? PictureFraming::MaxFrames : 1);
    showAd(picture, animated ? AdKind::AnimatedImage : AdKind::Image, largest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
