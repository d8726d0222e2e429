/*
 * Receives multipart uploads, checks them strictly and reports their contents as event lines.
 * answer() drives each request: parse() cuts the body into parts, unpack() inflates the file
 * parts, and record() prints them, with a closer look at the report and the screenshot. Printing
 * starts only when all parts have passed, so a bad upload leaves a single line with the reason.
 * The reply mode from the options is applied last and changes only what the client sees, not what
 * is logged.
 */
#include "crashreports.h"

#include <QColor>
#include <QImage>
#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>
#include <QtEndian>

#include "eventlog.h"
#include "peeroptions.h"

namespace {

// Escapes spaces and line breaks, so that a name stays one word of its event line.
QString encoded(const QByteArray &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(text)));
}

QString base64(const QByteArray &data)
{
    return QString::fromLatin1(data.toBase64());
}

} // namespace

void CrashReports::install(WebHost &host, const PeerOptions &options)
{
    const QString mode = options.crashReply;
    // The handler keeps its own copy of the mode and so does not depend on the life of the
    // options.
    host.addRoute(
            "POST",
            "/crash",
            [mode](const WebHost::Request &request) { return answer(request, mode); },
            MaxRequestSize);
}

WebHost::Reply CrashReports::answer(const WebHost::Request &request, const QString &mode)
{
    QList<Part> parts;
    QString error;
    bool ok = parse(request, &parts, &error);
    // Stops at the first part that fails, whose error is then the one printed.
    for (int i = 0; ok && i < parts.size(); ++i)
        ok = unpack(&parts[i], &error);
    if (ok) {
        for (const Part &part : qAsConst(parts))
            record(part);
        EventLog::print(QStringLiteral("crash-upload ok %1").arg(parts.size()));
    } else {
        EventLog::print(QStringLiteral("crash-upload bad ") + error);
    }
    WebHost::Reply reply;
    reply.body = ok ? "OK" : "Bad report";
    reply.code = ok ? 200 : 400;
    // The events are out already, so the tests can see what arrived even when the client gets no
    // answer. With "500" the body still tells whether the form was good.
    if (mode == QLatin1String("500"))
        reply.code = 500;
    else if (mode == QLatin1String("close"))
        reply.delivery = WebHost::Dropped;
    else if (mode == QLatin1String("stall"))
        reply.delivery = WebHost::Unanswered;
    return reply;
}

// Fills parts as it goes, so on failure the list may hold the parts before the bad one; answer()
// then ignores them.
bool CrashReports::parse(const WebHost::Request &request, QList<Part> *parts, QString *error)
{
    static const QRegularExpression type(QStringLiteral(
            "^multipart/form-data; boundary=([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-"
            "[0-9a-f]{12})$"));
    const QRegularExpressionMatch match
            = type.match(QString::fromLatin1(request.headers.value("content-type")));
    if (!match.hasMatch()) {
        *error = QStringLiteral("content-type");
        return false;
    }
    // Compared as text: the header must be the plain decimal number of bytes received.
    if (request.headers.value("content-length") != QByteArray::number(request.body.size())) {
        *error = QStringLiteral("content-length");
        return false;
    }
    const QByteArray delimiter = "--" + match.captured(1).toLatin1();
    const QByteArray &body = request.body;
    int at = 0;
    // Here at stands on the start of a delimiter. That is 38 bytes long, so a first head of 50
    // bytes starts at 40 and ends at 90; 10 bytes of content then run from 94 to 104, and the next
    // delimiter starts at 106.
    while (body.mid(at, delimiter.size()) == delimiter) {
        at += delimiter.size();
        // Compares all that is left, so bytes after the closing line make the form fail, as does a
        // closing line without its line break.
        if (body.mid(at) == "--\r\n")
            return true;
        const int headEnd = body.indexOf("\r\n\r\n", at);
        const int next = body.indexOf("\r\n" + delimiter, headEnd);
        Part part;
        if (body.mid(at, 2) != "\r\n" || headEnd < 0 || next < 0
            || !parseHead(body.mid(at + 2, headEnd - at - 2), &part)) {
            *error = QStringLiteral("part-head");
            return false;
        }
        part.content = body.mid(headEnd + 4, next - headEnd - 4);
        parts->append(part);
        at = next + 2;
    }
    *error = QStringLiteral("closing-line");
    return false;
}

