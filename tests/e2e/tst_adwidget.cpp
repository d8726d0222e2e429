/*
 * Exercises the ad widget, its pop-up and its tool bar against a peer process that plays the web
 * host and the login host. initTestCase starts the peer and points the program's settings at it,
 * so it has to succeed before any address in the test data is valid. Each test hands an AdInfo to
 * setAd and then judges the result from outside: the adLoaded signal, the child widgets, the files
 * in the cache folder, the peer's log lines and the urls caught by the desktop recorder. The cache
 * and the recorder start afresh for every data row, while the peer and the temporary files last
 * the whole run. main can also turn the program into a small child process, which one test starts
 * to watch how a program ends.
 */
#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QNetworkReply>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextBrowser>

#include "app/adpagebound.h"
#include "app/adspopup.h"
#include "app/adtoolbar.h"
#include "app/adwidget.h"
#include "core/tools.h"
#include "widgets/frameplayer.h"
#include "peerprocess.h"
#include "picturefixtures.h"
#include "recordingdesktopservices.h"

namespace {

// The argument that makes the test's program the child of fetchBeginsAfterTheLastQuit.
const char FetchAfterQuit[] = "--fetch-after-quit";

QString cacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

// The cache name by its rule, from the url's text.
QString cacheName(const QString &url, const QString &suffix)
{
    // The whole url enters the hash, its query included, so two test urls that differ only after
    // the question mark get separate files. The name is a tilde, 32 hex digits, a dot and the
    // suffix.
    return cacheFolder() + "/~"
            + QCryptographicHash::hash(url.toLatin1(), QCryptographicHash::Md5).toHex() + '.'
            + suffix;
}

// Every link of the view's text, in order.
QStringList anchors(const QTextBrowser *view)
{
    QStringList links;
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
        // A block's text is split into fragments of one format each, so a link is listed once for
        // every fragment it covers; a link in a single format gives one entry.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isAnchor())
                links << it.fragment().charFormat().anchorHref();
        }
    }
    return links;
}

// A left click on the first letter of word in the view.
void clickWord(QTextBrowser *view, const QString &word)
{
    // The search takes the first occurrence in the document, so a word used here should not occur
    // earlier in the text as part of something else.
    const QTextCursor found = view->document()->find(word);
    // A failure returns from this helper only: the test is marked as failed, but the caller
    // carries on with its next statement.
    QVERIFY2(!found.isNull(), qPrintable(word));
    QTextCursor inside(view->document());
    // One position past the start lies between the first and second letters: a word found at 6
    // gives position 7, whose cursor rectangle is inside the link. At position 6 the click could
    // fall on the space before it.
    inside.setPosition(found.selectionStart() + 1);
    // cursorRect answers in viewport coordinates, so the click goes to the viewport and not to the
    // view itself.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->cursorRect(inside).center());
}

// Bytes the process has read through the system, from any file.
qint64 bytesRead()
{
    // Linux counts in rchar what read calls return, including data that comes from the page cache,
    // so a file read earlier still shows up. Reading this file is counted as well, which adds a
    // little to the difference between two calls.
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        // The prefix is 7 characters long, so "rchar: 4096" leaves "4096" for the conversion.
        if (line.startsWith("rchar: "))
            return line.mid(7).toLongLong();
    }
    return -1;
}

// Opens the pipe for writing whenever someone holds it open for reading: a reader that came
// is recorded and sees the end at once, so it blocks nothing for long.
class PipeWatch
{
public:
    // Watching starts with construction, on a thread of its own: a widget that opened the pipe
    // would block the test's thread, and only a writer from elsewhere can release it.
    explicit PipeWatch(const QString &path)
        : m_path(QFile::encodeName(path))
        , m_thread([this] { watch(); })
    {
    }
    // Goes through readerCame to stop and join the thread, since destroying a std::thread that is
    // still joinable ends the program.
    ~PipeWatch() { readerCame(); }

