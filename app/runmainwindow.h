#pragma once

#include <functional>
#include <memory>

#include "core/rsscontroller.h"

class CommandLine;
class Kavro;
class SingleApplication;

// Called once the window is shown and has what the start handed it, right before the event loop
// runs: tests drive the window from here.
using MainWindowStarted = std::function<void(Kavro &window)>;

// The program from its main window on: builds the window, whose start logs in, shows it, hands
// it what the feed check found (feeds, kept by a feed check with news) or the command line's
// argument, and runs the event loop until the window quits. SIGTERM and SIGINT close the window
// without its question. 1 when the window could not start, else the event loop's result.
int runMainWindow(SingleApplication &app,
                  const CommandLine &commandLine,
                  std::unique_ptr<RssController> feeds = nullptr,
                  const MainWindowStarted &started = {});
