/*
 * Exercises RssController end to end: feeds are kept in the settings store, fetched over real HTTP
 * connections from a peer process or a local QTcpServer, and searched for key texts. A typical
 * test serves a body, adds a feed for its URL, runs CheckFeeds(true) and looks at foundFiles and
 * hasNewFiles as soon as the call returns. Tests of what is remembered go on with Download and
 * SaveFeeds, then construct a fresh controller, which loads the feeds from the store. Store, task
 * list and fetch timeout are shared by the whole process, so they are reset around the tests,
 * while the peer runs through all of them.
 */
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "core/rsscontroller.h"
#include "core/settingskeys.h"
#include "core/task.h"
#include "core/tasks.h"
#include "core/tools.h"
#include "keytextfixtures.h"
#include "peerprocess.h"
#include "sharedstate.h"
#include "taskfixtures.h"

using KeyTextFixtures::feedKeyText;

namespace {

// The settings object the controllers load from and save to. A test can plant values here before
// it constructs a controller and read the result back after SaveFeeds.
QSettings *store()
{
    return Tools::instance()->settings();
}

// Gives the raw bytes on disk, because a value read through QSettings would not show how it was
// written.
QByteArray settingsFile()
{
    // QSettings writes late, so without the sync the file could still hold the state before the
    // last change.
    store()->sync();
    QFile file(Tools::dataFilePath(QStringLiteral("settings.ini")));
    // A file that cannot be opened gives an empty array, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Key texts as feeds carry them: escaped in RSS, broken by tags and lines, among noise.
QByteArray rssBody(const QStringList &keys)
{
    // The title opens like a key text with "<-h" but has no closing "->", so the search has to get
    // past it to reach the real keys.
    QByteArray body = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel>"
                      "<title>Files &amp; more &lt;-hnoise</title>";
    for (const QString &key : keys) {
        // The key is escaped before the break goes in. The break is itself an escaped tag plus a
        // line feed and two spaces, so the key is whole again only after unescaping, removing the
        // tag and dropping the white space.
        QString broken = key.toHtmlEscaped();
        broken.insert(broken.size() / 2, QStringLiteral("&lt;br /&gt;\n  "));
        body += "<item><title>new</title><description>&lt;p&gt;Get it: " + broken.toUtf8()
                + "&lt;/p&gt;</description></item>\n";
    }
    return body + "</channel></rss>";
}

// The counterpart of rssBody for plain pages: the key is not escaped, and a real upper-case BR tag
// splits it after 20 characters.
QByteArray htmlBody(const QStringList &keys)
{
    QByteArray body = "<html><body><p>Today's files:</p>";
    for (const QString &key : keys)
        body += "<div>" + key.left(20).toUtf8() + "<BR>" + key.mid(20).toUtf8() + "</div>\r\n";
    return body + "</body></html>";
}

// Hands the found files on as the window does: each key becomes a task in the queue, but for
// those the queue refuses.
void handOn(RssController &controller, const QStringList &refused = {})
{
    // The connection ends with this local object, so a later Download on the same controller does
    // not add tasks through it again.
    QObject receiver;
    // UpdateReady carries more arguments than the key, but the lambda takes just the first. A
    // refused key gets no task, and nothing reports that back to the controller.
    QObject::connect(
            &controller, &RssController::UpdateReady, &receiver, [&refused](const QString &key) {
                if (!refused.contains(key))
                    TaskFixtures::addKeyTask(key, false, Task::Queued);
            });
    // The signals are handled before this call returns, so the tasks exist when handOn ends and a
    // following SaveFeeds can take them into account.
    controller.Download();
}

// Turns the found files back into key texts in the order they were found, so that a comparison
// checks order and number as well as content.
QStringList foundTexts(const Feed &feed)
{
    QStringList texts;
    for (const Hashcode &file : feed.foundFiles)
        texts << file.toString();
    return texts;
}

} // namespace

// The feed list in the store and the checks of feeds that the fake web host serves.
class TestRssController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void decodesCache_data();
    void decodesCache();
    void encodesCacheAndChecksum();
    void savesOnlyTheNumberedGroups();
    void sealsPasswords();
    void unsavedEditsIgnoreCaches();

    void sendsTheCookiesItem();
    void followsRedirects_data();
    void followsRedirects();
    void keepsTheCookiesOnTheFeedsSite();
    void filtersFileNames_data();
    void filtersFileNames();
    void dropsWrongPasswordsAndNearMisses();
    void offersFilesOnce();
    void offersAgainWhatNoTaskTook_data();
    void offersAgainWhatNoTaskTook();
    void redirectToItselfGivesNothing();
    void failedReplyGivesNothing_data();
    void failedReplyGivesNothing();
    void boundsTheBody_data();
    void boundsTheBody();
    void stalledFeedEndsAtTheTimeOut();
    void downloadEmitsSelectedFiles();
    void keepsOtherControllersSaves_data();
    void keepsOtherControllersSaves();

private:
    // Writes the body to a fresh file, tells the peer to answer the path with it and returns the
    // full URL. Serving the same path again gives it the new body.
    QString serve(const QString &path, const QByteArray &body);
    QString url(const QString &path) const;
    Feed &feed(RssController &controller, const QString &path, const QString &password = {});