    // Ends the watch as well as answering, so ask only after the page has been laid out and drawn.
    // A second call, such as the destructor's, finds the thread joined and just returns the stored
    // answer.
    bool readerCame()
    {
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_reader;
    }

private:
    void watch()
    {
        while (!m_done) {
            // With O_NONBLOCK, opening a pipe for writing fails at once while nobody reads it;
            // without it the call would wait for a reader and the thread could never be joined.
            const int pipe = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
            if (pipe >= 0) {
                // The open succeeded, so a reader exists at this moment. Closing the only writing
                // end then gives that reader its end of file.
                m_reader = true;
                ::close(pipe);
            }
            // Keeps the loop from spinning. A reader blocked on the pipe stays there until a later
            // attempt finds it, so the pause does not let it slip by.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Members are initialised in the order they are declared, and the thread uses the path and
    // both flags at once, so it has to stay the last member.
    const QByteArray m_path;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_reader{false};
    std::thread m_thread;
};

// For AdKind::Html the url field carries the page's markup itself. The kind is a plain int so that
// a row can pass a value with no name in AdKind, such as 9.
AdInfo ad(const QString &url, quint16 id, int kind, qint16 width = 0, qint16 height = 0)
{
    AdInfo info;
    info.url = url;
    info.id = id;
    info.kind = kind;
    info.width = width;
    info.height = height;
    return info;
}

} // namespace

// The advertisement widgets against the fake service's web host and login host.
class TestAdWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void picturesLoad_data();
    void picturesLoad();
    void cachedFiles_data();
    void cachedFiles();
    void picturesAskingTooMuchLeftOut_data();
    void picturesAskingTooMuchLeftOut();
    void pages_data();
    void pages();
    void hostilePages_data();
    void hostilePages();
    void notLoaded_data();
    void notLoaded();
    void popUpReportsEachShowing();
    void sizesKeepToTheScreen_data();
    void sizesKeepToTheScreen();
    void popUpDeletedDuringSlowFetch();
    void fetchBeginsAfterTheLastQuit();
    void toolBarShowsOnceLoaded();

private:
    // m_web is "host:port" without a scheme, the form also stored in the Connection/WebHost
    // setting, so the scheme is added here.
    QString site() const { return "http://" + m_web; }
    // The widget's fetch has ended and handed its result back: its reply is gone.
    static void settle(const AdWidget *widget);

    // One peer serves all tests, and requests in its log are told apart by their path alone. Tests
    // therefore add queries of their own, such as "?empty" or "?id0", to keep their counts and
    // waits from matching another test's request.
    PeerProcess m_peer;
    QString m_web;
    // A private picture of the user's and a pipe, which a page may name.
    QTemporaryDir m_files;
    // Filled in by initTestCase, because its link needs the port the peer chose. hostilePages uses
    // it both as the harmless part of each row and as the page to compare with.
    QString m_pageText;
    // Held by pointer so that init can make a new one for each row, with no urls left from the row
    // before.
    std::unique_ptr<RecordingDesktopServices> m_desktop;
};

void TestAdWidget::initTestCase()
{
    // Port 0 lets the system pick free ports, so the real numbers have to be read back from the
    // peer below.
    QVERIFY(m_peer.start({"--login-ports", "0", "--web-port", "0"}));
    // The peer's line reads like "web-port 8123"; the part after the first space is the port.
    m_web = m_peer.address() + ':' + m_peer.waitFor("web-port ").section(' ', 1);
    QSettings *settings = Tools::instance()->settings();
    settings->setValue("Connection/LoginHost", m_peer.address());
    settings->setValue("Connection/LSPort", m_peer.port(0));
    settings->setValue("Connection/WebHost", m_web);
    // hostilePages tells a read of this picture by a byte count with a limit of 16384, so the
    // saved file has to be larger than that for the count to notice it.
    QVERIFY(PictureFixtures::noise(QSize(300, 300)).save(m_files.filePath("private.png")));
    m_pageText = "<p>Kavro <a href=\"" + site() + "/payments.html\">Premium</a></p>";
    // A pipe without a writer blocks whoever opens it for reading, which makes any attempt by a
    // page to load it visible to PipeWatch.
    QVERIFY(::mkfifo(QFile::encodeName(m_files.filePath("pipe")).constData(), 0600) == 0);
}

void TestAdWidget::init()
{
    // Runs before every data row, so the tests can compare the folder's complete list of files.
    // Tests that plant a cached file must create the folder again first.
    QDir(cacheFolder()).removeRecursively();
    m_desktop = std::make_unique<RecordingDesktopServices>();
}

void TestAdWidget::cleanup()
{
    m_desktop.reset();
}

void TestAdWidget::settle(const AdWidget *widget)
{
    // The search covers all descendants of the widget, and it passes at once when no fetch was
    // ever begun. After it returns, a missing signal means none is coming from the fetch, not that
    // it is still under way.
    QTRY_VERIFY_WITH_TIMEOUT(!widget->findChild<QNetworkReply *>(), 20000);
}

