#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include "core/feed.h"

class QNetworkAccessManager;
class QSettings;

// The user's feeds: loads and saves the list, fetches the active feeds and offers the files
// they list that were not offered before.
class RssController : public QObject
{
    Q_OBJECT

public:
    // A feed body beyond this, counted after inflating, is read as empty, like a failed fetch.
    static constexpr qint64 MaxFeedBytes = 4 * 1024 * 1024;

    explicit RssController(QObject *parent = nullptr);
    ~RssController() override;

    void LoadFeeds();
    void SaveFeeds();
    // Fetches every active feed; unless silent, shows the files found in the Feeds dialog and
    // returns when it closes, the files it listed then counting as offered. A silent check
    // offers nothing until Download hands the files on.
    void CheckFeeds(bool silent);
    bool hasNewFiles() const { return m_hasNewFiles; }
    // Whether the list differs from what was loaded or saved last (the caches aside).
    bool hasUnsavedEdits() const;
    // How long one fetch may take before its feed counts as empty; tests shorten it.
    static void setFetchTimeout(int msecs);

    Feed &addFeed(const QString &source,
                  const QString &destination,
                  const QString &password,
                  const QString &filter);
    Feed &feedAt(int index) { return m_feeds[index]; }
    const Feed &feedAt(int index) const { return m_feeds.at(index); }
    void removeFeed(int index);
    int feedCount() const { return m_feeds.size(); }

public slots:
    // Hands the selected files on; those that reached the queue count as offered.
    void Download();

signals:
    void UpdateReady(QString hashcode, QString folder, bool queueOnly);

private:
    static QList<Feed> readFeeds(QSettings *store);
    static void writeFeed(QSettings *store, int number, const Feed &feed);
    void saveCaches(QSettings *store, const QList<Feed> &stored) const;
    void saveWhole(QSettings *store, const QList<Feed> &stored);
    QString fetch(QNetworkAccessManager &manager, const QString &source) const;
    void collect(Feed &feed, const QString &body);
    void recordOffered(bool queuedOnly);

    QList<Feed> m_feeds;
    // The list as last loaded or saved, for hasUnsavedEdits.
    QList<Feed> m_savedFeeds;
    bool m_hasNewFiles = false;
};

// The stored form of a download cache: four lower-case hexadecimal digits per checksum.
QString encodeDownloadCache(const QList<quint16> &cache);
QList<quint16> decodeDownloadCache(const QString &text);
// The CRC-16 the cache holds for a key text.
quint16 hashcodeChecksum(const QString &keyText);