    // One process serves all tests, and its log of requests keeps growing. Tests that count
    // requests therefore use paths that no other test or row asks for.
    PeerProcess m_peer;
    QTemporaryDir m_dir;
    // Stays 0 until the peer has reported the port it listens on.
    quint16 m_webPort = 0;
    // Number of the last body file written, which is also its name in m_dir. followsRedirects uses
    // it to find the file that serve has just made.
    int m_files = 0;
};

void TestRssController::initTestCase()
{
    resetSharedState();
    TaskFixtures::registerLists();
    // Port 0 lets the system pick a free port, so the number has to be read from the peer's own
    // output: a line "web-port 8123" would give 8123.
    QVERIFY(m_peer.start({QStringLiteral("--web-port"), QStringLiteral("0")}));
    for (const QString &line : m_peer.lines()) {
        if (line.startsWith(QLatin1String("web-port ")))
            m_webPort = quint16(line.section(QLatin1Char(' '), 1).toUInt());
    }
    // A missing line or one without a number leaves 0 here, and then no feed URL could work.
    QVERIFY(m_webPort != 0);
    // No fault may hold a test for the real half minute.
    RssController::setFetchTimeout(5000);
}

void TestRssController::init()
{
    // Feeds left in the store would be loaded by the next controller and shift the indexes the
    // tests rely on.
    store()->clear();
}

// Runs after each test and data row, failed ones too. Queued tasks must go, because a key that
// already has a task counts as offered, and some tests shorten the timeout.
void TestRssController::cleanup()
{
    TaskFixtures::clearTasks();
    store()->clear();
    store()->sync();
    RssController::setFetchTimeout(5000);
}

QString TestRssController::serve(const QString &path, const QByteArray &body)
{
    const QString file = m_dir.filePath(QString::number(++m_files));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(body) != body.size())
        qFatal("cannot write a feed body");
    // Closing flushes the file, so the peer cannot see a partly written body once the command
    // reaches it.
    out.close();
    m_peer.command(QStringLiteral("feed %1 %2").arg(path, file));
    return url(path);
}

QString TestRssController::url(const QString &path) const
{
    // The path goes in last and may be empty, which gives just the scheme, host and port.
    // followsRedirects uses that form as a prefix.
    return QStringLiteral("http://%1:%2%3").arg(m_peer.address()).arg(m_webPort).arg(path);
}

// Adds a feed with a fixed destination and no filter. The reference points into the controller, so
// callers may change the feed directly, as the inactive feed in dropsWrongPasswordsAndNearMisses
// shows.
Feed &TestRssController::feed(RssController &controller,
                              const QString &path,
                              const QString &password)
{
    return controller.addFeed(url(path), QStringLiteral("/downloads"), password, QString());
}

void TestRssController::decodesCache_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<quint16>>("cache");
    QTest::newRow("two groups") << "906e00ab" << QList<quint16>{0x906E, 0x00AB};
    QTest::newRow("empty") << "" << QList<quint16>{};
    // The text is cut into groups of four digits from the left: "906e" and then the remaining
    // "0ab", which is still read as 0x0AB.
    QTest::newRow("short last group") << "906e0ab" << QList<quint16>{0x906E, 0x0AB};
    // The unreadable group "zz12" becomes 0 and keeps its place instead of ending the list, and
    // upper-case digits are read too.
    QTest::newRow("not hexadecimal") << "zz12906E" << QList<quint16>{0, 0x906E};
}

void TestRssController::decodesCache()
{
    QFETCH(QString, text);
    QFETCH(QList<quint16>, cache);
    QCOMPARE(decodeDownloadCache(text), cache);
}

void TestRssController::encodesCacheAndChecksum()
{
    // Each value takes four lower-case digits, so 0x000A becomes "000a" and 0 becomes "0000".
    // Without the leading zeros, decoding in groups of four would misread all that follows.
    QCOMPARE(encodeDownloadCache({0x906E, 0x000A, 0xABCD, 0}), QStringLiteral("906e000aabcd0000"));
    QCOMPARE(hashcodeChecksum(QStringLiteral("123456789")), quint16(0x906E));
    // The checksum runs over Latin-1 bytes: é is the single byte 0xE9, four bytes in all, where
    // UTF-8 would give five. The C literal is split because the digits after \xe9 would otherwise
    // be read as part of the escape.
    QCOMPARE(hashcodeChecksum(QStringLiteral("é123")),
             qChecksum("\xe9"
                       "123",
                       4));
}