void TestAdWidget::picturesLoad_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("suffix");

    QTest::newRow("picture") << int(AdKind::Image) << "/ads/banner.png"
                             << "png";
    QTest::newRow("movie") << int(AdKind::AnimatedImage) << "/ads/anim.gif"
                           << "gif";
    // Without a suffix in the path, the cached file is expected to end in "bin".
    QTest::newRow("no suffix") << int(AdKind::Image) << "/ads/banner"
                               << "bin";
    // The suffix comes from the path, not from the end of the url: "png" is expected although the
    // query ends in ".gif".
    QTest::newRow("query") << int(AdKind::Image) << "/ads/banner.png?as=x.gif"
                           << "png";
    // 4194304 is 4 × 1024 × 1024 bytes, the largest size accepted; notLoaded asks for one byte
    // more and expects nothing to be kept.
    QTest::newRow("at the bound") << int(AdKind::Image) << "/ads/banner.png?pad-to=4194304"
                                  << "png";
}

// Loaded once and shown at the ad's size; set again, it reports again from what it built; a
// left click reports the click.
void TestAdWidget::picturesLoad()
{
    QFETCH(int, kind);
    QFETCH(QString, path);
    QFETCH(QString, suffix);

    AdWidget widget;
    QSignalSpy loaded(&widget, &AdWidget::adLoaded);
    widget.setAd(ad(site() + path, 5, kind, 468, 60));
    QVERIFY(loaded.wait(10000));
    QCOMPARE(widget.cachedFile(), cacheName(site() + path, suffix));
    QVERIFY(QFileInfo(widget.cachedFile()).size() > 0);
    // Only the owner's bits are set, mode 0700, so no other account may list or read the cache. Qt
    // reports them twice, as owner and as current user.
    QCOMPARE(QFileInfo(cacheFolder()).permissions(),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                     | QFile::WriteUser | QFile::ExeUser);
    // Exactly one file may remain: a temporary file left from the download would fail this
    // comparison.
    QCOMPARE(QDir(cacheFolder()).entryList(QDir::Files),
             QStringList{QFileInfo(widget.cachedFile()).fileName()});
    const QList<QLabel *> labels = widget.findChildren<QLabel *>();
    QCOMPARE(labels.size(), 1);
    QLabel *label = labels.first();
    // A movie is checked through its player and its 2 frames, a still picture through its pixmap.
    // The pixmap keeps its own 100 × 50 while the label around it takes the ad's 468 × 60.
    if (kind == AdKind::AnimatedImage)
        QCOMPARE(label->findChild<FramePlayer *>()->frameCount(), 2);
    else
        QCOMPARE(label->pixmap(Qt::ReturnByValue).size(), QSize(100, 50));
    QCOMPARE(label->size(), QSize(468, 60));
    QCOMPARE(widget.height(), 60);
    QCOMPARE(widget.cursor().shape(), Qt::PointingHandCursor);

    // The same ad again: a second signal, the very same label objects and still a single request
    // show that neither the cache nor the network was needed to build anew.
    widget.setAd(ad(site() + path, 5, kind, 468, 60));
    QTRY_COMPARE(loaded.count(), 2);
    QCOMPARE(widget.findChildren<QLabel *>(), labels);
    QCOMPARE(m_peer.lines().count("web GET " + path), 1);

    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    // The right click goes first and must add nothing: after both clicks the recorder holds
    // exactly one url, the one for id 5.
    QTest::mouseClick(label, Qt::RightButton);
    QTest::mouseClick(label, Qt::LeftButton);
    QCOMPARE(m_desktop->urls, QList<QUrl>{QUrl(site() + "/click.php?id=5")});
}

void TestAdWidget::cachedFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<int>("fetches");

    // Nothing is served there: only the cached picture can load.
    QTest::newRow("picture kept") << "/ads/gone.png" << true << 0;
    // A zero-length file under the right name does not count as cached, so the picture is
    // requested once and replaces it.
    QTest::newRow("empty file fetched") << "/ads/banner.png?empty" << false << 1;
}

