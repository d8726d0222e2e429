#pragma once

#include <functional>

class CrashReporter;

// Called once the window is shown, right before the event loop runs: tests drive it from here.
using CrashReporterStarted = std::function<void(CrashReporter &window)>;

// The program's crash mode, "<program> crash <dump path>": a plain application, the language
// set-up and the crash-report window alone. Returns the event loop's result.
int runCrashReporter(int &argc, char **argv, const CrashReporterStarted &started = {});
