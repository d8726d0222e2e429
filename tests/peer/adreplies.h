#pragma once

#include <QByteArray>
#include <QString>

class LoginHost;
class PeerOptions;
class WebHost;

// The advertisements of the fake service: the record that login replies of accounts without
// Premium carry, the ad files on the web host under "/ads/", and the host's event line for
// each ad a client reports as shown ("ad-shown ID user USERID").
//
// The files answer a query "delivery=cut", "delivery=stalled" or "delivery=slow" with that
// fault; "pad-to=N" fills the file with zero bytes up to N bytes, and "encoding=deflate" sends
// it deflated. "/ads/broken.png" is no picture at all.
class AdReplies
{
public:
    static void install(WebHost &web, LoginHost &host);
    // An ad of the options is "kind:id[:width:height[:url]]"; a url starting with "/" names a
    // file on the web host at webPort, and none names the file of its kind there.
    static QByteArray record(const PeerOptions &options, quint16 webPort);

private:
    static void writeAd(QDataStream &out, const QString &spec, const QString &site);
    static QString defaultUrl(int kind, const QString &site);
};
