#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QtEndian>

#include "app/adspopup.h"
#include "app/adtoolbar.h"
#include "core/adsrecord.h"
#include "core/kavrohostpacket.h"
#include "fuzzapp.h"

namespace {

// Only the kinds whose content comes in the record itself: the others would be fetched.
bool showsWithoutFetch(const AdInfo &ad)
{
    return ad.kind == AdKind::Html || ad.kind == AdKind::Flash;
}

} // namespace

// Any advertisement record of a login reply is read without reading outside it, and one whose
// content it carries shows in the tool bar and the pop-up.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool started = (FuzzApp::start(), true);
    Q_UNUSED(started)
    // The reply's id, then the record.
    QByteArray frame(4 + 16, '\0');
    qToBigEndian(quint32(16 + size), frame.data());
    frame.append(reinterpret_cast<const char *>(data), int(size));
    QBuffer buffer(&frame);
    buffer.open(QIODevice::ReadOnly);
    KavroHostPacket reply(QIODevice::WriteOnly, &buffer);
    if (!reply.isValid())
        return 0;
    AdsRecord ads;
    reply >> ads;
    if (reply.readPastEnd())
        return 0;
    if (showsWithoutFetch(ads.toolBar)) {
        AdToolBar bar;
        bar.setAd(ads.toolBar);
    }
    if (showsWithoutFetch(ads.popUp)) {
        AdsPopup popUp;
        popUp.setAd(ads.popUp);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