// Stored: 1, 2 (with a key no save writes) and 4 behind a gap. Dropping the first feed renumbers
// the second, drops its stray key and the now-unused group 2, and leaves group 4 alone.
void TestRssController::savesOnlyTheNumberedGroups()
{
    for (int n : {1, 2, 4}) {
        store()->setValue(Key::FeedSource.arg(n), QStringLiteral("http://feeds.invalid/%1").arg(n));
        // Only group 2 is active, and each cache holds its own number, "002f" for group 2, so the
        // checks after the save can tell which feed ended up where.
        store()->setValue(Key::FeedActive.arg(n), n == 2);
        store()->setValue(Key::FeedDownloadCache.arg(n), QStringLiteral("00%1f").arg(n));
    }
    store()->setValue(QStringLiteral("Feed-2/Stray"), 1);
    store()->setValue(Key::FeedFilter.arg(2), QStringLiteral("*.bin"));
    RssController controller;
    // Loading counts up from 1 and stops at the first missing number, so group 4 is not read.
    QCOMPARE(controller.feedCount(), 2);
    QCOMPARE(controller.feedAt(1).filter, QStringLiteral("*.bin"));
    QVERIFY(controller.feedAt(1).active);
    QCOMPARE(controller.feedAt(1).downloadCache, QList<quint16>{0x002f});
    QVERIFY(!controller.feedAt(0).active);
    // The feed from group 2 moves to index 0 and is therefore written as group 1. Nothing in the
    // store changes before SaveFeeds.
    controller.removeFeed(0);
    controller.SaveFeeds();
    QCOMPARE(store()->value(Key::FeedSource.arg(1)).toString(),
             QStringLiteral("http://feeds.invalid/2"));
    QCOMPARE(store()->value(Key::FeedFilter.arg(1)).toString(), QStringLiteral("*.bin"));
    QCOMPARE(store()->value(Key::FeedDownloadCache.arg(1)).toString(), QStringLiteral("002f"));
    QVERIFY(store()->value(Key::FeedActive.arg(1)).toBool());
    QVERIFY(!store()->contains(QStringLiteral("Feed-2/Stray")));
    QVERIFY(!store()->contains(Key::FeedSource.arg(2)));
    QCOMPARE(store()->value(Key::FeedSource.arg(4)).toString(),
             QStringLiteral("http://feeds.invalid/4"));
    // A fresh controller finds group 1, meets the gap at 2 and stops there, although group 4 is
    // still stored.
    QCOMPARE(RssController().feedCount(), 1);
}

void TestRssController::sealsPasswords()
{
    const QString typed = QStringLiteral("tajne-hasło");
    {
        RssController controller;
        controller.addFeed(QStringLiteral("http://feeds.invalid/a"), QString(), typed, QString());
        controller.SaveFeeds();
    }
    // The controller is gone by now, so this looks at what its SaveFeeds wrote, not at a value
    // held in memory.
    QVERIFY(!settingsFile().contains(typed.toUtf8()));
    // An INI file may hold the letter ł in escaped form, and then the search for the whole UTF-8
    // text would miss a password in clear. The plain ASCII part would still show.
    QVERIFY(!settingsFile().contains("tajne"));
    QCOMPARE(RssController().feedAt(0).password, typed);

    // A value an older version stored in clear: read, then sealed by a save without edits.
    store()->setValue(Key::FeedPassword.arg(1), QStringLiteral("plainold"));
    // Proves that settingsFile does show a clear value, without which the negative checks around
    // it would mean little.
    QVERIFY(settingsFile().contains("plainold"));
    RssController older;
    QCOMPARE(older.feedAt(0).password, QStringLiteral("plainold"));
    older.SaveFeeds();
    QVERIFY(!settingsFile().contains("plainold"));
    QCOMPARE(RssController().feedAt(0).password, QStringLiteral("plainold"));
}

// Edits are judged by comparing the feeds with their saved state. Download caches are left out,
// because a check changes them without the user having edited anything.
void TestRssController::unsavedEditsIgnoreCaches()
{
    store()->setValue(Key::FeedSource.arg(1), QStringLiteral("http://feeds.invalid/a"));
    RssController controller;
    QVERIFY(!controller.hasUnsavedEdits());
    controller.feedAt(0).downloadCache << 1 << 2;
    QVERIFY(!controller.hasUnsavedEdits());
    controller.feedAt(0).destination = QStringLiteral("/elsewhere");
    QVERIFY(controller.hasUnsavedEdits());
    controller.SaveFeeds();
    QVERIFY(!controller.hasUnsavedEdits());
    // A feed with nothing filled in still counts as an edit, and removing it again brings the list
    // back to the saved state.
    controller.addFeed(QString(), QString(), QString(), QString());
    QVERIFY(controller.hasUnsavedEdits());
    controller.removeFeed(1);
    QVERIFY(!controller.hasUnsavedEdits());
}

