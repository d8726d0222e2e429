/*
 * Registers fixed answers on the web host for the translation pages, with the bodies built in
 * memory at install time and reused for later requests. The small helpers make the bodies; the
 * serve lambda in install() wraps one into a route, and the path named by webStall gets a stalled
 * delivery instead of a whole one.
 */
#include "translationfiles.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>

#include "peeroptions.h"

namespace {

QByteArray png(const QImage &image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

QByteArray templateFile(const QByteArray &name)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TS version=\"2.1\" "
           "language=\"%LOCALE_ID%\">\n<!-- "
            + name + " for %LOCALE_ID% -->\n</TS>\n";
}

// Bytes of every value, so that a copy that is not exact shows.
QByteArray catalogue(const QByteArray &language)
{
    // 7 shares no factor with 256, so a run of 256 bytes holds each value once: i = 36 gives 252,
    // i = 37 gives 3.
    QByteArray data = "qm:" + language + ':';
    for (int i = 0; i < 4096; ++i)
        data.append(char(i * 7 % 256));
    return data;
}

QByteArray flag(const QColor &colour)
{
    QImage image(16, 11, QImage::Format_RGB32);
    image.fill(colour);
    return png(image);
}

} // namespace

QByteArray TranslationFiles::flagSprite()
{
    // 15 columns of 16 and 17 rows of 11 pixels. Cell 16 lies at x 16, y 11 with colour (16, 239,
    // 80); red equals n, which stays below 255, so no two cells match.
    QImage sprite(240, 187, QImage::Format_RGB32);
    sprite.fill(Qt::white);
    QPainter painter(&sprite);
    for (int n = 0; n < 15 * 17; ++n)
        painter.fillRect(16 * (n % 15), 11 * (n / 15), 16, 11, QColor(n, 255 - n, (n * 37) % 256));
    painter.end();
    return png(sprite);
}

void TranslationFiles::install(WebHost &host, const PeerOptions &options)
{
    const QByteArray stalled = options.webStall.toUtf8();
    const auto serve = [&host, stalled](const QByteArray &path,
                                        int code,
                                        const QByteArray &body,
                                        const QByteArray &type) {
        // Captured by copy, since the arguments of serve are gone when a request comes.
        host.addRoute("GET", path, [=](const WebHost::Request &) {
            WebHost::Reply reply;
            reply.code = code;
            reply.body = body;
            reply.contentType = type;
            if (path == stalled)
                reply.delivery = WebHost::Stalled;
            return reply;
        });
    };
    serve("/translations/kavro_lang.ts", 200, templateFile("kavro_lang"), "text/xml");
    serve("/translations/kavro_www.ts", 200, templateFile("kavro_www"), "text/xml");
    for (const char *language : {"de", "fr", "pl"})
        serve(QByteArray("/translations/qt/qt_") + language + ".qm",
              200,
              catalogue(language),
              "application/octet-stream");
    serve("/images/lang/de.gif", 200, flag(Qt::black), "image/gif");
    serve("/images/lang/fr.gif", 200, flag(Qt::blue), "image/gif");
    serve("/images/lang/flags.gif", 200, flagSprite(), "image/gif");
    // Status 200 with a web page: only the type and body show the fault.
    serve("/translations/moved.ts",
          200,
          "<!DOCTYPE html><html><body>This page has moved.</body></html>",
          "text/html");
    serve("/translations/gone.ts", 404, "Not found", "text/plain");
}