void TestAdWidget::cachedFiles()
{
    QFETCH(QString, path);
    QFETCH(bool, picture);
    QFETCH(int, fetches);

    // Both rows have ".png" in their path, which is why the planted file can use that suffix.
    const QString url = site() + path;
    QVERIFY(QDir().mkpath(cacheFolder()));
    QFile cached(cacheName(url, "png"));
    QVERIFY(cached.open(QIODevice::WriteOnly));
    if (picture) {
        QImage image(8, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(&cached, "PNG"));
    }
    cached.close();

    AdWidget widget;
    QSignalSpy loaded(&widget, &AdWidget::adLoaded);
    widget.setAd(ad(url, 6, AdKind::Image));
    QVERIFY(loaded.wait(10000));
    QCOMPARE(m_peer.lines().count("web GET " + path), fetches);
    // Reads the file on disk again: 8 × 4 shows the planted picture was left alone, 100 × 50 that
    // the served one took its place.
    QCOMPARE(QImage(cached.fileName()).size(), picture ? QSize(8, 4) : QSize(100, 50));
}

void TestAdWidget::picturesAskingTooMuchLeftOut_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<bool>("shown");
    const QRgb red = qRgb(200, 0, 0);
    // A tiny file whose header declares 16000 × 16000, which is 256 million pixels or about 1 GB
    // at 4 bytes each. Its single frame is 1 × 1, so only the declared size gives it away.
    const QByteArray huge = PictureFixtures::gif(QSize(16000, 16000), QSize(1, 1), red);
    QTest::newRow("picture") << int(AdKind::Image) << huge << false;
    QTest::newRow("movie") << int(AdKind::AnimatedImage) << huge << false;
    // Only 16000 pixels in all, so a limit on the area would let it pass; the row demands that the
    // width alone is enough to refuse it.
    QTest::newRow("wide") << int(AdKind::Image)
                          << PictureFixtures::gif(QSize(16000, 1), QSize(1, 1), red) << false;
    QTest::newRow("fitting movie")
            << int(AdKind::AnimatedImage) << PictureFixtures::gif(QSize(468, 60), QSize(1, 1), red)
            << true;
    // The icon's directory lists 16 × 16; the PNG inside decodes at its own size.
    const QByteArray icon
            = PictureFixtures::icon(QSize(16, 16), PictureFixtures::png(QSize(16000, 2), true));
    // The same icon is tried as a still and as a movie, as the two kinds are shown by different
    // means.
    QTest::newRow("icon") << int(AdKind::Image) << icon << false;
    QTest::newRow("icon movie") << int(AdKind::AnimatedImage) << icon << false;
    // A movie shows every entry of an icon, and decodes each again at every loop.
    const QByteArray hugeSecond = PictureFixtures::icon(
            QSize(16, 16),
            QByteArrayList{PictureFixtures::png(QSize(16, 16), true),
                           PictureFixtures::png(QSize(20000, 20000), false)});
    // The first entry is a harmless 16 × 16, so a check of that one alone would let the 20000 ×
    // 20000 entry through.
    QTest::newRow("icon movie, second entry huge")
            << int(AdKind::AnimatedImage) << hugeSecond << false;
    QTest::newRow("movie of codes standing for millions of pixels")
            << int(AdKind::AnimatedImage) << PictureFixtures::gifGrowingStrings(1) << false;
    QTest::newRow("movie whose frame lies beyond its screen")
            << int(AdKind::AnimatedImage)
            << PictureFixtures::gif(QSize(468, 60), QSize(10, 10), red, QPoint(2000, 0)) << true;
}

// A cached picture that decodes beyond the widget's screen, or whose data asks for more work than
// its pixels need, is never decoded: nothing shows, as for a picture that does not read.
void TestAdWidget::picturesAskingTooMuchLeftOut()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, picture);
    QFETCH(bool, shown);
    const QString url = site() + "/ads/huge.gif?" + QTest::currentDataTag();
    QVERIFY(QDir().mkpath(cacheFolder()));
    // Planted under the name the widget will look for, so the picture comes from the cache and the
    // peer is never asked, as the last check confirms.
    QFile cached(cacheName(url, "gif"));
    QVERIFY(cached.open(QIODevice::WriteOnly));
    cached.write(picture);
    cached.close();

    AdWidget widget;
    QSignalSpy loaded(&widget, &AdWidget::adLoaded);
    widget.setAd(ad(url, 6, kind));
    // A refusal sends no signal, so rows that expect one wait up to 10 seconds and the others
    // allow half a second for a wrong signal to appear.
    QCOMPARE(loaded.wait(shown ? 10000 : 500), shown);
    QCOMPARE(widget.isLoaded(), shown);
    QCOMPARE(widget.findChildren<QLabel *>().size(), int(shown));
    QVERIFY(m_peer.lines().filter("/ads/huge.gif").isEmpty());
}