// The "cookies" item leaves the URL and arrives as cookies; the path answers only with one.
void TestRssController::sendsTheCookiesItem()
{
    const QString key = feedKeyText(QStringLiteral("cookie.bin"));
    serve(QStringLiteral("/cookie"), rssBody({key}));
    m_peer.command(QStringLiteral("feed-cookie /cookie b=2"));
    RssController controller;
    // The item's value itself contains "=" and ";": it runs up to the next "&", so "a=1;b=2"
    // becomes two cookies and "/cookie?x=1&y=3" is what gets requested.
    controller.addFeed(url(QStringLiteral("/cookie?x=1&cookies=a=1;b=2&y=3")),
                       QString(),
                       QString(),
                       QString());
    controller.CheckFeeds(true);
    QCOMPARE(foundTexts(controller.feedAt(0)), QStringList{key});
    // The logged line has the form "web GET PATH ... cookie COOKIES", which is why the path is the
    // third field and the cookies follow the word "cookie".
    const QString line = m_peer.waitFor(QStringLiteral("web GET /cookie"));
    QCOMPARE(line.section(QLatin1Char(' '), 2, 2), QStringLiteral("/cookie?x=1&y=3"));
    QStringList cookies = line.section(QStringLiteral(" cookie "), 1).split(QStringLiteral("; "));
    // The order of the cookies in the header is not part of what is tested.
    cookies.sort();
    QCOMPARE(cookies, (QStringList{QStringLiteral("a=1"), QStringLiteral("b=2")}));
}

// Each row: the paths under /NAME/, redirect hops as "PATH TARGET" ("FEED" stands for the feed's
// URL at /NAME/feed, "LOCAL" for the feed's body as a local file), whether the feed's file is found
// and how many requests the check makes.
void TestRssController::followsRedirects_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("hops");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("requests");
    // Builds a chain of hops numbered from 0 whose last one leads to the feed. Length 3 gives 0 to
    // 1, 1 to 2 and 2 to FEED, so a full run makes 4 requests: three hops and the feed.
    const auto chain = [](const QString &name, int length) {
        QStringList hops;
        for (int i = 0; i < length; ++i) {
            const QString target = i + 1 < length ? QStringLiteral("URL/%1/%2").arg(name).arg(i + 1)
                                                  : QStringLiteral("FEED");
            hops << QStringLiteral("/%1/%2 %3").arg(name).arg(i).arg(target);
        }
        return hops;
    };
    QTest::newRow("chain") << "chain" << chain("chain", 3) << true << 4;
    QTest::newRow("ten hops") << "ten" << chain("ten", 10) << true << 11;
    // Ten redirects may be followed. The eleventh request is answered with yet another redirect,
    // so the check gives up after 11 requests without reaching the feed. The loop ends at the same
    // count.
    QTest::newRow("eleven hops") << "eleven" << chain("eleven", 11) << false << 11;
    QTest::newRow("loop") << "loop" << QStringList{"/loop/0 URL/loop/1", "/loop/1 URL/loop/0"}
                          << false << 11;
    QTest::newRow("to itself") << "self" << QStringList{"/self/0 URL/self/0"} << false << 1;
    // The lower-case "feed" is not replaced by the test, so the peer sends it as a bare relative
    // target, and the check stops after the first request.
    QTest::newRow("relative") << "relative" << QStringList{"/relative/0 feed"} << false << 1;
    QTest::newRow("to a local file") << "local" << QStringList{"/local/0 LOCAL"} << false << 1;
}

void TestRssController::followsRedirects()
{
    QFETCH(QString, name);
    QFETCH(QStringList, hops);
    QFETCH(bool, found);
    QFETCH(int, requests);
    const QString prefix = QLatin1Char('/') + name + QLatin1Char('/');
    const QString feedUrl = serve(prefix + QStringLiteral("feed"),
                                  rssBody({feedKeyText(QStringLiteral("hop.bin"))}));
    // Must follow serve directly, as m_files then still names the body just written. The file does
    // hold a key, so finding none shows that the redirect to it was not followed.
    const QString localFile
            = QUrl::fromLocalFile(m_dir.filePath(QString::number(m_files))).toString();
    for (QString hop : hops) {
        hop.replace(QLatin1String("FEED"), feedUrl)
                .replace(QLatin1String("URL"), url({}))
                .replace(QLatin1String("LOCAL"), localFile);
        m_peer.command(QStringLiteral("feed-redirect ") + hop);
    }
    RssController controller;
    feed(controller, prefix + QLatin1Char('0'));
    controller.CheckFeeds(true);
    QCOMPARE(controller.feedAt(0).foundFiles.size(), found ? 1 : 0);
    QCOMPARE(controller.hasNewFiles(), found);
    // The peer's log may arrive after CheckFeeds has returned, hence the wait. The prefix matches
    // hops and feed alike, and each row has its own name, so rows do not add to each other's
    // count.
    QTRY_COMPARE(m_peer.count(QStringLiteral("web GET ") + prefix), requests);
}

