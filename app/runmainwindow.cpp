#include "app/runmainwindow.h"

#include <QSettings>

#include "app/commandline.h"
#include "app/kavro.h"
#include "core/appflags.h"
#include "core/rsscontroller.h"
#include "core/settingskeys.h"
#include "core/tools.h"
#include "dialogs/schedulerjobs.h"
#include "platform/singleapplication.h"
#include "platform/terminationwatcher.h"
#include "widgets/glass.h"

namespace {

void showMainWindow(Kavro &window)
{
    const bool transparent = Tools::instance()
                                     ->settings()
                                     ->value(Key::AppearanceTransparentMainWindow, true)
                                     .toBool();
    if (transparent && isCompositionEnabled()) {
        extendFrameIntoClientArea(&window, -1, -1, -1, -1);
        window.setContentsMargins(0, 0, 0, 0);
    }
    window.show();
}

void syncStore()
{
    Tools::instance()->settings()->sync();
}

int runWindow(SingleApplication &app,
              const CommandLine &commandLine,
              std::unique_ptr<RssController> feeds,
              const MainWindowStarted &started);

} // namespace

int runMainWindow(SingleApplication &app,
                  const CommandLine &commandLine,
                  std::unique_ptr<RssController> feeds,
                  const MainWindowStarted &started)
{
    // The window's close quits by itself; a box closed while the window is in the tray must not.
    app.setQuitOnLastWindowClosed(false);
    // The store is never destroyed and QSettings writes on a later pass of the event loop: what
    // the close writes last, and what dies with the window, would never reach the file.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { syncStore(); });
    const int result = runWindow(app, commandLine, std::move(feeds), started);
    // A job started by a settings dialog may still be writing the system's entries.
    SchedulerJobs::waitForDone();
    syncStore();
    return result;
}

namespace {

int runWindow(SingleApplication &app,
              const CommandLine &commandLine,
              std::unique_ptr<RssController> feeds,
              const MainWindowStarted &started)
{
    Kavro window(nullptr, Kavro::FullStartup);
    if (!window.isEnabled())
        return 1;
    // The session's end closes as a shutdown after transfers does: no question, everything saved.
    TerminationWatcher termination;
    QObject::connect(&termination, &TerminationWatcher::terminationRequested, &window, [&window] {
        shutdownInProgress = true;
        window.close();
    });
    QObject::connect(&app, &SingleApplication::messageReceived, &window, &Kavro::ProcessMessage);
    showMainWindow(window);
    if (feeds) {
        QObject::connect(
                feeds.get(), &RssController::UpdateReady, &window, &Kavro::AddDownloadTask);
        feeds->Download();
        feeds->SaveFeeds();
        feeds.reset();
    } else if (commandLine.hasArgument()) {
        window.ProcessMessage(commandLine.argument());
    }
    if (started)
        started(window);
    return app.exec();
}

} // namespace
