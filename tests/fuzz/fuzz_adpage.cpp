#include <QCoreApplication>
#include <QTextBrowser>

#include "app/adwidget.h"
#include "core/adinfo.h"
#include "fuzzapp.h"

// An advertisement's page as inline HTML (UTF-8) through the bound and, when it fits, the view's
// whole layout.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool started = (FuzzApp::start(), true);
    Q_UNUSED(started)
    AdInfo ad;
    ad.url = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    ad.id = 1;
    ad.kind = AdKind::Html;
    ad.width = 300;
    ad.height = 250;
    AdWidget widget;
    widget.setAd(ad);
    if (auto *view = widget.findChild<QTextBrowser *>())
        view->document()->pageCount();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
