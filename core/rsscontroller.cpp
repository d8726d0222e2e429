#include "core/rsscontroller.h"

#include <memory>

#include <QEventLoop>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QRegExp>
#include <QSet>
#include <QSettings>
#include <QTimer>
#include <QUrlQuery>

#include "core/boundedreply.h"
#include "core/settingskeys.h"
#include "core/storedsecrets.h"
#include "core/task.h"
#include "core/tasks.h"
#include "core/tools.h"
#include "dialogs/feedsdialog.h"

namespace {

constexpr int MaxRedirects = 10;
int fetchTimeoutMs = 30000;

bool sameFields(const Feed &a, const Feed &b)
{
    return a.source == b.source && a.destination == b.destination && a.password == b.password
            && a.filter == b.filter && a.active == b.active;
}

// Only the fields the user edits; caches and found files would make every copy costly.
QList<Feed> fieldsOf(const QList<Feed> &feeds)
{
    QList<Feed> fields;
    for (const Feed &feed : feeds) {
        Feed copy;
        copy.source = feed.source;
        copy.destination = feed.destination;
        copy.password = feed.password;
        copy.filter = feed.filter;
        copy.active = feed.active;
        fields.append(copy);
    }
    return fields;
}

// Every checksum the feeds of one source hold, so that a merge can add what the other side has.
QHash<QString, QList<quint16>> cachesBySource(const QList<Feed> &feeds)
{
    QHash<QString, QList<quint16>> caches;
    for (const Feed &feed : feeds)
        caches[feed.source] += feed.downloadCache;
    return caches;
}

// base in its order, then what extra holds beyond it.
QList<quint16> mergedCache(QList<quint16> base, const QList<quint16> &extra)
{
    QSet<quint16> seen(base.cbegin(), base.cend());
    for (quint16 checksum : extra) {
        if (!seen.contains(checksum)) {
            seen.insert(checksum);
            base.append(checksum);
        }
    }
    return base;
}

bool isWebUrl(const QUrl &url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

QString bodyText(const QByteArray &body)
{
    const int zero = body.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? body : body.left(zero));
}

} // namespace

RssController::RssController(QObject *parent)
    : QObject(parent)
{
    LoadFeeds();
}

RssController::~RssController() = default;

void RssController::LoadFeeds()
{
    QSettings *store = Tools::store();
    store->sync();
    m_feeds = readFeeds(store);
    m_savedFeeds = fieldsOf(m_feeds);
}

QList<Feed> RssController::readFeeds(QSettings *store)
{
    QList<Feed> feeds;
    for (int n = 1; store->contains(Key::FeedSource.arg(n)); ++n) {
        Feed feed;
        feed.source = store->value(Key::FeedSource.arg(n)).toString();
        feed.active = store->value(Key::FeedActive.arg(n), false).toBool();
        feed.destination = store->value(Key::FeedDestination.arg(n)).toString();
        feed.password = StoredSecrets::read(store, Key::FeedPassword.arg(n));
        feed.filter = store->value(Key::FeedFilter.arg(n)).toString();
        feed.downloadCache
                = decodeDownloadCache(store->value(Key::FeedDownloadCache.arg(n)).toString());
        feeds.append(feed);
    }
    return feeds;
}

// Another controller (the settings page, a scheduled check) may have saved since this one
// loaded: what it stored is kept unless this list carries edits of its own.
void RssController::SaveFeeds()
{
    QSettings *store = Tools::store();
    store->sync();
    const QList<Feed> stored = readFeeds(store);
    if (hasUnsavedEdits())
        saveWhole(store, stored);
    else
        saveCaches(store, stored);
    store->sync();
}

void RssController::saveCaches(QSettings *store, const QList<Feed> &stored) const
{
    const QHash<QString, QList<quint16>> mine = cachesBySource(m_feeds);
    for (int i = 0; i < stored.size(); ++i) {
        const auto found = mine.constFind(stored.at(i).source);
        if (found != mine.constEnd())
            store->setValue(Key::FeedDownloadCache.arg(i + 1),
                            encodeDownloadCache(mergedCache(stored.at(i).downloadCache, *found)));
    }
    StoredSecrets::sealPlainValues(store);
}

void RssController::saveWhole(QSettings *store, const QList<Feed> &stored)
{
    const QHash<QString, QList<quint16>> theirs = cachesBySource(stored);
    for (int n = 1; store->contains(Key::FeedSource.arg(n)); ++n)
        store->remove(Key::FeedSource.arg(n).section(QLatin1Char('/'), 0, 0));
    for (int i = 0; i < m_feeds.size(); ++i) {
        Feed &feed = m_feeds[i];
        feed.downloadCache = mergedCache(feed.downloadCache, theirs.value(feed.source));
        writeFeed(store, i + 1, feed);
    }
    m_savedFeeds = fieldsOf(m_feeds);
}

void RssController::writeFeed(QSettings *store, int number, const Feed &feed)
{
    store->setValue(Key::FeedSource.arg(number), feed.source);
    store->setValue(Key::FeedActive.arg(number), feed.active);
    store->setValue(Key::FeedDestination.arg(number), feed.destination);
    StoredSecrets::write(store, Key::FeedPassword.arg(number), feed.password);
    store->setValue(Key::FeedFilter.arg(number), feed.filter);
    store->setValue(Key::FeedDownloadCache.arg(number), encodeDownloadCache(feed.downloadCache));
}

void RssController::CheckFeeds(bool silent)
{
    QNetworkAccessManager manager;
    for (Feed &feed : m_feeds) {
        feed.foundFiles.clear();
        if (feed.active)
            collect(feed, fetch(manager, feed.source));
    }
    if (silent)
        return;
    FeedsDialog dialog(this);
    dialog.exec();
    recordOffered(false);
}

