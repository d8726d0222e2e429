/*
 * Gives paths of the web host an answer that can be changed while it runs. commandsFrom() turns
 * the command line into the same word lists that the control channel delivers, and both go through
 * apply(), which updates the state of a path. Routes and commands share one table of these states
 * through a shared pointer, so it lives as long as any of them. answer() works from the entry as
 * it stands when a request comes in.
 */
#include "feedroutes.h"

#include <memory>

#include <QCommandLineParser>
#include <QFile>
#include <QHash>

#include "controlchannel.h"
#include "eventlog.h"
#include "peeroptions.h"
#include "webhost.h"

namespace {

// The cookie is independent of the mode and guards whichever one is set. A path that has been
// given only a cookie is in File mode without a file and answers 404 to those who carry it.
struct FeedPath
{
    enum Mode { File, Deflated, Redirect, Silent, Status };
    Mode mode = File;
    QString argument; // the file, the target or the code
    QString bodyFile; // a redirect's body; empty: none
    QByteArray cookie; // NAME=VALUE the request must carry; empty: none
};

using FeedPaths = QHash<QByteArray, FeedPath>;

// These are both the option names and the command names. A new one also needs its option in
// addOptions() and its branch in apply(), where a name without a branch ends up as a status.
const char *const Kinds[]
        = {"feed", "feed-deflated", "feed-cookie", "feed-redirect", "feed-silent", "feed-status"};

// Compares whole pairs: "a=1; b=2" carries "b=2" but not "b".
bool carriesCookie(const WebHost::Request &request, const QByteArray &cookie)
{
    for (const QByteArray &pair : request.headers.value("cookie").split(';')) {
        if (pair.trimmed() == cookie)
            return true;
    }
    return false;
}

// found tells a file that cannot be opened from an empty one, as both give no bytes.
QByteArray fileBytes(const QString &path, bool *found = nullptr)
{
    QFile file(path);
    const bool open = file.open(QIODevice::ReadOnly);
    if (found)
        *found = open;
    return open ? file.readAll() : QByteArray();
}

WebHost::Reply answer(const FeedPath &feed, const WebHost::Request &request)
{
    WebHost::Reply reply;
    // Comes before the mode, so even a silent or redirected path answers 403 when the cookie is
    // missing.
    if (!feed.cookie.isEmpty() && !carriesCookie(request, feed.cookie)) {
        reply.code = 403;
        return reply;
    }
    switch (feed.mode) {
    case FeedPath::File:
    case FeedPath::Deflated: {
        bool found = false;
        reply.contentType = "application/rss+xml";
        reply.body = fileBytes(feed.argument, &found);
        if (!found)
            reply.code = 404;
        // A zlib stream without qCompress's length prefix, which the client inflates itself.
        if (feed.mode == FeedPath::Deflated) {
            // Replaces the body with its packed form, so the header added next has to go with it.
            reply.body = qCompress(reply.body, 9).mid(4);
            reply.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("deflate")));
        }
        break;
    }
    case FeedPath::Redirect:
        reply.code = 302;
        reply.headers.append({"Location", feed.argument.toUtf8()});
        if (!feed.bodyFile.isEmpty())
            reply.body = fileBytes(feed.bodyFile);
        break;
    case FeedPath::Silent:
        // The request is read, but no reply follows; the code and body do not matter here.
        reply.delivery = WebHost::Unanswered;
        break;
    case FeedPath::Status:
        reply.code = feed.argument.toInt();
        reply.body = "<html><body>Status " + feed.argument.toLatin1() + "</body></html>";
        break;
    }
    return reply;
}

// One route per path; it reads the path's state at each request, so later commands apply.
void apply(WebHost &host,
           const std::shared_ptr<FeedPaths> &paths,
           const QString &kind,
           const QStringList &words)
{
    // A path without a leading slash is reported and changes nothing.
    const QByteArray path = words.value(0).toUtf8();
    if (!path.startsWith('/')) {
        EventLog::print(QStringLiteral("error bad feed path ") + words.value(0));
        return;
    }
    // Has to be asked before the operator[] below, which creates the entry. Later commands for the
    // path find it and add no second route.
    if (!paths->contains(path)) {
        host.addRoute("GET", path, [paths, path](const WebHost::Request &request) {
            return answer(paths->value(path), request);
        });
    }
    FeedPath &feed = (*paths)[path];
    const QString argument = words.value(1);
    // Returns early to leave the mode and its argument alone, just as the other kinds leave the
    // cookie alone. The two can thus be given in either order. Without a second word the cookie is
    // no longer asked for.
    if (kind == QLatin1String("feed-cookie")) {
        feed.cookie = argument.toUtf8();
        return;
    }
    // Both are overwritten each time, so a redirect without a third word drops the body file of an
    // earlier one.
    feed.argument = argument;
    feed.bodyFile = words.value(2);
    if (kind == QLatin1String("feed"))
        feed.mode = FeedPath::File;
    else if (kind == QLatin1String("feed-deflated"))
        feed.mode = FeedPath::Deflated;
    else if (kind == QLatin1String("feed-redirect"))
        feed.mode = FeedPath::Redirect;
    else if (kind == QLatin1String("feed-silent"))
        feed.mode = FeedPath::Silent;
    else
        feed.mode = FeedPath::Status;
}

} // namespace

void FeedRoutes::addOptions(QCommandLineParser &parser)
{
    const auto value = [&parser](const char *name, const char *help, const char *arg) {
        parser.addOption(QCommandLineOption(
                QString::fromLatin1(name), QString::fromLatin1(help), QString::fromLatin1(arg)));
    };
    value("feed", "Serve GET path with the file's bytes, read at each request.", "path=file");
    value("feed-cookie", "Serve path only to requests with this cookie, else 403.", "path=n=v");
    value("feed-deflated",
          "Serve GET path with the file's bytes, sent deflated (Content-Encoding).",
          "path=file");
    value("feed-redirect",
          "Answer path with a 302 to target as given; as a command, a third word names a file "
          "whose bytes are the 302's body.",
          "path=target");
    value("feed-silent", "Read requests for path and never answer them.", "path");
    value("feed-status", "Answer path with this status and a short page.", "path=code");
}

// The result follows the order of Kinds, not that of the command line. When a path is given both
// as "feed" and as "feed-status", the status is applied later and wins.
QList<QStringList> FeedRoutes::commandsFrom(const QCommandLineParser &parser)
{
    QList<QStringList> commands;
    for (const char *kind : Kinds) {
        for (const QString &spec : parser.values(QString::fromLatin1(kind))) {
            // Splits at the first equals sign only: "/a=n=v" gives the path "/a" and the argument
            // "n=v". Without one, left(-1) returns the whole text and there is no argument, as for
            // "feed-silent".
            const int equals = spec.indexOf(QLatin1Char('='));
            QStringList words{QString::fromLatin1(kind), spec.left(equals)};
            if (equals >= 0)
                words << spec.mid(equals + 1);
            commands << words;
        }
    }
    return commands;
}

// The options are applied first, so the paths they name have routes before a command can arrive.
// Without a control channel those settings stay as they are. The commands hold the host by
// reference, so it must outlive them.
void FeedRoutes::install(WebHost &host, ControlChannel *control, const PeerOptions &options)
{
    const auto paths = std::make_shared<FeedPaths>();
    for (const QStringList &words : options.feedCommands)
        apply(host, paths, words.first(), words.mid(1));
    if (!control)
        return;
    for (const char *kind : Kinds) {
        const QString name = QString::fromLatin1(kind);
        control->addCommand(name, [&host, paths, name](const QStringList &words) {
            apply(host, paths, name, words);
        });
    }
}
