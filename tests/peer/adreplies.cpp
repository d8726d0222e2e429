/*
 * Serves advertisement files on the web host and builds the binary record that points clients at
 * them. install() makes the bodies once and leaves a copy in each route; the query of a request
 * then decides in file() how that copy is damaged, padded or packed. record() takes the two ad
 * specs of the options through writeAd(), which falls back on defaultUrl() for a spec without a
 * url. The paths named there have to match the routes of install().
 */
#include "adreplies.h"

#include <QDataStream>
#include <QUrlQuery>

#include "adfiles.h"
#include "core/constants.h"
#include "eventlog.h"
#include "hostrequest.h"
#include "loginhost.h"
#include "peeroptions.h"
#include "webhost.h"

namespace {

// The client's kinds of advertisement, as the login reply numbers them.
enum Kind { Image = 0, AnimatedImage = 1, WebPage = 2, Html = 3, Flash = 4 };

// Works on a copy of the body, so the query of one request leaves the next one untouched. Without
// a query the file goes out as it is.
WebHost::Reply file(const QByteArray &body,
                    const QByteArray &contentType,
                    const WebHost::Request &request)
{
    WebHost::Reply reply;
    reply.body = body;
    reply.contentType = contentType;
    const QUrlQuery query(QString::fromLatin1(request.query));
    const QString delivery = query.queryItemValue(QStringLiteral("delivery"));
    if (delivery == QLatin1String("cut"))
        reply.delivery = WebHost::CutShort;
    else if (delivery == QLatin1String("stalled"))
        reply.delivery = WebHost::Stalled;
    else if (delivery == QLatin1String("slow"))
        reply.delivery = WebHost::Slow;
    // A missing or unreadable number gives 0 and so no padding; a body is never shortened. With
    // pad-to=1000 an 18-byte body gets 982 zero bytes.
    const int padTo = query.queryItemValue(QStringLiteral("pad-to")).toInt();
    if (padTo > reply.body.size())
        reply.body.append(QByteArray(padTo - reply.body.size(), '\0'));
    // Comes after the padding, so that "pad-to" counts the bytes before compression.
    if (query.queryItemValue(QStringLiteral("encoding")) == QLatin1String("deflate")) {
        // qCompress writes a zlib stream, HTTP's "deflate", behind a length of its own.
        reply.body = qCompress(reply.body).mid(4);
        reply.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("deflate")));
    }
    return reply;
}

// The route keeps the body but only the pointer of type, which must therefore outlive the host, as
// a string literal does.
void addFile(WebHost &web, const QByteArray &path, const QByteArray &body, const char *type)
{
    web.addRoute("GET", path, [body, type](const WebHost::Request &request) {
        return file(body, type, request);
    });
}

} // namespace

void AdReplies::install(WebHost &web, LoginHost &host)
{
    const QByteArray banner = AdFiles::png(100, 50);
    addFile(web, "/ads/banner.png", banner, "image/png");
    addFile(web, "/ads/banner", banner, "image/png");
    addFile(web, "/ads/anim.gif", AdFiles::gif(40, 20, 2), "image/gif");
    addFile(web,
            "/ads/page.html",
            "<html><body><p>Kavro <a href=\"/payments.html\">Premium</a></p></body></html>",
            "text/html");
    addFile(web, "/ads/movie.swf", "FWS\x0a", "application/x-shockwave-flash");
    addFile(web, "/ads/broken.png", "this is no picture", "image/png");
    // The payload must be exactly one quint16: a shorter one fails the stream's status, a longer
    // one the test for its end.
    host.addHandler(HostCommand::AdShown, [](HostConnection &, HostRequest &request) {
        quint16 id = 0;
        request.fields() >> id;
        if (request.fields().status() != QDataStream::Ok || !request.fields().atEnd()) {
            EventLog::print(QStringLiteral("bad-ad-shown"));
            return;
        }
        EventLog::print(QStringLiteral("ad-shown %1 user %2").arg(id).arg(request.userId()));
    });
}

// The order and the widths of the fields are the format. The last two are written with the types
// PeerOptions gives them, so a change of type there changes the record.
QByteArray AdReplies::record(const PeerOptions &options, quint16 webPort)
{
    const QString site
            = QStringLiteral("http://%1:%2").arg(options.address.toString()).arg(webPort);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint8(1);
    writeAd(out, options.toolBarAd, site);
    writeAd(out, options.popUpAd, site);
    out << options.adInterval << options.adAtStart;
    return bytes;
}

// The spec "1:7:40:20:/ads/anim.gif" is written as 1, the site followed by that path, id 7, 40, 20
// and kind 1. Parts that are left out become 0.
void AdReplies::writeAd(QDataStream &out, const QString &spec, const QString &site)
{
    const int kind = spec.section(QLatin1Char(':'), 0, 0).toInt();
    // Takes all from the fifth part to the end, so the colons within a full url survive.
    QString url = spec.section(QLatin1Char(':'), 4);
    if (url.isEmpty())
        url = defaultUrl(kind, site);
    else if (url.startsWith(QLatin1Char('/')))
        url.prepend(site);
    out << qint8(1) << url << quint16(spec.section(QLatin1Char(':'), 1, 1).toUInt())
        << qint16(spec.section(QLatin1Char(':'), 2, 2).toInt())
        << qint16(spec.section(QLatin1Char(':'), 3, 3).toInt()) << qint8(kind);
}

// The inline HTML comes escaped as the service sends it: quotes behind backslashes.
QString AdReplies::defaultUrl(int kind, const QString &site)
{
    switch (kind) {
    case Image:
        return site + QStringLiteral("/ads/banner.png");
    case AnimatedImage:
        return site + QStringLiteral("/ads/anim.gif");
    case Html:
        return QStringLiteral("<p>Kavro\\'s <a href=\\\"%1/payments.html\\\">Premium</a></p>")
                .arg(site);
    case Flash:
        return site + QStringLiteral("/ads/movie.swf");
    // WebPage ends up here, as does a number that is no Kind.
    default:
        return site + QStringLiteral("/ads/page.html");
    }
}
