#include <memory>

#include <QApplication>
#include <QFile>
#include <QThread>

#include "app/commandline.h"
#include "app/completeupdate.h"
#include "app/runcrashreporter.h"
#include "app/runmainwindow.h"
#include "app/secondinstance.h"
#include "app/setuplanguage.h"
#include "core/rsscontroller.h"
#include "core/task.h"
#include "core/tools.h"
#include "crash/crashhandler.h"
#include "platform/singleapplication.h"

// How long an updated program waits for the instance it replaces to end.
constexpr int UpdateTakeOverMs = 10000;

static void sleepMs(int milliseconds)
{
    QThread::msleep(ulong(milliseconds));
}

static void finishUpdate(const QString &oldPath)
{
    const auto remove = [](const QString &path) { return QFile::remove(path); };
    const auto move
            = [](const QString &from, const QString &to) { return QFile::rename(from, to); };
    completeUpdate(oldPath, QCoreApplication::applicationFilePath(), remove, move, sleepMs);
}

int main(int argc, char *argv[])
{
    if (CommandLine(argc, argv).isCrashReport())
        return runCrashReporter(argc, argv);

    SingleApplication app(QStringLiteral("Kavro"), argc, argv);
    setupLanguage(&app);
    Task::registerMetaTypes();
    const CommandLine commandLine(QCoreApplication::arguments());
    if (commandLine.isUpdate()) {
        finishUpdate(commandLine.parameter());
        // The instance that started the update ends only now; its lock outlives the old file.
        app.becomePrimary(UpdateTakeOverMs);
    }
    CrashHandler::instance()->init();
    CrashHandler::instance()->installMessageHandler();

    std::unique_ptr<RssController> feeds;
    if (commandLine.isFeedCheck() && !app.isRunning()) {
        feeds.reset(new RssController);
        // Saved only once the window has handed the files on: a check whose login fails must
        // offer them again.
        feeds->CheckFeeds(true);
        if (!feeds->hasNewFiles())
            return 0;
    }
    if (app.isRunning()) {
        if (commandLine.hasArgument()) {
            app.sendMessage(commandLine.argument(), 5000);
            return 0;
        }
        if (!askForSecondInstance())
            return 0;
    }

    return runMainWindow(app, commandLine, std::move(feeds));
}