// A redirect to another host gets the request, but not the feed's cookies.
void TestRssController::keepsTheCookiesOnTheFeedsSite()
{
    QTcpServer elsewhere;
    QVERIFY(elsewhere.listen(QHostAddress::LocalHost));
    // Both servers run on this machine, so they count as different hosts only if the peer's
    // address is not 127.0.0.1.
    QVERIFY(QHostAddress(m_peer.address()) != QHostAddress::LocalHost);
    m_peer.command(QStringLiteral("feed-redirect /away http://127.0.0.1:%1/feed")
                           .arg(elsewhere.serverPort()));
    // Keeps the test short if the request never gets to the second server.
    RssController::setFetchTimeout(2000);
    RssController controller;
    controller.addFeed(url(QStringLiteral("/away?cookies=secret=1")), {}, {}, {});
    QByteArray request;
    connect(&elsewhere, &QTcpServer::newConnection, [&] {
        QTcpSocket *socket = elsewhere.nextPendingConnection();
        // The socket pointer is captured by value because it is a local of the outer lambda, which
        // has returned by the time data arrives.
        connect(socket, &QTcpSocket::readyRead, [&, socket] {
            request += socket->readAll();
            // The head may arrive in pieces, and the blank line marks its end. Aborting then fails
            // the fetch at once instead of letting it wait for the timeout.
            if (request.contains("\r\n\r\n"))
                socket->abort();
        });
    });
    // The server lives in this same thread, so its handlers run while CheckFeeds waits and the
    // request is complete when the call returns.
    controller.CheckFeeds(true);
    QVERIFY(request.startsWith("GET /feed "));
    // Header names ignore case, so the text is lowered first, and the leading line break makes
    // sure the match is a header and not part of another value.
    QVERIFY2(!request.toLower().contains("\r\ncookie:"), request.constData());
    // Shows that the cookie did go to the feed's own host, so its absence above comes from the
    // redirect and not from a cookie that was never sent.
    QVERIFY(m_peer.waitFor(QStringLiteral("web GET /away")).contains(QStringLiteral("secret=1")));
}

void TestRssController::filtersFileNames_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("empty accepts all") << ""
                                       << "Movie.AVI" << true;
    QTest::newRow("case ignored") << "*.avi"
                                  << "Movie.AVI" << true;
    // The pattern must cover the whole name: "*.avi" finds ".avi" inside "movie.avi.txt", but the
    // rest is left over.
    QTest::newRow("whole name") << "*.avi"
                                << "movie.avi.txt" << false;
    // The "?" stands for the "1", and "[rz]" takes the "R" because sets ignore case too.
    QTest::newRow("set and one character") << "part?.[rz]ar"
                                           << "Part1.RAR" << true;
}

void TestRssController::filtersFileNames()
{
    QFETCH(QString, filter);
    QFETCH(QString, fileName);
    QFETCH(bool, accepted);
    RssController controller;
    controller.addFeed(serve(QStringLiteral("/filter"), htmlBody({feedKeyText(fileName)})),
                       QString(),
                       QString(),
                       filter);
    controller.CheckFeeds(true);
    QCOMPARE(controller.feedAt(0).foundFiles.size(), accepted ? 1 : 0);
    QCOMPARE(controller.hasNewFiles(), accepted);
}

// A wrong password and a text that only looks like a key text leave no trace, an inactive feed
// is not fetched, and a zero byte ends the body.
void TestRssController::dropsWrongPasswordsAndNearMisses()
{
    // It has the opening and closing marks of a key text but does not parse as one.
    const QString nearMiss = QStringLiteral("<-hnotakeytextatalla0d->");
    const QString good = feedKeyText(QStringLiteral("good.bin"), QStringLiteral("pw"), 2);
    const QString hidden = feedKeyText(QStringLiteral("hidden.bin"), QString(), 3);
    serve(QStringLiteral("/noise"),
          rssBody({feedKeyText(QStringLiteral("other.bin"), QStringLiteral("other")), nearMiss}));
    RssController controller;
    feed(controller, QStringLiteral("/noise"), QStringLiteral("pw"));
    feed(controller, QStringLiteral("/inactive")).active = false;
    controller.CheckFeeds(true);
    QVERIFY(controller.feedAt(0).foundFiles.isEmpty());
    // Rejected texts must not enter the cache either. Only files really found may be remembered.
    QVERIFY(controller.feedAt(0).downloadCache.isEmpty());
    QVERIFY(!controller.hasNewFiles());
    // The same controller checks the same path again with a new body. The part after the zero byte
    // has a key of its own, which must not turn up.
    serve(QStringLiteral("/noise"), htmlBody({good}) + '\0' + htmlBody({hidden}));
    controller.CheckFeeds(true);
    QCOMPARE(foundTexts(controller.feedAt(0)), QStringList{good});
    QVERIFY(controller.hasNewFiles());
    QCOMPARE(m_peer.count(QStringLiteral("web GET /inactive")), 0);
}