void TestAdWidget::pages_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QStringList>("opened");

    // The data functions run after initTestCase, so site() already holds the peer's real port
    // here.
    const QString pay = site() + "/payments.html";
    // Inline markup arrives with backslashes before its quotes, and the expected text "Kavro's"
    // shows they are removed. It has no address of its own, so "/signup.html" cannot be resolved;
    // of the four links only the http one may reach the browser.
    QTest::newRow("inline html") << int(AdKind::Html)
                                 << "<p>Kavro\\'s <a href=\\\"" + pay
                    + "\\\">Premium</a> <a href=\\'file:///etc/passwd\\'>local</a> <a "
                      "href=\"kavro://download?hashcode=x\">handler</a> <a "
                      "href=\"/signup.html\">relative</a></p>"
                                 << "Kavro's Premium local handler relative"
                                 << QStringList{pay,
                                                "file:///etc/passwd",
                                                "kavro://download?hashcode=x",
                                                "/signup.html"}
                                 << QStringList{pay};
    // A page's links are relative to where it came from.
    QTest::newRow("web page") << int(AdKind::WebPage) << site() + "/ads/page.html"
                              << "Kavro Premium" << QStringList{"/payments.html"}
                              << QStringList{pay};
    // A kind without a name in AdKind is treated as a web page: the url is fetched and its links
    // resolve against it.
    QTest::newRow("unknown kind") << 9 << site() + "/ads/page.html?kind=9"
                                  << "Kavro Premium" << QStringList{"/payments.html"}
                                  << QStringList{pay};
}

// A view without frame or scroll bars that follows no link: the web ones go to the browser.
void TestAdWidget::pages()
{
    QFETCH(int, kind);
    QFETCH(QString, url);
    QFETCH(QString, text);
    QFETCH(QStringList, links);
    QFETCH(QStringList, opened);

    AdWidget widget;
    QSignalSpy loaded(&widget, &AdWidget::adLoaded);
    widget.setAd(ad(url, 7, kind, 300, 120));
    // Inline markup can report from within setAd, before a wait could catch the signal, so the
    // count is looked at first.
    QVERIFY(loaded.count() == 1 || loaded.wait(10000));
    auto *view = widget.findChild<QTextBrowser *>();
    QVERIFY(view);
    QCOMPARE(view->toPlainText(), text);
    QCOMPARE(anchors(view), links);
    QCOMPARE(view->frameShape(), QFrame::NoFrame);
    QCOMPARE(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    const QString shown = view->toHtml();
    // The first word is plain text, so clicking starts at the second. Every link is clicked, also
    // those that must open nothing.
    for (const QString &word : text.split(' ').mid(1))
        clickWord(view, word);
    // Unchanged markup shows that the view itself followed none of the links.
    QCOMPARE(view->toHtml(), shown);
    QStringList urls;
    for (const QUrl &link : m_desktop->urls)
        urls << link.toString();
    QCOMPARE(urls, opened);
}

void TestAdWidget::hostilePages_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("shown");

    // The absolute paths are known only at run time, so these rows are put together here from the
    // temporary folder.
    const QString picture = m_files.filePath("private.png");
    const QString pipe = m_files.filePath("pipe");
    const QString text = m_pageText;
    QTest::newRow("a device") << text + "<img src=\"/dev/zero\">" << true;
    QTest::newRow("a local picture") << text + "<img src=\"" + picture + "\">" << true;
    QTest::newRow("a local picture's url")
            << text + "<img src=\"" + QUrl::fromLocalFile(picture).toString() + "\">" << true;
    QTest::newRow("a local picture's relative name") << text + "<img src=\"private.png\">" << true;
    QTest::newRow("a local picture behind the page")
            << "<body background=\"" + picture + "\">" + text << true;
    QTest::newRow("a local picture in a style")
            << "<div style=\"background-image: url(" + picture + ")\">" + text << true;
    // Even a picture carried inside the page must not appear: the row is compared with the drawing
    // of the bare text, like the others.
    const QByteArray small = PictureFixtures::saved(PictureFixtures::noise(QSize(40, 20)), "PNG");
    QTest::newRow("a picture in the page")
            << text + "<img src=\"data:image/png;base64," + small.toBase64() + "\">" << true;
    // If the resource were missing, the next row would pass without testing anything.
    QVERIFY(QFile::exists(":/Kavro/icon"));
    QTest::newRow("the program's resource")
            << text + "<img src=\"qrc:/Kavro/icon\"><img src=\":/Kavro/icon\">" << true;
    QTest::newRow("a pipe as a picture") << text + "<img src=\"" + pipe + "\">" << true;
    QTest::newRow("a pipe as a style sheet")
            << "<head><link rel=\"stylesheet\" type=\"text/css\" href=\"" + pipe + "\"></head>"
                    + text
            << true;
    QTest::newRow("a pipe as an imported style")
            << "<style>@import url(" + pipe + ");</style>" + text << true;
    // One more open div than MaxDepth allows, none of them closed; the page must be refused as a
    // whole and not cut at the limit.
    QTest::newRow("divs left open beyond the depth")
            << QString("<div>").repeated(AdPageBound::MaxDepth + 1) + text << false;
    QTest::newRow("tables nested beyond the depth")
            << QString("<table><tr><td>").repeated(AdPageBound::MaxTableDepth + 1) + text << false;
    QTest::newRow("a word beyond the bound")
            << text + QString(AdPageBound::MaxWord + 1, QLatin1Char('a')) << false;
    // The spaces alone use up MaxLength, so the surrounding text pushes the page over. They sit
    // inside a tag and would add nothing to see.
    QTest::newRow("a page beyond the length")
            << text + "<p" + QString(AdPageBound::MaxLength, QLatin1Char(' ')) + ">" << false;
}

