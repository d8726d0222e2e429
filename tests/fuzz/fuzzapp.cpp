#include "fuzzapp.h"

#include <QApplication>
#include <QTemporaryDir>

#include "core/fileserverlist.h"
#include "taskfixtures.h"

namespace FuzzApp {

void start()
{
    static QTemporaryDir home;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(name, home.path().toLocal8Bit());
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QApplication application(argc, argv);
    FileServerList::instance()->load(TaskFixtures::serverBlob());
}

} // namespace FuzzApp