void TestRssController::offersFilesOnce()
{
    const QStringList keys{feedKeyText(QStringLiteral("a.bin"), {}, 4),
                           feedKeyText(QStringLiteral("b.bin"), {}, 5)};
    {
        RssController first;
        first.addFeed(
                serve(QStringLiteral("/once"), rssBody(keys)), QString(), QString(), QString());
        first.CheckFeeds(true);
        QVERIFY(first.hasNewFiles());
        // Both keys are found in the order of the feed, and files not seen before start out
        // selected.
        QCOMPARE(foundTexts(first.feedAt(0)), keys);
        QVERIFY(first.feedAt(0).foundFiles.at(1).selected());
        // Handing on has to come before the save, since only keys with a task are stored as
        // offered.
        handOn(first);
        first.SaveFeeds();
    }
    RssController second;
    second.CheckFeeds(true);
    // The files are still listed, but none is selected, and that is what makes hasNewFiles false.
    QVERIFY(!second.hasNewFiles());
    QCOMPARE(foundTexts(second.feedAt(0)), keys);
    QVERIFY(!second.feedAt(0).foundFiles.at(0).selected());
    // The second check meets both files again, yet each checksum stays in the cache only once and
    // in the order of the feed.
    QCOMPARE(second.feedAt(0).downloadCache,
             (QList<quint16>{hashcodeChecksum(keys.at(0)), hashcodeChecksum(keys.at(1))}));
}

void TestRssController::offersAgainWhatNoTaskTook_data()
{
    QTest::addColumn<bool>("handedOn");
    QTest::addColumn<bool>("refused");
    QTest::newRow("never handed on") << false << false;
    QTest::newRow("refused by the queue") << true << true;
    QTest::newRow("queued") << true << false;
}

// A file counts as offered only once a task for it is in the queue: a check whose login failed,
// or a key the queue refused, offers it again at the next check.
void TestRssController::offersAgainWhatNoTaskTook()
{
    QFETCH(bool, handedOn);
    QFETCH(bool, refused);
    // Two keys tell the refusal of one file apart from a refusal of the whole batch, as only the
    // first is ever refused.
    const QStringList keys{feedKeyText(QStringLiteral("taken.bin"), {}, 11),
                           feedKeyText(QStringLiteral("other.bin"), {}, 12)};
    {
        RssController first;
        first.addFeed(serve(QStringLiteral("/again"), rssBody(keys)), QString(), {}, {});
        first.CheckFeeds(true);
        if (handedOn)
            handOn(first, refused ? QStringList{keys.at(0)} : QStringList());
        // Saved in each row, so a file that comes back does so because it was left out of the
        // cache, not because nothing was stored.
        first.SaveFeeds();
    }
    RssController second;
    second.CheckFeeds(true);
    const bool offeredAgain = !handedOn || refused;
    QCOMPARE(second.feedAt(0).foundFiles.at(0).selected(), offeredAgain);
    // The second key is accepted whenever the files are handed on. In the "refused" row the first
    // file is thus offered again while this one is not.
    QCOMPARE(second.feedAt(0).foundFiles.at(1).selected(), !handedOn);
    QCOMPARE(second.hasNewFiles(), offeredAgain);
}

// The body of a redirect to itself is no feed, even when it holds a key.
void TestRssController::redirectToItselfGivesNothing()
{
    const QString body = m_dir.filePath(QStringLiteral("redirect-body"));
    QFile out(body);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(rssBody({feedKeyText(QStringLiteral("inside.bin"))}));
    out.close();
    // The third argument names a file whose content goes out as the body of the redirect itself.
    m_peer.command(QStringLiteral("feed-redirect /selfbody %1 %2")
                           .arg(url(QStringLiteral("/selfbody")), body));
    RssController controller;
    feed(controller, QStringLiteral("/selfbody"));
    controller.CheckFeeds(true);
    QVERIFY(controller.feedAt(0).foundFiles.isEmpty());
    QVERIFY(!controller.hasNewFiles());
}

void TestRssController::failedReplyGivesNothing_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<bool>("found");
    QTest::newRow("404") << QByteArray("404 Not Found") << false << false;
    QTest::newRow("500") << QByteArray("500 Internal Server Error") << false << false;
    QTest::newRow("reset mid-body") << QByteArray("200 OK") << true << false;
    QTest::newRow("200") << QByteArray("200 OK") << false << true;
}