// Takes two shapes only: a name alone, or a name with both a file name and the octet-stream type.
// The whole optional group decides isFile, so a file part with an empty file name still counts as
// a file.
bool CrashReports::parseHead(const QByteArray &head, Part *part)
{
    static const QRegularExpression pattern(QStringLiteral(
            "^Content-Disposition: form-data; name=\"([^\"]*)\"(; filename=\"([^\"]*)"
            "\"\r\nContent-Type: application/octet-stream)?$"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(head));
    if (!match.hasMatch())
        return false;
    part->name = match.captured(1).toLatin1();
    part->isFile = !match.captured(2).isEmpty();
    part->fileName = match.captured(3).toLatin1();
    return true;
}

// A file part is a 4-byte big-endian length and a zlib stream of that many bytes; a missing
// file sends nothing at all.
bool CrashReports::unpack(Part *part, QString *error)
{
    if (!part->isFile || part->content.isEmpty())
        return true;
    const QByteArray packed = part->content;
    const QByteArray plain = qUncompress(packed);
    // The size test comes first because the length is read from four bytes. An empty result is
    // accepted only for four zero bytes, which is what qCompress makes of empty data; otherwise
    // broken data behind a length of 0 would pass as an empty file.
    if (packed.size() < 4 || qFromBigEndian<quint32>(packed.constData()) != uint(plain.size())
        || (plain.isEmpty() && packed != QByteArray(4, '\0'))) {
        *error = QStringLiteral("compressed-") + QString::fromLatin1(part->name);
        return false;
    }
    part->content = plain;
    return true;
}

void CrashReports::record(const Part &part)
{
    const QString name = encoded(part.name);
    if (!part.isFile) {
        EventLog::print(QStringLiteral("crash-text %1 %2").arg(name, base64(part.content)));
        return;
    }
    // All values go into one arg() call on purpose: the encoded names may contain "%20", which a
    // chained arg() could take for a place marker.
    EventLog::print(QStringLiteral("crash-file %1 %2 %3")
                            .arg(name, encoded(part.fileName), base64(part.content)));
    // A missing file sends nothing: there is nothing to look into.
    if (part.content.isEmpty())
        return;
    if (part.name == "minidump")
        EventLog::print(QStringLiteral("crash-minidump %1")
                                .arg(part.content.startsWith("MDMP") ? "MDMP" : "other"));
    else if (part.name == "report")
        recordReport(part.content);
    else if (part.name == "screenshot")
        recordScreenshot(part.content);
}

// The report's CrashGUID, its exception code and each custom field, if it reads as XML at all.
void CrashReports::recordReport(const QByteArray &xml)
{
    // path holds the names of the open elements, so an element counts only under the right parent.
    // For the root the parent is an empty string. A custom field Version with the text 1.0 becomes
    // "Version=MS4w".
    QXmlStreamReader reader(xml);
    QString guid;
    QString code;
    QStringList fields;
    QStringList path;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            path << reader.name().toString();
            const QString parent = path.value(path.size() - 2);
            if (path.last() == QLatin1String("CrashGUID"))
                guid = reader.readElementText();
            else if (path.last() == QLatin1String("Code") && parent == QLatin1String("Exception"))
                code = reader.readElementText();
            else if (parent == QLatin1String("CustomFields"))
                fields << path.last() + QLatin1Char('=')
                                + base64(reader.readElementText().toUtf8());
            else
                continue;
            // readElementText() has consumed the end tag, so the name is taken off here. The
            // continue above skips this for other elements, whose end tag is still to come.
            path.removeLast();
        } else if (reader.isEndElement()) {
            path.removeLast();
        }
    }
    // A dash stands for a missing value and keeps the number of words the same. What was read
    // before an XML error is printed too.
    EventLog::print(QStringLiteral("crash-report %1 %2 %3 %4")
                            .arg(reader.hasError() ? "illformed" : "wellformed",
                                 guid.isEmpty() ? QStringLiteral("-") : guid,
                                 code.isEmpty() ? QStringLiteral("-") : code,
                                 fields.isEmpty() ? QStringLiteral("-") : fields.join(',')));
}

void CrashReports::recordScreenshot(const QByteArray &png)
{
    QImage picture;
    if (!png.startsWith("\x89PNG") || !picture.loadFromData(png, "PNG")) {
        EventLog::print(QStringLiteral("crash-screenshot notpng"));
        return;
    }
    // A test can send a picture of one colour and look for it here as #rrggbb. For 100 by 50
    // pixels the point is 50, 25.
    const QColor centre = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    EventLog::print(QStringLiteral("crash-screenshot png %1").arg(centre.name()));
}
