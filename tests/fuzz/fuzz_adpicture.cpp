#include <cstdlib>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMovie>
#include <QScreen>

#include "app/adwidget.h"
#include "core/adinfo.h"
#include "core/tools.h"
#include "dialogs/flagsprite.h"
#include "fuzzapp.h"
#include "unusedaddress.h"
#include "widgets/boundedpicture.h"

// Pictures of the web host as the advertisements and the flag sprite decode them. The first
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
void checkMeasured(const QByteArray &data, const QSize &largest)
{
    const QImage picture = BoundedPicture::read(data, largest);
    if (!picture.isNull() && !within(picture.size(), BoundedPicture::declaredSize(data)))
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
    QCoreApplication::processEvents();
    const QLabel *label = widget.findChild<QLabel *>();
    if (!label)
        return;
    QMovie *movie = label->movie();
    if (!movie) {
        if (!within(label->pixmap(Qt::ReturnByValue).size(), largest))
            std::abort();
        return;
    }
    for (int frame = 0; frame < 8 && movie->jumpToNextFrame(); ++frame) {
        if (!within(movie->currentImage().size(), largest))
            std::abort();
    }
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
    checkMeasured(picture, largest);
    if (FlagSprite::flags(picture).size() != FlagSprite::countryCodes().size())
        std::abort();
    showAd(picture, data[0] & 1 ? AdKind::AnimatedImage : AdKind::Image, largest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