// An error page or a body cut short by a reset is a feed that could not be fetched, whatever key
// texts it holds; a whole 200 reply is still read.
void TestRssController::failedReplyGivesNothing()
{
    QFETCH(QByteArray, status);
    QFETCH(bool, cut);
    QFETCH(bool, found);
    const QByteArray body = rssBody({feedKeyText(QStringLiteral("error-page.bin"))});
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket *socket = server.nextPendingConnection();
        // Each connection gets a buffer of its own, kept between calls by the mutable lambda. The
        // values are copied because the outer lambda's locals, such as the socket pointer, are
        // gone by then.
        connect(socket, &QTcpSocket::readyRead, [=, request = QByteArray()]() mutable {
            request += socket->readAll();
            if (!request.contains("\r\n\r\n"))
                return;
            // A cut reply promises 1000 bytes more than it sends, so the client still waits for
            // the rest when the connection is reset, although the key has already arrived.
            const QByteArray length = QByteArray::number(body.size() + (cut ? 1000 : 0));
            socket->write("HTTP/1.1 " + status + "\r\nContent-Length: " + length
                          + "\r\nConnection: close\r\n\r\n" + body);
            // The client reads what came before the reset reaches it.
            if (cut)
                QTimer::singleShot(200, socket, [socket] { socket->abort(); });
            else
                socket->disconnectFromHost();
        });
    });
    RssController controller;
    controller.addFeed(
            QStringLiteral("http://127.0.0.1:%1/feed").arg(server.serverPort()), QString(), {}, {});
    controller.CheckFeeds(true);
    QCOMPARE(controller.feedAt(0).foundFiles.size(), found ? 1 : 0);
    QCOMPARE(controller.hasNewFiles(), found);
}

void TestRssController::boundsTheBody_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("padding");
    QTest::addColumn<bool>("found");
    const qint64 limit = RssController::MaxFeedBytes;
    // The numbers are sizes of the whole body, key included, and the limit itself is still
    // allowed: the first size refused is limit + 1.
    QTest::newRow("at the limit") << "feed" << limit << true;
    QTest::newRow("beyond the limit") << "feed" << limit + 1 << false;
    QTest::newRow("deflated, within") << "feed-deflated" << limit << true;
    // A few kilobytes on the wire that Qt inflates beyond the limit.
    QTest::newRow("deflated, inflating beyond") << "feed-deflated" << 4 * limit << false;
}

// A feed beyond the limit, counted after Qt inflated it, yields nothing, as a failed fetch does;
// its key at the start is never read.
void TestRssController::boundsTheBody()
{
    QFETCH(QString, kind);
    QFETCH(qint64, padding);
    QFETCH(bool, found);
    const QString path
            = QStringLiteral("/bounded/%1").arg(QTest::currentDataTag()).replace(' ', '_');
    // The row names contain spaces, which separate the arguments of a peer command, so the path
    // has them replaced: "deflated, within" becomes "/bounded/deflated,_within".
    const QString file = m_dir.filePath(QString::number(++m_files));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    const QByteArray body = rssBody({feedKeyText(QStringLiteral("big.bin"))});
    out.write(body);
    // Spaces fill the file up to the exact size. They hold no key and compress very well, which
    // keeps the deflated rows small on the wire.
    out.write(QByteArray(int(padding) - body.size(), ' '));
    out.close();
    m_peer.command(QStringLiteral("%1 %2 %3").arg(kind, path, file));
    RssController controller;
    feed(controller, path);
    controller.CheckFeeds(true);
    QCOMPARE(controller.feedAt(0).foundFiles.size(), found ? 1 : 0);
}

void TestRssController::stalledFeedEndsAtTheTimeOut()
{
    m_peer.command(QStringLiteral("feed-silent /silent"));
    const QString key = feedKeyText(QStringLiteral("after.bin"));
    // Set before the check and well below the usual 5 seconds, so the upper bound of 3 seconds
    // also shows that this value was the one used.
    RssController::setFetchTimeout(300);
    RssController controller;
    feed(controller, QStringLiteral("/silent"));
    // The feed after the stalled one must still be fetched: a timeout ends one feed, not the whole
    // check.
    controller.addFeed(serve(QStringLiteral("/after"), rssBody({key})), QString(), {}, {});
    QElapsedTimer timer;
    timer.start();
    controller.CheckFeeds(true);
    // A coarse timer may fire up to 5 % early.
    QVERIFY2(timer.elapsed() >= 280 && timer.elapsed() < 3000,
             QByteArray::number(timer.elapsed()).constData());
    QVERIFY(controller.feedAt(0).foundFiles.isEmpty());
    QCOMPARE(foundTexts(controller.feedAt(1)), QStringList{key});
}