// A file counts as offered once a task for it is in the queue, or once the user saw it listed
// and chose; anything else, a key the queue refused or a check before the login, is offered
// again at the next check.
void RssController::recordOffered(bool queuedOnly)
{
    QSet<QString> queued;
    if (queuedOnly) {
        for (const Task *task : Tasks::instance()->tasks())
            queued.insert(task->hashcode()->toString());
    }
    for (Feed &feed : m_feeds) {
        QSet<quint16> cached(feed.downloadCache.cbegin(), feed.downloadCache.cend());
        for (const Hashcode &file : qAsConst(feed.foundFiles)) {
            const quint16 checksum = hashcodeChecksum(file.toString());
            if ((queuedOnly && !queued.contains(file.toString())) || cached.contains(checksum))
                continue;
            cached.insert(checksum);
            feed.downloadCache.append(checksum);
        }
    }
}

// The body of the reply that ends the redirect chain, up to a first zero byte; empty when the
// chain cannot be followed (a redirect to itself included), the reply failed (an error page, a
// body cut short), the body is beyond MaxFeedBytes or the time-out ends the fetch, so that one
// feed never holds up the rest.
QString RssController::fetch(QNetworkAccessManager &manager, const QString &source) const
{
    QUrl url(source);
    QUrlQuery query(url);
    const QString cookieText = query.queryItemValue(QStringLiteral("cookies"), QUrl::FullyDecoded);
    query.removeAllQueryItems(QStringLiteral("cookies"));
    url.setQuery(query);
    const QList<QNetworkCookie> cookies = QNetworkCookie::parseCookies(
            QString(cookieText).replace(QLatin1Char(';'), QLatin1Char('\n')).toLatin1());
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(fetchTimeoutMs);
    // The cookies belong to the feed's own site: a redirect elsewhere must not carry them, nor
    // lead a fetch onto the user's own files.
    manager.cookieJar()->setCookiesFromUrl(cookies, url);
    for (int redirects = 0; redirects <= MaxRedirects; ++redirects) {
        if (url.isRelative() || !deadline.isActive())
            return QString();
        if (redirects > 0 && !isWebUrl(url))
            return QString();
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        std::unique_ptr<QNetworkReply> reply(manager.get(request));
        const BoundedReply body(reply.get(), MaxFeedBytes);
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        if (!reply->isFinished()) {
            reply->abort();
            return QString();
        }
        const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (target == url)
            return QString();
        if (target.isEmpty())
            return body.succeeded() ? bodyText(body.body()) : QString();
        url = target;
    }
    return QString();
}

// Texts that look like key texts but yield no file name are no files: never listed or cached.
void RssController::collect(Feed &feed, const QString &body)
{
    const QRegExp filter(feed.filter, Qt::CaseInsensitive, QRegExp::Wildcard);
    QSet<quint16> cached(feed.downloadCache.cbegin(), feed.downloadCache.cend());
    for (const QString &text : extractHashcodes(body)) {
        feed.foundFiles.append(Hashcode());
        Hashcode &file = feed.foundFiles.last();
        file.parse(text);
        const bool passes = !file.fileName().isEmpty()
                && (feed.filter.isEmpty() || filter.exactMatch(file.fileName()))
                && file.checkPassword(feed.password);
        if (!passes) {
            feed.foundFiles.removeLast();
            continue;
        }
        const quint16 checksum = hashcodeChecksum(file.toString());
        const bool isNew = !cached.contains(checksum);
        if (isNew) {
            cached.insert(checksum);
            m_hasNewFiles = true;
        }
        file.setSelected(isNew);
    }
}

bool RssController::hasUnsavedEdits() const
{
    if (m_feeds.size() != m_savedFeeds.size())
        return true;
    for (int i = 0; i < m_feeds.size(); ++i) {
        if (!sameFields(m_feeds.at(i), m_savedFeeds.at(i)))
            return true;
    }
    return false;
}

void RssController::setFetchTimeout(int msecs)
{
    fetchTimeoutMs = msecs;
}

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

// The task file is written once for the whole batch, not once per added task.
void RssController::Download()
{
    Tasks *tasks = Tasks::instance();
    const bool wasSuspended = tasks->saveSuspended();
    tasks->setSaveSuspended(true);
    QSettings *store = Tools::store();
    for (const Feed &feed : qAsConst(m_feeds)) {
        for (const Hashcode &file : feed.foundFiles) {
            if (file.selected())
                emit UpdateReady(file.toString(),
                                 feed.destination,
                                 !store->value(Key::FeedDownloadAutomatically, true).toBool());
        }
    }
    tasks->setSaveSuspended(wasSuspended);
    tasks->Save(false);
    recordOffered(true);
}

QString encodeDownloadCache(const QList<quint16> &cache)
{
    QString text;
    text.reserve(cache.size() * 4);
    for (quint16 checksum : cache)
        text += QStringLiteral("%1").arg(checksum, 4, 16, QLatin1Char('0'));
    return text;
}

// A group that is not hexadecimal reads as 0; a short last group with the digits it has.
QList<quint16> decodeDownloadCache(const QString &text)
{
    QList<quint16> cache;
    cache.reserve(text.size() / 4 + 1);
    for (int at = 0; at < text.size(); at += 4)
        cache.append(text.midRef(at, 4).toUShort(nullptr, 16));
    return cache;
}

quint16 hashcodeChecksum(const QString &keyText)
{
    const QByteArray bytes = keyText.toLatin1();
    return qChecksum(bytes.constData(), uint(bytes.size()));
}
