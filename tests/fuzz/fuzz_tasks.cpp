#include <cstdlib>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "core/hashcode.h"
#include "core/task.h"
#include "core/tasks.h"
#include "core/tools.h"
#include "fuzzapp.h"
#include "taskfixtures.h"

namespace {

QStringList loadTasks()
{
    Tasks::instance()->Load(nullptr);
    // A damaged file's copy, which would otherwise gather one more for each input.
    QFile::remove(Tools::dataFilePath(QStringLiteral("tasks.bin.damaged")));
    // Neither the restarts, the icon pass nor the word about a damaged file: they would reach
    // for the network, the disk and a message box.
    QCoreApplication::removePostedEvents(nullptr, QEvent::MetaCall);
    QStringList tasks;
    for (const Task *task : Tasks::instance()->tasks()) {
        tasks << task->hashcode()->toString() + QLatin1Char(task->isUpload() ? 'u' : 'd')
                        + task->folder() + QLatin1Char('|') + task->password();
    }
    return tasks;
}

// Deletes the removed tasks too, so that a long run does not gather them.
void clearTasks()
{
    TaskFixtures::clearTasks();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// Any task file loads without reading outside it, and the tasks it holds are saved and loaded
// back unchanged.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool started = (FuzzApp::start(), TaskFixtures::registerLists(), true);
    Q_UNUSED(started)
    const QString path = Tools::dataFilePath(QStringLiteral("tasks.bin"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    const QStringList loaded = loadTasks();
    Tasks::instance()->Save(false);
    clearTasks();
    if (loadTasks() != loaded)
        std::abort();
    clearTasks();
    return 0;
}