// The key is read for each file: a receiver that turns automatic downloads off in between
// changes what the next file is told. The receiver saves the task file, as adding a task does;
// the batch writes it once.
void TestRssController::downloadEmitsSelectedFiles()
{
    const QString cached = feedKeyText(QStringLiteral("cached.bin"), {}, 6);
    const QStringList fresh{feedKeyText(QStringLiteral("one.bin"), {}, 7),
                            feedKeyText(QStringLiteral("two.bin"), {}, 8)};
    RssController controller;
    Feed &first
            = controller.addFeed(serve(QStringLiteral("/download"), rssBody({cached, fresh.at(0)})),
                                 QStringLiteral("/first"),
                                 QString(),
                                 QString());
    // The reference is used before the next addFeed. With its checksum in the cache, the first key
    // is found but not selected, so this feed hands on only its second file.
    first.downloadCache << hashcodeChecksum(cached);
    controller.addFeed(serve(QStringLiteral("/download2"), htmlBody({fresh.at(1)})),
                       QStringLiteral("/second"),
                       QString(),
                       QString());
    controller.CheckFeeds(true);
    QSignalSpy saved(Tasks::instance(), &Tasks::saved);
    // The spy is connected before the lambda, so it has recorded a signal's arguments by the time
    // the lambda changes the setting.
    QSignalSpy ready(&controller, &RssController::UpdateReady);
    connect(&controller, &RssController::UpdateReady, this, [] {
        store()->setValue(Key::FeedDownloadAutomatically, false);
        Tasks::instance()->Save(false);
    });
    controller.Download();
    QCOMPARE(ready.count(), 2);
    // The last argument is the reverse of the stored setting. With the store cleared it is false
    // for the first file. The receiver then stores false, and the second file gets true.
    QCOMPARE(ready.at(0), (QVariantList{fresh.at(0), QStringLiteral("/first"), false}));
    QCOMPARE(ready.at(1), (QVariantList{fresh.at(1), QStringLiteral("/second"), true}));
    // The receiver called Save twice, but saving is suspended while the batch runs and done once
    // at its end. The suspension must be lifted again, or later saves would be lost.
    QCOMPARE(saved.count(), 1);
    QVERIFY(!Tasks::instance()->saveSuspended());

    // With nothing selected, the next Download sends no UpdateReady but still saves the task list
    // once, which brings that count to 2.
    for (Feed *each : {&controller.feedAt(0), &controller.feedAt(1)}) {
        for (Hashcode &file : each->foundFiles)
            file.setSelected(false);
    }
    controller.Download();
    QCOMPARE(ready.count(), 2);
    QCOMPARE(saved.count(), 2);
}

// A dialog's controller loaded before a silent check and saved after it, with or without edits
// of its own, and a silent check loaded before the dialog saved edits and saved after it.
void TestRssController::keepsOtherControllersSaves_data()
{
    QTest::addColumn<bool>("dialogEdits");
    QTest::addColumn<bool>("dialogSavesLast");
    QTest::newRow("dialog without edits saves last") << false << true;
    QTest::newRow("dialog with edits saves last") << true << true;
    QTest::newRow("check saves last") << true << false;
}

void TestRssController::keepsOtherControllersSaves()
{
    QFETCH(bool, dialogEdits);
    QFETCH(bool, dialogSavesLast);
    const QString old = feedKeyText(QStringLiteral("old.bin"), {}, 9);
    const QString found = feedKeyText(QStringLiteral("found.bin"), {}, 10);
    {
        RssController setUp;
        // The first key is marked as known before the save, so the later check has just one new
        // file and the caches can be told apart.
        setUp.addFeed(serve(QStringLiteral("/race"), rssBody({old, found})), QString(), {}, {})
                        .downloadCache
                << hashcodeChecksum(old);
        setUp.SaveFeeds();
    }
    // Both controllers load now, before either saves, so each holds the same old state: the cache
    // with one checksum and no destination.
    RssController dialog;
    RssController check;
    check.CheckFeeds(true);
    QVERIFY(check.hasNewFiles());
    // The new checksum is now known only to this controller, while the edits below are known only
    // to the dialog. Neither save may wipe out the other's part.
    handOn(check);
    if (dialogEdits) {
        dialog.feedAt(0).destination = QStringLiteral("/edited");
        dialog.addFeed(QStringLiteral("http://feeds.invalid/added"), QString(), {}, {});
    }
    // A save has to merge with the store. When the dialog saves last, its own cache lacks the new
    // checksum; when the check saves last, it has neither the new destination nor the added feed.
    if (dialogSavesLast) {
        check.SaveFeeds();
        dialog.SaveFeeds();
    } else {
        dialog.SaveFeeds();
        check.SaveFeeds();
    }
    RssController after;
    QCOMPARE(after.feedCount(), dialogEdits ? 2 : 1);
    QCOMPARE(after.feedAt(0).destination, dialogEdits ? QStringLiteral("/edited") : QString());
    // Both checksums survive in each row, once each and with the older one first.
    QCOMPARE(after.feedAt(0).downloadCache,
             (QList<quint16>{hashcodeChecksum(old), hashcodeChecksum(found)}));
}

// Supplies the application object that sockets and timers need. The test class is declared in this
// source file, so its moc output is included here, after the class.
QTEST_MAIN(TestRssController)
#include "tst_rsscontroller.moc"
