/*
 * Builds the fake services from the command line, connects them to each other and runs them in one
 * event loop. The order of the steps matters: the file servers and the web host listen first,
 * because the login replies embed their ports. The services are locals of main and refer to one
 * another and to the options, so they live until the loop ends. Bad options exit with 2, a store
 * or port that cannot be opened with 1.
 */
#include <cstdlib>

#include <QCoreApplication>
#include <QDateTime>
#include <QScopedPointer>

#include "adreplies.h"
#include "controlchannel.h"
#include "crashreports.h"
#include "eventlog.h"
#include "feedroutes.h"
#include "filecommands.h"
#include "fileserver.h"
#include "filestore.h"
#include "loginhost.h"
#include "loginreplies.h"
#include "peeroptions.h"
#include "slotreplies.h"
#include "socksfront.h"
#include "spaceservers.h"
#include "transferreports.h"
#include "translationfiles.h"
#include "updatereplies.h"
#include "uploadregistrations.h"
#include "webhost.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::srand(uint(QDateTime::currentMSecsSinceEpoch()));
    PeerOptions options;
    QString error;
    if (!options.parse(app.arguments(), &error)) {
        EventLog::print(QStringLiteral("error ") + error);
        return 2;
    }
    FileStore store(options.storeFolder);
    if (!store.open(&error)) {
        EventLog::print(QStringLiteral("error ") + error);
        return 1;
    }
    EventLog::print(QStringLiteral("store ") + store.folder());
    SpaceServers spaceServers;
    FileServer fileServer(store, options.fileFaults, options.accounts);
    // The space servers hand over a socket together with the data already read from it, and the
    // file server takes it from there.
    spaceServers.setProtocolHandler(
            [&fileServer](QTcpSocket *socket, const FileServerConfig &spec, const QByteArray &data) {
                fileServer.take(socket, spec, data);
            });
    if (!options.fileServers.isEmpty()) {
        if (!spaceServers.listen(
                    options.fileServers, options.fileServerPort, options.fileFaults.mss))
            return 1;
        EventLog::print(QStringLiteral("file-server-port %1").arg(spaceServers.port()));
    }
    WebHost webHost(options.accounts, options.webSilent);
    webHost.setLoginDelay(options.webLoginDelayMs);
    CrashReports::install(webHost, options);
    TranslationFiles::install(webHost, options);
    // A negative port leaves the web host unopened, though its routes are still installed.
    if (options.webPort >= 0) {
        if (!webHost.listen(options.address, quint16(options.webPort)))
            return 1;
        EventLog::print(QStringLiteral("web-port %1").arg(webHost.port()));
    }
    LoginHost host(options);
    // Both records are built once, here, so the ports in them must already be final.
    LoginReplies::install(host,
                          FileServerConfig::listBlob(options.fileServers, spaceServers.port()),
                          AdReplies::record(options, webHost.port()));
    AdReplies::install(webHost, host);
    SlotReplies slotReplies(host);
    TransferReports::install(host);
    UploadRegistrations::install(host);
    // The login, slot, transfer and upload handlers are installed by now, so the first client
    // finds them in place.
    if (!host.listen())
        return 1;
    SocksFront socks(options);
    if (options.socksPort >= 0 && !socks.listen())
        return 1;
    // Tests drive the host through stdin; run by hand it just serves.
    QScopedPointer<ControlChannel> control;
    if (options.control) {
        control.reset(new ControlChannel(host));
        // slot-wait SECONDS [COUNT]: refuse the next COUNT slot requests (all without COUNT).
        control->addCommand(QStringLiteral("slot-wait"), [&slotReplies](const QStringList &w) {
            // So "slot-wait 30 2" passes 30 and 2, while "slot-wait 30" passes 30 and -1, the
            // value that stands for no limit.
            slotReplies.refuse(w.value(0).toInt(), w.value(1, QStringLiteral("-1")).toInt());
        });
    }
    // Without the control option control.data() is null, and these installers are handed that null
    // pointer.
    UpdateReplies::install(webHost, control.data(), options);
    FileCommands::install(control.data(), fileServer);
    FeedRoutes::install(webHost, control.data(), options);
    // Printed once everything is set up, so whoever reads the output can wait for this line before
    // connecting.
    EventLog::print(QStringLiteral("started"));
    return app.exec();
}
