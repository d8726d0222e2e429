// Holds or addresses a single instance from a process of its own, for the tests.
//   kavro-instance ID           prints "primary" or "secondary"; a primary then prints every
//                               message it receives on a line of its own and runs until killed
//   kavro-instance ID MESSAGE   hands MESSAGE over; exits with 0 when the primary took it

#include <cstdio>

#include "platform/singleapplication.h"

static void printLine(const QString &text)
{
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

int main(int argc, char *argv[])
{
    if (argc < 2)
        return 2;
    SingleApplication app(QString::fromLocal8Bit(argv[1]), argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() >= 3)
        return app.isRunning() && app.sendMessage(arguments.at(2), 5000) ? 0 : 1;
    printLine(app.isRunning() ? QStringLiteral("secondary") : QStringLiteral("primary"));
    if (app.isRunning())
        return 0;
    QObject::connect(&app, &SingleApplication::messageReceived, &printLine);
    return app.exec();
}