// Whatever a page names, the view reads nothing for it, from the disk or a pipe, and shows no
// picture; a page that would hold the window in its layout is left out unparsed.
void TestAdWidget::hostilePages()
{
    QFETCH(QString, html);
    QFETCH(bool, shown);
    const QString home = QDir::currentPath();
    // Lets the relative name "private.png" point to a real file; otherwise that row would find
    // nothing to read in any case.
    QVERIFY(QDir::setCurrent(m_files.path()));
    // The page's text alone, as the page must look: what it shows first, fonts among it, is
    // read before the count.
    AdWidget plain;
    // Drawing the plain page first loads fonts and other one-time data, which keeps those reads
    // out of the count, and gives the image that every accepted page has to match.
    plain.setAd(ad(m_pageText, 7, AdKind::Html, 300, 120));
    const QImage expected = plain.grab().toImage();
    PipeWatch pipe(m_files.filePath("pipe"));
    // Taken after the plain page is drawn and before the tested widget exists. Anything that reads
    // files between here and the second count would be charged to the page.
    const qint64 before = bytesRead();
    AdWidget widget;
    QSignalSpy loaded(&widget, &AdWidget::adLoaded);
    widget.setAd(ad(html, 7, AdKind::Html, 300, 120));
    // Grabbing forces layout and painting while the pipe is still watched, so resources that are
    // loaded only when drawn are caught too.
    const QImage grabbed = widget.grab().toImage();
    const qint64 read = bytesRead() - before;
    QVERIFY(!pipe.readerCame());
    QVERIFY(QDir::setCurrent(home));
    QVERIFY2(read < 16384, qPrintable(QString::number(read)));
    // Checked without waiting: inline markup is accepted or refused by the time setAd returns.
    QCOMPARE(loaded.count(), int(shown));
    auto *view = widget.findChild<QTextBrowser *>();
    QCOMPARE(view != nullptr, shown);
    if (!shown)
        return;
    QVERIFY(view->toPlainText().contains("Kavro Premium"));
    // Pixel for pixel the same as the bare text, so not even a placeholder for a missing picture
    // may show.
    QCOMPARE(grabbed, expected);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    clickWord(view, "Premium");
    QCOMPARE(m_desktop->urls, QList<QUrl>{QUrl(site() + "/payments.html")});
}

