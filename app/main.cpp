#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>
#include <QThread>

#include "app/commandline.h"
#include "app/completeupdate.h"
#include "app/runmainwindow.h"
#include "core/constants.h"
#include "core/rsscontroller.h"
#include "core/storedsecrets.h"
#include "core/task.h"
#include "core/tools.h"
#include "crash/crashhandler.h"
#include "crash/crashreporter.h"
#include "platform/singleapplication.h"

// How long an updated program waits for the instance it replaces to end.
constexpr int UpdateTakeOverMs = 10000;

static void sleepMs(int milliseconds)
{
    QThread::msleep(ulong(milliseconds));
}

static void setupLanguage(QApplication *app)
{
    Tools *tools = Tools::instance();
    tools->installTranslators();
    const QString language
            = tools->settings()
                      ->value(QStringLiteral("Main/Language"), QLocale::system().name())
                      .toString();
    if (language.endsWith(QLatin1String(".qm")) && QFile::exists(language)) {
        const QString name = QFileInfo(language).baseName().remove(QLatin1String("kavro_"));
        QLocale::setDefault(QLocale(name));
        tools->loadTranslations(QLocale(), language);
    } else {
        QLocale::setDefault(QLocale(language));
        tools->loadTranslations(QLocale(), QString());
    }
    StoredSecrets::sealPlainValues(tools->settings());
    tools->applyProxy();
    std::srand(uint(QDateTime::currentSecsSinceEpoch()));
    app->setApplicationName(QStringLiteral("Kavro"));
    app->setApplicationVersion(QString::number(Wire::ClientVersion, 'g', 6));
}

static int runCrashReporter(int &argc, char **argv)
{
    QApplication app(argc, argv);
    setupLanguage(&app);
    CrashReporter reporter(CommandLine(QCoreApplication::arguments()).parameter(), nullptr);
    reporter.show();
    return app.exec();
}

static void finishUpdate(const QString &oldPath)
{
    const auto remove = [](const QString &path) { return QFile::remove(path); };
    const auto move
            = [](const QString &from, const QString &to) { return QFile::rename(from, to); };
    completeUpdate(oldPath, QCoreApplication::applicationFilePath(), remove, move, sleepMs);
}

static bool askForSecondInstance()
{
    return Tools::askQuestion(
            QCoreApplication::translate("Kavro", "Kavro is already running"),
            QCoreApplication::translate(
                    "Kavro",
                    "Kavro is already running. Do you want to start another instance anyway?"));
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
        feeds->CheckFeeds(true);
        feeds->SaveFeeds();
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
