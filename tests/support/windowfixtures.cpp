/*
 * Builds and tears down the main window for tests, and makes header states and running tasks for
 * it. buildWindow sets the account and settings, then constructs and shows the window under a
 * WarningLog; buildQuietWindow turns any warning into a null window. closeWindow undoes the
 * process-wide effects afterwards. The log lives in file-level pointers, because a message handler
 * is a plain function without an object, so only one WarningLog may exist at a time.
 */
#include "windowfixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include "app/kavro.h"
#include "core/appflags.h"
#include "core/sessioninfo.h"
#include "core/task.h"
#include "core/tasks.h"
#include "core/tools.h"
#include "taskfixtures.h"
#include "unusedaddress.h"

namespace WindowFixtures {

namespace {

QStringList *loggedMessages = nullptr;
QtMessageHandler previousHandler = nullptr;

// The offscreen platform says so whenever a tool bar adjusts its window; it is no fault of ours.
bool isPlatformNoise(const QString &message)
{
    return message == QLatin1String("This plugin does not support propagateSizeHints()");
}

// Only what the build itself says counts: work still running on other threads, such as an
// advertisement fetch of an earlier window, reports there.
void logMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (loggedMessages && (type == QtWarningMsg || type == QtCriticalMsg)
        && QThread::currentThread() == QCoreApplication::instance()->thread()
        && !isPlatformNoise(message))
        loggedMessages->append(message);
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

WarningLog::WarningLog()
{
    // The list has to exist before the handler is installed, since a message can arrive right
    // after.
    loggedMessages = new QStringList;
    previousHandler = qInstallMessageHandler(logMessage);
}

WarningLog::~WarningLog()
{
    // The handler is put back before the list is deleted, so that it is no longer installed when
    // the list goes.
    qInstallMessageHandler(previousHandler);
    delete loggedMessages;
    loggedMessages = nullptr;
}

QStringList WarningLog::messages() const
{
    return *loggedMessages;
}

std::unique_ptr<Kavro> buildWindow(qint32 accountFlags, qint32 rights, QStringList *warnings)
{
    // The account and the hosts are set first, so that the window finds them from its constructor
    // on.
    sessionRecord.accountFlags = accountFlags;
    sessionRecord.rights = rights;
    UnusedAddress::pointAtNoService(Tools::store());
    // Starts before the constructor and ends on return, so it covers construction and show() but
    // nothing the test does later.
    WarningLog log;
    auto window = std::make_unique<Kavro>();
    // As the program's run shows it once built.
    window->show();
    if (warnings)
        *warnings = log.messages();
    return window;
}

std::unique_ptr<Kavro> buildQuietWindow(qint32 accountFlags, qint32 rights)
{
    QStringList warnings;
    auto window = buildWindow(accountFlags, rights, &warnings);
    if (warnings.isEmpty())
        return window;
    qWarning("The build warned:\n%s", qPrintable(warnings.join(QLatin1Char('\n'))));
    return nullptr;
}

void closeWindow(std::unique_ptr<Kavro> &window)
{
    window.reset();
    // Deferred deletions wait for an event loop, which a test may not be running, so they are sent
    // by hand. The flags are reset only after that, in case the destruction has set them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    resetCloseFlags();
    clearPendingQuit();
}

void resetCloseFlags()
{
    closingApplication = false;
    exitRequested = false;
    shutdownInProgress = false;
}

void clearPendingQuit()
{
    // The quit is queued before exec() starts; without it exec() would not return.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
}

QString compactText(const QByteArray &state)
{
    // Three zero bytes in step with the encoding become "AAAA", so six of them shrink to "||". "|"
    // is not a base64 character, so the text can be turned back without doubt.
    return QString::fromLatin1(state.toBase64()).replace(QLatin1String("AAAA"), QLatin1String("|"));
}

QByteArray headerState(int columns, int width)
{
    QTreeWidget tree;
    tree.setColumnCount(columns);
    QHeaderView *header = tree.header();
    header->setStretchLastSection(false);
    // A style's own minimum could be larger and would widen narrow sections, spoiling the sum.
    header->setMinimumSectionSize(5);
    const int each = width / columns;
    for (int column = 0; column < columns; ++column)
        header->resizeSection(column, column == 0 ? width - each * (columns - 1) : each);
    return header->saveState();
}

Task *addRunningTask(MyListWidget *list, const QString &fileName, bool upload)
{
    Tasks *tasks = Tasks::instance();
    auto *task = new Task(TaskFixtures::owner());
    task->hashcode()->parse(TaskFixtures::keyText(fileName, 4096));
    task->setUpload(upload);
    task->setFolder(QDir::tempPath());
    // The status is set before the task joins the collection, unlike in addKeyTask, and no save
    // follows, so this helper does not ask for the task file to be written.
    task->setStatus(Task::Running);
    tasks->setSaveSuspended(true);
    tasks->addTask(task);
    task->PrepareRow(list, Task::ActiveRow);
    tasks->setSaveSuspended(false);
    return task;
}

} // namespace WindowFixtures
