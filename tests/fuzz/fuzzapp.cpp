#include "fuzzapp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTemporaryDir>

#include "core/fileserverlist.h"
#include "core/task.h"
#include "core/tasks.h"
#include "taskfixtures.h"
#include "widgets/mylistwidget.h"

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

void registerLists()
{
    for (int i = 0; i < 4; ++i) {
        auto *list = new MyListWidget;
        list->setColumnCount(7);
        Tasks::instance()->addListWidget(list);
    }
}

void clearTasks()
{
    Tasks *tasks = Tasks::instance();
    tasks->setSaveSuspended(true);
    for (Task *task : tasks->tasks()) {
        task->DeleteWholeRow(Task::BothRows, false);
        tasks->removeTask(task, false);
    }
    for (int i = 0; i < 4; ++i)
        tasks->listWidget(i)->clear();
    tasks->setSaveSuspended(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace FuzzApp
