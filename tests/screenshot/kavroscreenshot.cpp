// Renders the main window against the fake service, with a few tasks in its lists, into the
// picture the README shows. Run it in a home of its own, under X on a screen larger than the
// window, which keeps inside the offscreen platform's 800 x 600:
//   xvfb-run -a -s "-screen 0 1280x1024x24" tools/testenv.sh env QT_QPA_PLATFORM=xcb
//   build/tests/kavro-screenshot docs/main-window.png (one command)

#include <cstdio>

#include <QApplication>
#include <QFont>
#include <QTemporaryDir>
#include <QTimer>

#include "app/commandline.h"
#include "app/kavro.h"
#include "app/runmainwindow.h"
#include "core/task.h"
#include "peerprocess.h"
#include "platform/singleapplication.h"
#include "recordingdesktopservices.h"
#include "recordingmessages.h"
#include "recordingtrayservices.h"
#include "taskfixtures.h"
#include "transferfixtures.h"

using namespace TransferFixtures;
using TaskFixtures::StoredTask;

namespace {

// The program's default window.
const QSize WindowSize(1024, 600);
// Long enough for the loaded download to start and reach the bytes where the server stalls.
const int SettleMs = 2500;
const qint64 RunningSize = 3 << 20;

StoredTask task(const QString &key, bool upload, const QString &folder, Task::TaskStatus status)
{
    StoredTask stored;
    stored.hashcode = key;
    stored.upload = upload;
    stored.folder = folder;
    stored.status = status;
    if (status == Task::Done)
        stored.completedAt = QDateTime(QDate(2026, 3, 14), QTime(15, 9), Qt::UTC);
    return stored;
}

bool writeTasks(const QString &sources, const QString &downloads)
{
    // The running download's file must exist on the server; the other tasks never transfer.
    const QString running = uploadFile(sources, "holiday-photos.zip", pattern(RunningSize));
    if (running.isEmpty())
        return false;
    const QList<StoredTask> tasks{
            task(running, false, downloads, Task::Running),
            task(newKey("debian-12-netinst.iso", 658505728), false, downloads, Task::Paused),
            task(newKey("lecture-notes.pdf", 2411724), false, downloads, Task::Done),
            task(newKey("band-rehearsal.flac", 48234496), false, downloads, Task::Done),
            task(newKey("site-backup.tar.gz", 157286400), true, sources, Task::Paused),
            task(newKey("slides.odp", 5872025), true, sources, Task::Done),
    };
    TaskFixtures::writeTaskFile(TaskFixtures::taskFile(4, tasks));
    return true;
}

void fail(const char *text)
{
    std::fprintf(stderr, "kavro-screenshot: %s\n", text);
}

} // namespace

int main(int argc, char *argv[])
{
    SingleApplication app(QStringLiteral("kavro-screenshot"), argc, argv);
    // The desktop's default font.
    QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
    const QString target = app.arguments().value(1, QStringLiteral("docs/main-window.png"));
    Task::registerMetaTypes();
    RecordingDesktopServices desktop;
    RecordingMessages messages;
    RecordingTrayServices tray;

    PeerProcess peer;
    QTemporaryDir sources;
    QTemporaryDir downloads;
    if (!startService(peer, {"--fs-stall-after", QString::number(RunningSize * 2 / 5)})
        || !logIn("premium")) {
        fail("the fake service did not start or log in");
        return 1;
    }
    if (!writeTasks(sources.path(), downloads.path())) {
        fail("the running download's file could not be uploaded");
        return 1;
    }
    bool saved = false;
    const int result = runMainWindow(app, CommandLine({"Kavro"}), nullptr, [&](Kavro &window) {
        window.resize(WindowSize);
        QTimer::singleShot(SettleMs, &window, [&] {
            saved = window.grab().save(target);
            window.close();
        });
    });
    if (!saved)
        fail("the picture could not be written");
    return result == 0 && saved ? 0 : 1;
}
