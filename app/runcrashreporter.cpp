/*
 * Shows a crash-report window under a plain QApplication, which must exist first because the dump
 * path is read from QCoreApplication::arguments().
 */
#include "app/runcrashreporter.h"

#include <QApplication>

#include "app/commandline.h"
#include "app/setuplanguage.h"
#include "crash/crashreporter.h"

int runCrashReporter(int &argc, char **argv, const CrashReporterStarted &started)
{
    QApplication app(argc, argv);
    setupLanguage(&app);
    CrashReporter reporter(CommandLine(QCoreApplication::arguments()).parameter(), nullptr);
    reporter.show();
    if (started)
        started(reporter);
    return app.exec();
}
