#pragma once

#include <QByteArray>
#include <QString>

class ControlChannel;
class PeerOptions;
class WebHost;

// Serves the program's update: "/updates/Kavro.exe" from the file of --update-file and
// "/updates/Kavro.exe.sig", its detached signature under the private key of --update-key, both
// read at each request. A fault from --update-fault or the command "update-fault NAME" (none,
// 404, redirect, cut, stalled, bad-signature, slow) spoils the next answers.
class UpdateReplies
{
public:
    static void install(WebHost &host, ControlChannel *control, const PeerOptions &options);

    // ECDSA P-256 over SHA-256, DER, as the service signs; empty when the key does not load.
    static QByteArray sign(const QByteArray &data, const QString &privateKeyPath);
};
