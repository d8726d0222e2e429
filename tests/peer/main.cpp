#include <cstdlib>

#include <QCoreApplication>
#include <QDateTime>
#include <QScopedPointer>

#include "controlchannel.h"
#include "eventlog.h"
#include "loginhost.h"
#include "loginreplies.h"
#include "peeroptions.h"
#include "slotreplies.h"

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
    LoginHost host(options);
    LoginReplies::install(host);
    SlotReplies::install(host);
    if (!host.listen())
        return 1;
    // Tests drive the host through stdin; run by hand it just serves.
    QScopedPointer<ControlChannel> control;
    if (options.control)
        control.reset(new ControlChannel(host));
    EventLog::print(QStringLiteral("started"));
    return app.exec();
}
