#include "app/adwidget.h"

#include <cerrno>

#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>
#include <QTextCodec>
#include <QTimer>
#include <QUrl>

#include "app/adpagebound.h"
#include "app/adpageview.h"
#include "core/tools.h"
#include "platform/desktopservices.h"
#include "widgets/boundedpicture.h"
#include "widgets/frameplayer.h"
#include "widgets/picturedecoder.h"

namespace {

// A fetch that receives nothing for this long gives up.
constexpr int StallTimeoutMs = 30000;

} // namespace

AdWidget::AdWidget(QWidget *parent)
    : QWidget(parent)
{
    setStyleSheet(QStringLiteral("border: 0;"));
}

// The reply goes before the manager, which the widget made first, and reports nothing on its way.
AdWidget::~AdWidget()
{
    QNetworkReply *reply = m_reply;
    dropFetch();
    delete reply;
}

// A loaded advertisement stays what the widget shows, reports and links to: its contents are
// built once, so taking another one's id would send its clicks to the other advertiser.
void AdWidget::setAd(const AdInfo &ad)
{
    if (m_loaded) {
        if (ad.id != 0)
            emit adLoaded();
        return;
    }
    m_ad = ad;
    dropFetch();
    if (ad.id == 0)
        return;
    if (ad.kind == AdKind::Flash)
        return;
    if (ad.kind == AdKind::Html) {
        adReady();
        return;
    }
    if (isPicture())
        setCursor(Qt::PointingHandCursor);
    m_cachedFile = cachePath(ad.url);
    if (QFileInfo(m_cachedFile).size() > 0)
        QTimer::singleShot(0, this, &AdWidget::adReady);
    else
        fetchAd();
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

// The reply is the widget's child: it ends with the widget, and so does the program's end.
void AdWidget::fetchAd()
{
    m_file = std::make_unique<QSaveFile>(m_cachedFile);
    if (!prepareCacheFolder(QFileInfo(m_cachedFile).path())
        || !m_file->open(QIODevice::WriteOnly)) {
        m_file.reset();
        return;
    }
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request{QUrl(m_ad.url)};
    request.setTransferTimeout(StallTimeoutMs);
    m_received = 0;
    m_reply = m_network->get(request);
    m_reply->setParent(this);
    connect(m_reply, &QNetworkReply::readyRead, this, &AdWidget::storeFetched);
    connect(m_reply, &QNetworkReply::finished, this, &AdWidget::fetchFinished);
}

// What the reply yields is inflated already, so the bound holds for a compressed body too.
void AdWidget::storeFetched()
{
    const QByteArray block = m_reply->readAll();
    m_received += block.size();
    if (m_received > MaxFileBytes) {
        dropFetch();
        return;
    }
    m_file->write(block);
}

// Only a whole 200 reply names the file, so no partial file is ever taken for the advertisement.
void AdWidget::fetchFinished()
{
    // A failed reply is closed: reading it would only warn.
    const bool whole = m_reply->error() == QNetworkReply::NoError
            && m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    if (whole)
        storeFetched();
    const bool stored = whole && m_file && m_file->commit();
    dropFetch();
    if (stored)
        adReady();
}

// The reply goes without a word to the widget, and the file it was filling without a trace.
void AdWidget::dropFetch()
{
    m_file.reset();
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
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
    if (isPicture())
        decodePicture();
    else
        showContent(buildPage());
}

void AdWidget::showContent(QWidget *content)
{
    if (!content)
        return;
    if (m_ad.width > 0 && m_ad.height > 0) {
        const QSize size = shownSize();
        setFixedHeight(size.height());
        setMinimumWidth(size.width());
        setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Maximum);
        content->setFixedSize(size);
    }
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content, 0, Qt::AlignCenter);
    m_loaded = true;
    emit adLoaded();
}

// The size comes from the service: a picture blown up to it would be painted at that size.
QSize AdWidget::shownSize() const
{
    const QScreen *shown = screen();
    const QSize available = shown ? shown->availableGeometry().size() : QSize(1024, 768);
    return QSize(m_ad.width, m_ad.height).boundedTo(available);
}

bool AdWidget::isPicture() const
{
    return m_ad.kind == AdKind::Image || m_ad.kind == AdKind::AnimatedImage;
}

// The bytes that were read are decoded once, still or animated; a picture the decoder refuses,
// or does not finish in time, is left out.
void AdWidget::decodePicture()
{
    if (m_decoder)
        return;
    QFile file(m_cachedFile);
    const QByteArray data = file.open(QIODevice::ReadOnly) ? file.read(MaxFileBytes) : QByteArray();
    m_decoder = new PictureDecoder(this);
    connect(m_decoder, &PictureDecoder::decoded, this, &AdWidget::showPicture);
    const bool animated = m_ad.kind == AdKind::AnimatedImage;
    m_decoder->decode(
            data, BoundedPicture::screenArea(screen()), animated ? PictureFraming::MaxFrames : 1);
}

void AdWidget::showPicture(const PictureFraming::Picture &picture)
{
    m_decoder->deleteLater();
    m_decoder = nullptr;
    if (picture.isNull())
        return;
    m_label = new QLabel(this);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setScaledContents(true);
    m_player = new FramePlayer(picture, m_label);
    m_player->start();
    showContent(m_label);
}

// Inline HTML comes with its quotes escaped; a page is the fetched file. A page that asks more of
// the layout than the bound allows is left out. Links never navigate the view: openLink hands
// them on.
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
    if (!AdPageBound::fits(html))
        return nullptr;
    m_webControl = new AdPageView(this);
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
