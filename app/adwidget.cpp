#include "app/adwidget.h"

#include <cerrno>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPixmap>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QTextCodec>
#include <QUrl>
#include <QtConcurrent>

#include "core/tools.h"
#include "crash/crashhandler.h"
#include "platform/desktopservices.h"

namespace {

// A fetch that receives nothing for this long gives up.
constexpr int StallTimeoutMs = 30000;

} // namespace

AdWidget::AdWidget(QWidget *parent)
    : QWidget(parent)
{
    setStyleSheet(QStringLiteral("border: 0;"));
    connect(&m_fetch, &QFutureWatcherBase::finished, this, [this] {
        if (m_fetch.result())
            adReady();
    });
}

void AdWidget::setAd(const AdInfo &ad)
{
    m_ad = ad;
    if (ad.id == 0)
        return;
    if (m_loaded) {
        emit adLoaded();
        return;
    }
    if (ad.kind == AdKind::Flash)
        return;
    if (ad.kind == AdKind::Html) {
        adReady();
        return;
    }
    if (isPicture())
        setCursor(Qt::PointingHandCursor);
    m_cachedFile = cachePath(ad.url);
    m_fetch.setFuture(QtConcurrent::run(&AdWidget::fetchAd, ad.url, m_cachedFile));
}

QString AdWidget::cachePath(const QString &url)
{
    const QByteArray digest
            = QCryptographicHash::hash(url.toLatin1(), QCryptographicHash::Md5).toHex();
    QString suffix = QFileInfo(QUrl(url).path(QUrl::FullyDecoded)).suffix();
    if (suffix.isEmpty())
        suffix = QStringLiteral("bin");
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/~")
            + QString::fromLatin1(digest) + QLatin1Char('.') + suffix;
}

// On a pool thread, and touching no widget: the widget may be gone before the fetch ends. The
// file appears under its name only once a whole 200 reply has arrived, so no partial file is
// ever taken for the advertisement. True when the file is there.
bool AdWidget::fetchAd(const QString &url, const QString &path)
{
    CrashHandler::prepareThread();
    if (QFileInfo(path).size() > 0)
        return true;
    QSaveFile file(path);
    if (!prepareCacheFolder(QFileInfo(path).path()) || !file.open(QIODevice::WriteOnly))
        return false;
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(StallTimeoutMs);
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(request);
    // The application's end waits for the pool: a stalled server must not hold it up.
    QObject::connect(QCoreApplication::instance(),
                     &QCoreApplication::aboutToQuit,
                     reply,
                     &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&file, reply] {
        file.write(reply->readAll());
    });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    // A failed reply is closed: reading it would only warn.
    if (reply->error() != QNetworkReply::NoError)
        return false;
    file.write(reply->readAll());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status == 200 && file.commit();
}

// Other local users must not reach into the folder: a name they could predict there would let
// them plant the file, or a link through which the fetch would overwrite one of ours.
bool AdWidget::prepareCacheFolder(const QString &path)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0 || errno == EEXIST;
}

void AdWidget::adReady()
{
    if (m_loaded) {
        emit adLoaded();
        return;
    }
    QWidget *content = isPicture() ? buildPicture() : buildPage();
    if (!content)
        return;
    if (m_ad.width > 0 && m_ad.height > 0) {
        setFixedHeight(m_ad.height);
        setMinimumWidth(m_ad.width);
        setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Maximum);
        content->setFixedSize(m_ad.width, m_ad.height);
    }
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content, 0, Qt::AlignCenter);
    m_loaded = true;
    emit adLoaded();
}

bool AdWidget::isPicture() const
{
    return m_ad.kind == AdKind::Image || m_ad.kind == AdKind::AnimatedImage;
}

QWidget *AdWidget::buildPicture()
{
    QPixmap picture;
    if (m_ad.kind == AdKind::AnimatedImage) {
        m_movie = new QMovie(m_cachedFile, QByteArray(), this);
        if (!m_movie->isValid()) {
            delete m_movie;
            m_movie = nullptr;
            return nullptr;
        }
    } else if (!picture.load(m_cachedFile)) {
        return nullptr;
    }
    m_label = new QLabel(this);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setScaledContents(true);
    if (m_movie) {
        m_label->setMovie(m_movie);
        m_movie->start();
    } else {
        m_label->setPixmap(picture);
    }
    return m_label;
}

// Inline HTML comes with its quotes escaped; a page is the fetched file. Links never navigate
// the view: openLink hands them on.
QWidget *AdWidget::buildPage()
{
    QString html;
    if (m_ad.kind == AdKind::Html) {
        html = m_ad.url;
        html.replace(QLatin1String("\\\""), QLatin1String("\""));
        html.replace(QLatin1String("\\'"), QLatin1String("'"));
    } else {
        QFile file(m_cachedFile);
        if (!file.open(QIODevice::ReadOnly))
            return nullptr;
        const QByteArray page = file.readAll();
        html = QTextCodec::codecForHtml(page, QTextCodec::codecForName("UTF-8"))->toUnicode(page);
    }
    m_webControl = new QTextBrowser(this);
    m_webControl->setStyleSheet(QStringLiteral("border: 0;"));
    m_webControl->setFrameShape(QFrame::NoFrame);
    m_webControl->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_webControl->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_webControl->setOpenLinks(false);
    connect(m_webControl, &QTextBrowser::anchorClicked, this, &AdWidget::openLink);
    m_webControl->setHtml(html);
    return m_webControl;
}

// Only web pages: a link of the advertisement must not open local files or other handlers. A
// page's relative links are relative to its address; inline HTML has none.
void AdWidget::openLink(const QUrl &link)
{
    const QUrl target = m_ad.kind == AdKind::Html ? link : QUrl(m_ad.url).resolved(link);
    if (target.scheme() == QLatin1String("http") || target.scheme() == QLatin1String("https"))
        DesktopServices::current()->openUrl(target);
}

void AdWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_loaded && isPicture() && event->button() == Qt::LeftButton)
        DesktopServices::current()->openUrl(QUrl(
                QStringLiteral("http://%1/click.php?id=%2").arg(Tools::webHost()).arg(m_ad.id)));
    QWidget::mouseReleaseEvent(event);
}