void TestAdWidget::notLoaded_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<quint16>("id");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("fetched");
    QTest::addColumn<bool>("cached");

    // The picture itself could be served, but an ad with id 0 is ignored before any request.
    QTest::newRow("id 0") << int(AdKind::Image) << quint16(0) << "/ads/banner.png?id0" << false
                          << false;
    QTest::newRow("flash") << int(AdKind::Flash) << quint16(3) << "/ads/movie.swf" << false
                           << false;
    QTest::newRow("cut short") << int(AdKind::Image) << quint16(3) << "/ads/banner.png?delivery=cut"
                               << true << false;
    QTest::newRow("beyond the bound") << int(AdKind::Image) << quint16(3)
                                      << "/ads/banner.png?pad-to=4194305" << true << false;
    // The same 4194305 bytes sent deflated: the limit has to hold for the inflated data, not for
    // the bytes on the wire.
    QTest::newRow("inflated beyond the bound")
            << int(AdKind::Image) << quint16(3) << "/ads/banner.png?pad-to=4194305&encoding=deflate"
            << true << false;
    QTest::newRow("not found") << int(AdKind::Image) << quint16(3) << "/ads/missing.png" << true
                               << false;
    // The file arrives whole but does not decode, so it stays in the cache although nothing is
    // shown.
    QTest::newRow("no picture") << int(AdKind::Image) << quint16(3) << "/ads/broken.png" << true
                                << true;
    QTest::newRow("no movie") << int(AdKind::AnimatedImage) << quint16(3) << "/ads/broken.png?movie"
                              << true << true;
}

// Nothing shows and nothing is reported; only a file that arrived whole stays in the cache.
void TestAdWidget::notLoaded()
{
    QFETCH(int, kind);
    QFETCH(quint16, id);
    QFETCH(QString, path);
    QFETCH(bool, fetched);
    QFETCH(bool, cached);

    AdsPopup popup;
    QSignalSpy loaded(popup.adWidget(), &AdWidget::adLoaded);
    popup.setAd(ad(site() + path, id, kind));
    // The cache name is set as soon as setAd decides to fetch, so it can be checked before the
    // request reaches the peer.
    QCOMPARE(popup.adWidget()->cachedFile().isEmpty(), !fetched);
    // Rows without a fetch wait 200 ms for a request that must not come; the others wait up to 10
    // seconds for one that must.
    QCOMPARE(m_peer.waitFor("web GET " + path, fetched ? 10000 : 200).isEmpty(), !fetched);
    settle(popup.adWidget());
    // These checks mean something only after settle, when a late result can no longer arrive.
    QCOMPARE(loaded.count(), 0);
    QVERIFY(!popup.adWidget()->isLoaded());
    QVERIFY(!popup.isVisible());
    const QStringList files = QDir(cacheFolder()).entryList(QDir::Files);
    QCOMPARE(files.size(), int(cached));
    if (cached)
        QCOMPARE(files.first(), QFileInfo(cacheName(site() + path, "png")).fileName());
}

// One report each time the pop-up goes from hidden to shown, none while it stays open.
void TestAdWidget::popUpReportsEachShowing()
{
    const AdInfo html = ad("<b>Premium</b>", 9, AdKind::Html, 300, 250);
    AdsPopup popup;
    popup.setAd(html);
    QVERIFY(popup.isVisible());
    QCOMPARE(popup.size(), QSize(300, 250));
    QCOMPARE(popup.windowTitle(), QStringLiteral("Ads"));
    QVERIFY(!popup.testAttribute(Qt::WA_QuitOnClose));
    // Set again while open, which must not be reported; hiding and setting it once more must.
    popup.setAd(html);
    popup.hide();
    popup.setAd(html);
    QVERIFY(popup.isVisible());
    // Offered another advertisement, the pop-up shows its own again and reports that one.
    popup.hide();
    popup.setAd(ad("<b>Elsewhere</b>", 12, AdKind::Html, 300, 250));
    QVERIFY(popup.isVisible());

    AdsPopup none;
    none.setAd(ad("<b>Premium</b>", 0, AdKind::Html));
    QVERIFY(!none.isVisible());
    // The reports travel one connection in order: once the last is in, every earlier one is.
    AdsPopup last;
    last.setAd(ad("<b>Premium</b>", 10, AdKind::Html));
    QVERIFY(!m_peer.waitFor("ad-shown 10 ").isEmpty());
    // Three showings of id 9: the first, the one after hide, and the one where id 12 was offered.
    // With id 10 the total is 4, so neither id 0 nor id 12 was reported. The space after the
    // number keeps 9 from matching a longer id.
    QCOMPARE(m_peer.count("ad-shown 9 "), 3);
    QCOMPARE(m_peer.count("ad-shown "), 4);
}

void TestAdWidget::sizesKeepToTheScreen_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    // Both numbers are below 32767, so the later conversion to qint16 leaves them unchanged and
    // the widget really receives them.
    QTest::newRow("both beyond") << 30209 << 21504;
    QTest::newRow("width beyond") << 30209 << 60;
    QTest::newRow("height beyond") << 300 << 21504;
}

