#include "core/rsscontroller.h"

RssController::RssController(QObject *parent)
    : QObject(parent)
{
    LoadFeeds();
}

RssController::~RssController() = default;

void RssController::LoadFeeds() { }

void RssController::SaveFeeds() { }

void RssController::CheckFeeds(bool) { }

bool RssController::hasUnsavedEdits() const
{
    return false;
}

void RssController::setFetchTimeout(int) { }

Feed &RssController::addFeed(const QString &source,
                             const QString &destination,
                             const QString &password,
                             const QString &filter)
{
    Feed feed;
    feed.source = source;
    feed.destination = destination;
    feed.password = password;
    feed.filter = filter;
    feed.active = true;
    m_feeds.append(feed);
    return m_feeds.last();
}

void RssController::removeFeed(int index)
{
    m_feeds.removeAt(index);
}

void RssController::Download() { }

QString encodeDownloadCache(const QList<quint16> &)
{
    return {};
}

QList<quint16> decodeDownloadCache(const QString &)
{
    return {};
}

quint16 hashcodeChecksum(const QString &)
{
    return 0;
}
