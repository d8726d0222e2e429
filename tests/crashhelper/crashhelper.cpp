// Crashes in the way its first argument names, with the crash handler armed. Started again as
// "<self> crash <dump path>" by the handler, it stands in for the reporter: it writes what it
// sees next to the dump and ends. With KAVRO_CRASH_HELPER_REPORTER set to a web host, it runs
// the program's own crash mode instead and answers the window as a user would.

#include "app/runcrashreporter.h"
#include "core/tools.h"
#include "crash/crashhandler.h"
#include "crash/crashreporter.h"
#include "recordingdesktopservices.h"
#include "recordingmessages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <atomic>
#include <cfenv>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

int reporter(const char *dumpPath, int argc)
{
    char fds[1024] = "";
    DIR *dir = opendir("/proc/self/fd");
    while (dirent *entry = dir ? readdir(dir) : nullptr) {
        if (entry->d_name[0] == '.' || atoi(entry->d_name) == dirfd(dir))
            continue;
        strncat(fds, entry->d_name, sizeof fds - strlen(fds) - 2);
        strcat(fds, " ");
    }
    if (dir)
        closedir(dir);
    const pid_t parent = getppid();
    const bool alive = parent != 1 && kill(parent, 0) == 0;
    char path[4096];
    snprintf(path, sizeof path, "%s.reporter", dumpPath);
    FILE *out = fopen(path, "w");
    if (!out)
        return 2;
    fprintf(out, "arguments %d\nfds %s\nparent %d\nalive %d\n", argc, fds, int(parent), int(alive));
    fclose(out);
    return 0;
}

// The window's user: opens the comment, types it and an e-mail, and closes the application.
void answerWindow(CrashReporter &window)
{
    window.findChild<QLabel *>(QStringLiteral("addComment"))->linkActivated(QStringLiteral("#"));
    QTest::keyClicks(window.findChild<QTextEdit *>(QStringLiteral("comments")),
                     QStringLiteral("It stopped while I watched"));
    QTest::keyClicks(window.findChild<QLineEdit *>(QStringLiteral("email")),
                     QStringLiteral("tester@example.com"));
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("cancelButton")),
                      Qt::LeftButton);
}

// The boxes the reporter showed go beside the dump, one "title<TAB>text" line each.
int runReporter(int argc, char *argv[], const QByteArray &webHost)
{
    RecordingMessages messages;
    RecordingDesktopServices desktop;
    const int result = runCrashReporter(argc, argv, [&webHost](CrashReporter &window) {
        Tools::instance()->settings()->setValue(QStringLiteral("Connection/WebHost"),
                                                QString::fromLatin1(webHost));
        QTimer::singleShot(0, &window, [&window] { answerWindow(window); });
    });
    QFile out(QFile::decodeName(argv[2]) + QStringLiteral(".messages"));
    if (!out.open(QIODevice::WriteOnly))
        return 2;
    for (const RecordingMessages::Message &message : qAsConst(messages.messages))
        out.write((message.title + QLatin1Char('\t') + message.text + QLatin1Char('\n')).toUtf8());
    return result;
}

void nullWrite()
{
    // Both volatile: an optimiser may drop a write it can prove goes through a null pointer.
    volatile int *volatile target = nullptr;
    *target = 1;
}

// A bound the compiler cannot see through, so that it neither warns nor drops the recursion.
volatile int recursionLimit = INT_MAX;

int recurse(int depth)
{
    volatile char frame[512];
    frame[0] = char(depth);
    if (depth >= recursionLimit)
        return frame[0];
    return recurse(depth + 1) + frame[0];
}

void crash(const char *mode)
{
    if (!strcmp(mode, "segv") || !strcmp(mode, "noexec")) {
        nullWrite();
    } else if (!strcmp(mode, "intdiv")) {
        volatile int one = 1;
        volatile int zero = 0;
        volatile int result = one / zero;
        (void)result;
    } else if (!strcmp(mode, "abort")) {
        abort();
    } else if (!strcmp(mode, "fatal")) {
        qFatal("fatal %s", "message");
    } else if (!strcmp(mode, "terminate")) {
        std::terminate();
    } else if (!strcmp(mode, "overflow")) {
        recurse(0);
    } else if (!strcmp(mode, "thread")) {
        std::thread([] {
            CrashHandler::prepareThread();
            nullWrite();
        }).join();
    } else if (!strcmp(mode, "twothreads")) {
        std::atomic<bool> go{false};
        auto crasher = [&go] {
            while (!go.load()) { }
            nullWrite();
        };
        std::thread first(crasher);
        std::thread second(crasher);
        go.store(true);
        first.join();
        second.join();
    } else if (!strcmp(mode, "wrapped")) {
        // Lines of 648 units, taking the log's ring (twice its 256K bound) past its end by less
        // than the bound: a crash finds the kept lines in both halves of the ring.
        const QByteArray filler(600, 'f');
        for (int i = 0; i < 1000; ++i)
            qWarning("line %04d %s", i, filler.constData());
        qWarning("newest \u0142\U0001F600");
        nullWrite();
    } else if (!strcmp(mode, "fpe")) {
        feenableexcept(FE_DIVBYZERO);
        volatile double zero = 0;
        volatile double result = 1.0 / zero;
        (void)result;
    }
}

} // namespace

// A program with a window of one colour and items of every kind, which crashes once the window
// is active.
int crashWindow(int argc, char *argv[])
{
    QApplication application(argc, argv);
    CrashHandler *handler = CrashHandler::instance();
    if (!handler->init())
        return 3;
    handler->installMessageHandler();
    handler->addReportItem(
            QStringLiteral("Login"), QStringLiteral("a<b&c>"), ReportItem::CustomField);
    handler->addReportItem(
            QStringLiteral("note"), QStringLiteral("a note & more"), ReportItem::Text);
    const QString attachment = QDir::tempPath() + QStringLiteral("/kavro-attachment.txt");
    QFile file(attachment);
    if (!file.open(QIODevice::WriteOnly) || file.write("attached") != 8)
        return 4;
    file.close();
    handler->addReportItem(QStringLiteral("attachment"), attachment, ReportItem::File);
    qWarning("first line");
    qDebug("second line ]]> with a bracket");
    QWidget window;
    window.setFixedSize(240, 160);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0x2a, 0x7f, 0xff));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window, 5000))
        qWarning("the window never became active");
    // The X server has to have painted the window before anyone can grab it.
    QTest::qWait(300);
    nullWrite();
    return 5;
}

int main(int argc, char *argv[])
{
    if (argc >= 3 && !strcmp(argv[1], "crash")) {
        const QByteArray webHost = qgetenv("KAVRO_CRASH_HELPER_REPORTER");
        return webHost.isEmpty() ? reporter(argv[2], argc) : runReporter(argc, argv, webHost);
    }
    if (argc < 2)
        return 2;
    if (!strcmp(argv[1], "window"))
        return crashWindow(argc, argv);
    QCoreApplication application(argc, argv);
    CrashHandler *handler = CrashHandler::instance();
    if (!handler->init())
        return 3;
    handler->installMessageHandler();
    handler->addReportItem(
            QStringLiteral("Login"), QStringLiteral("tester"), ReportItem::CustomField);
    qWarning("before the crash");
    // A descriptor the reporter must not inherit.
    if (open("/dev/null", O_RDONLY) < 0)
        return 4;
    if (!strcmp(argv[1], "noexec"))
        QFile::remove(QCoreApplication::applicationFilePath());
    crash(argv[1]);
    return 5;
}
