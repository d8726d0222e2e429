#pragma once

#include <QList>
#include <QStringList>

class ControlChannel;
class PeerOptions;
class QCommandLineParser;
class WebHost;

// Feeds on the web host, set at start (repeatable options) or by control commands of the same
// words:
//   feed PATH FILE              GET PATH answers FILE's bytes, read at each request
//   feed-cookie PATH NAME=VALUE PATH answers only requests whose cookies hold NAME=VALUE, else 403
//   feed-redirect PATH TARGET   302 to TARGET as given
//   feed-silent PATH            the request is read and never answered
//   feed-status PATH CODE       CODE with a short page
class FeedRoutes
{
public:
    static void addOptions(QCommandLineParser &parser);
    // The options as command words, in the order of the options' kinds.
    static QList<QStringList> commandsFrom(const QCommandLineParser &parser);
    static void install(WebHost &host, ControlChannel *control, const PeerOptions &options);
};
