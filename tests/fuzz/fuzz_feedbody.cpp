#include <cstdlib>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "core/rsscontroller.h"
#include "dialogs/feedsdialog.h"
#include "fuzzapp.h"
#include "widgets/mylistwidget.h"

namespace {

// The feed is a local file: the fetch, the key extraction and the list run as for a web feed,
// with nothing on the network.
RssController &controller(const QString &source)
{
    static RssController feeds;
    if (feeds.feedCount() == 0)
        feeds.addFeed(source, QStringLiteral("/data"), QString(), QString());
    return feeds;
}

} // namespace

// Any feed body yields key texts that each list as one row of the Feeds dialog, without reading
// outside the body.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool started = (FuzzApp::start(), true);
    Q_UNUSED(started)
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("feed.xml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(FuzzApp::textWithKeys(QByteArray(reinterpret_cast<const char *>(data), int(size)))
                       .toUtf8());
    file.close();
    RssController &feeds = controller(QUrl::fromLocalFile(path).toString());
    feeds.feedAt(0).downloadCache.clear();
    feeds.CheckFeeds(true);
    {
        FeedsDialog dialog(&feeds);
        if (dialog.list()->topLevelItemCount() != feeds.feedAt(0).foundFiles.size())
            std::abort();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