// A size from the service is kept within the screen's room, in the pop-up and its picture.
void TestAdWidget::sizesKeepToTheScreen()
{
    QFETCH(int, width);
    QFETCH(int, height);

    AdsPopup popup;
    popup.setAd(ad(site() + "/ads/banner.png", 14, AdKind::Image, qint16(width), qint16(height)));
    QTRY_VERIFY_WITH_TIMEOUT(popup.isVisible(), 10000);
    const QSize room = popup.adWidget()->screen()->availableGeometry().size();
    // Each side is limited by itself, so the proportions may change: with room for 800 × 600, an
    // ad of 30209 × 60 becomes 800 × 60.
    const QSize shown = QSize(width, height).boundedTo(room);
    QCOMPARE(popup.adWidget()->shownSize(), shown);
    QCOMPARE(popup.adWidget()->findChild<QLabel *>()->size(), shown);
    QCOMPARE(popup.size(), shown);
}

// The fetch ends with the pop-up: the host sees its delivery cut short, and nothing is kept.
void TestAdWidget::popUpDeletedDuringSlowFetch()
{
    // Padded to take seconds, so that the pop-up goes in the middle of it even on a busy machine.
    const QString url = site() + "/ads/banner.png?delivery=slow&pad-to=60000";
    // Made on the heap because the test deletes it in the middle of the fetch.
    auto *popup = new AdsPopup;
    popup->setAd(ad(url, 11, AdKind::Image));
    QVERIFY(!m_peer.waitFor("web GET /ads/banner.png?delivery=slow").isEmpty());
    // Part of the picture arrives first.
    QTest::qWait(200);
    delete popup;
    // The peer's own account of how the delivery ended shows that the connection was dropped and
    // did not run on unseen.
    QCOMPARE(m_peer.waitFor("web slow delivery", 30000), QStringLiteral("web slow delivery cut"));
    // Neither the finished picture nor a partly written file may be left.
    QCOMPARE(QDir(cacheFolder()).entryList(QDir::Files), QStringList());
}

// A fetch that begins once the application's event loop has ended, on a host that stalls,
// holds up the program's end no more than one that began before.
void TestAdWidget::fetchBeginsAfterTheLastQuit()
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // Starts this same program with the flag that main looks for. A process of its own is needed
    // because the test's application cannot end its event loop and exit.
    child.start(QCoreApplication::applicationFilePath(),
                {FetchAfterQuit, site() + "/ads/banner.png?delivery=stalled&after-quit"});
    QVERIFY(child.waitForStarted(10000));
    const bool ended = child.waitForFinished(15000);
    // A child that still hangs is ended here, before the failing check below returns from the
    // test.
    if (!ended) {
        child.kill();
        child.waitForFinished(10000);
    }
    QVERIFY(ended);
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
}

void TestAdWidget::toolBarShowsOnceLoaded()
{
    QMainWindow window;
    auto *bar = new AdToolBar;
    window.addToolBar(Qt::BottomToolBarArea, bar);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!bar->isVisible());
    QCOMPARE(bar->objectName(), QStringLiteral("Ads"));
    QVERIFY(!bar->isMovable());

    bar->setAd(ad("<b>Premium</b>", 12, AdKind::Html, 468, 60));
    QTRY_VERIFY(bar->isVisible());
    // close() returns false when the bar refuses it, so the user cannot dismiss a loaded ad.
    QVERIFY(!bar->close());
    QVERIFY(bar->isVisible());
}

namespace {

// The child's side of fetchBeginsAfterTheLastQuit. The timer ends the event loop as soon as it
// starts, so the fetch begins with no loop running; then the widget and the application are
// destroyed in that order, and the parent measures whether this finishes in time.
int fetchAfterQuit(int argc, char **argv)
{
    QApplication app(argc, argv);
    AdWidget widget;
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    app.exec();
    widget.setAd(ad(QString::fromLocal8Bit(argv[2]), 13, AdKind::Image));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Decided before any application object exists, since fetchAfterQuit creates its own and a
    // process may have only one. The count of 3 is the program, the flag and the url.
    if (argc == 3 && qstrcmp(argv[1], FetchAfterQuit) == 0)
        return fetchAfterQuit(argc, argv);
    QApplication app(argc, argv);
    // Fixes the font resolution, so that text is laid out alike whatever the display reports.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestAdWidget test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_adwidget.moc"
