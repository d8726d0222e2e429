/*
 * Provokes crashes in helper processes and checks what they leave on disk: a minidump, a .details
 * file beside it and a .reporter file from the process started after the crash. init() removes the
 * dump folder first, so a test can count on finding just the files of its own helper. runHelper()
 * returns after the child has ended, so the files are read when the crash is over. The last test
 * crashes nothing: it arms and disarms CrashHandler inside the test process and compares the
 * handlers before and after.
 */
#include "crash/crashdetails.h"
#include "crash/crashhandler.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>
#include <exception>
#include <sys/stat.h>
#include <unistd.h>

// Crashes a helper program in child processes and examines what the crash left behind.
class TestCrashDumps : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void crashLeavesDumpAndDetails_data();
    void crashLeavesDumpAndDetails();
    void filteredFloatingPointLeavesNoDump();
    void failedHandOverEndsByTheSignal();
    void wrappedLogKeepsNewestLines();
    void dumpOpensInCrashTools();
    void uninstallRestoresPreviousHandlers();

private:
    QString folder() const;
    QStringList files(const QString &suffix) const;
    void runHelper(const QString &program, const QString &mode, QProcess *process);
    static QString buildId(const QString &program);
};

// The path is written out here instead of being asked from CrashHandler, so both must agree. If
// they differ, init() clears the wrong folder and the tests find no dumps. For user id 1000 and a
// temp path of /tmp it gives /tmp/kavro-crash-1000.
QString TestCrashDumps::folder() const
{
    return QDir::tempPath() + QStringLiteral("/kavro-crash-%1").arg(getuid());
}

QStringList TestCrashDumps::files(const QString &suffix) const
{
    // The pattern must match the whole name, so ".dmp" finds x.dmp but not x.dmp.details. A folder
    // that does not exist gives an empty list, which the test without a dump relies on.
    const QStringList names = QDir(folder()).entryList({QLatin1Char('*') + suffix}, QDir::Files);
    QStringList paths;
    for (const QString &name : names)
        paths << folder() + QLatin1Char('/') + name;
    return paths;
}

// Qt Test calls this before each test function and again before each data row. Without it a dump
// from an earlier row would break the checks for exactly one dump. As the folder itself goes too,
// the handler has to create it anew with the right mode.
void TestCrashDumps::init()
{
    QDir(folder()).removeRecursively();
}

// A QVERIFY that fails here returns from this function only, and the calling test goes on to its
// own checks. The helper's error output is passed through to the test's, so its messages appear in
// the test log.
void TestCrashDumps::runHelper(const QString &program, const QString &mode, QProcess *process)
{
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(program, {mode});
    QVERIFY(process->waitForStarted(30000));
    QVERIFY(process->waitForFinished(60000));
}

void TestCrashDumps::crashLeavesDumpAndDetails_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("description");
    const QString access = QStringLiteral("EXCEPTION_ACCESS_VIOLATION: ");
    QTest::newRow("null write") << "segv"
                                << "0xc0000005" << access;
    QTest::newRow("second thread") << "thread"
                                   << "0xc0000005" << access;
    QTest::newRow("two threads") << "twothreads"
                                 << "0xc0000005" << access;
    // On Linux an integer division by zero raises SIGFPE, the signal also used for floating-point
    // faults. This row expects a dump, while the "fpe" mode below must leave none, so the signal
    // number alone cannot decide.
    QTest::newRow("int divide") << "intdiv"
                                << "0xc0000094"
                                << "EXCEPTION_INT_DIVIDE_BY_ZERO: ";
    // Running out of stack arrives as SIGSEGV on Linux, just like the null write above, yet it
    // must be reported with a code of its own.
    QTest::newRow("overflow") << "overflow"
                              << "0xc00000fd"
                              << "EXCEPTION_STACK_OVERFLOW: ";
    // This row and the next two share one code, for which the description has no name and falls
    // back to a general text.
    QTest::newRow("abort") << "abort"
                           << "0x40000015"
                           << "Unknown exception code";
    QTest::newRow("qFatal") << "fatal"
                            << "0x40000015"
                            << "Unknown exception code";
    QTest::newRow("terminate") << "terminate"
                               << "0x40000015"
                               << "Unknown exception code";
}

void TestCrashDumps::crashLeavesDumpAndDetails()
{
    QFETCH(QString, mode);
    QFETCH(QString, code);
    QFETCH(QString, description);
    QProcess helper;
    qint64 pid = 0;
    // processId() is 0 again once the process has ended, and runHelper() returns only then, so the
    // id is noted when the helper starts.
    connect(&helper, &QProcess::started, [&] { pid = helper.processId(); });
    runHelper(QStringLiteral(KAVRO_CRASH_HELPER_PATH), mode, &helper);
    // A normal exit with code 1 means the crashed process ended itself after the hand-over. Death
    // by the signal would show as CrashExit, as in the two tests that follow.
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(), 1);

    struct stat info = {};
    // lstat does not follow links, so a symbolic link in place of the folder would be judged by
    // its own mode. The mask 07777 drops the file type and keeps the permission bits, including
    // set-id and sticky bits.
    QCOMPARE(lstat(QFile::encodeName(folder()).constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0700));
    const QStringList dumps = files(QStringLiteral(".dmp"));
    QCOMPARE(dumps.size(), 1);
    const QString dump = dumps.first();
    // The details file is named after the whole dump name, so x.dmp goes with x.dmp.details. This
    // has to be checked before take(), which removes that file.
    QCOMPARE(files(QStringLiteral(".details")), QStringList{dump + QStringLiteral(".details")});
    QCOMPARE(lstat(QFile::encodeName(dump).constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0600));
    QFile dumpFile(dump);
    QVERIFY(dumpFile.open(QIODevice::ReadOnly));
    QCOMPARE(dumpFile.read(4), QByteArray("MDMP"));

    CrashDetails details;
    QVERIFY(CrashDetails::take(dump, &details));
    QVERIFY(!QFile::exists(dump + QStringLiteral(".details")));
    QCOMPARE(details.items().value(QStringLiteral("Login")).data, QByteArray("tester"));
    QVERIFY(details.log().contains(QLatin1String("] qWarning: before the crash")));
    // qFatal logs its message before it aborts, so that message has to be the last line of the
    // log.
    if (mode == QLatin1String("fatal"))
        QVERIFY(details.log().endsWith(QLatin1String("] qFatal: fatal message")));
    QCOMPARE(details.lines().size(), 12);
    QCOMPARE(details.number(CrashDetails::ProcessId), pid);
    QVERIFY(details.number(CrashDetails::ThreadId) > 0);
    // The kernel id of a Linux main thread equals the process id, so this check rules that value
    // out as the thread id.
    QVERIFY(details.number(CrashDetails::ThreadId) != pid);
    // The start time is in seconds since the epoch. Ten minutes of tolerance leave room for a slow
    // machine but still expose a wrong unit, such as milliseconds.
    QVERIFY(qAbs(details.number(CrashDetails::StartTime) - QDateTime::currentSecsSinceEpoch())
            < 600);
    QVERIFY(details.number(CrashDetails::MemoryLoad) <= 100);
    QVERIFY(details.number(CrashDetails::AvailableVirtual) > 0);
    QVERIFY(details.number(CrashDetails::TotalVirtual)
            > details.number(CrashDetails::AvailableVirtual));
    QVERIFY(QRegularExpression(QStringLiteral("^0x[0-9A-F]{16}$"))
                    .match(details.line(CrashDetails::Address))
                    .hasMatch());
    QCOMPARE(details.line(CrashDetails::Code), code);
    // Only the start is compared, because the rest of the text after the colon is left open by the
    // data rows.
    QVERIFY(details.line(CrashDetails::Description).startsWith(description));

    QFile seen(dump + QStringLiteral(".reporter"));
    QVERIFY(seen.open(QIODevice::ReadOnly | QIODevice::Text));
    // The reporter gets three arguments, has no descriptors open beyond the standard ones, and is
    // a child of the crashed process, which is still alive at that moment. The file is read
    // without waiting, so it must be complete before the helper ends.
    const QString expected
            = QStringLiteral("arguments 3\nfds 0 1 2 \nparent %1\nalive 1\n").arg(pid);
    QCOMPARE(QString::fromUtf8(seen.readAll()), expected);
}

void TestCrashDumps::filteredFloatingPointLeavesNoDump()
{
    QProcess helper;
    runHelper(QStringLiteral(KAVRO_CRASH_HELPER_PATH), QStringLiteral("fpe"), &helper);
    // The helper dies by the signal itself here, with no handler turning the crash into exit code
    // 1.
    QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
    QVERIFY(files(QStringLiteral(".dmp")).isEmpty());
    QVERIFY(files(QStringLiteral(".details")).isEmpty());
}

// A copy of the helper removes itself before crashing, so the reporter cannot be started.
void TestCrashDumps::failedHandOverEndsByTheSignal()
{
    const QString copy = QDir::tempPath() + QStringLiteral("/kavro-crashhelper-copy");
    // QFile::copy does not overwrite, so a copy left by an interrupted run would make the next
    // line fail.
    QFile::remove(copy);
    QVERIFY(QFile::copy(QStringLiteral(KAVRO_CRASH_HELPER_PATH), copy));
    QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcess helper;
    runHelper(copy, QStringLiteral("noexec"), &helper);
    QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
    QVERIFY(!QFile::exists(copy));
    const QStringList dumps = files(QStringLiteral(".dmp"));
    QCOMPARE(dumps.size(), 1);
    // Dump and details are still there although no reporter could start, so they must be written
    // before the hand-over is tried. The process then ends by its signal instead of with code 1.
    QVERIFY(QFile::exists(dumps.first() + QStringLiteral(".details")));
    QVERIFY(!QFile::exists(dumps.first() + QStringLiteral(".reporter")));
}

void TestCrashDumps::wrappedLogKeepsNewestLines()
{
    QProcess helper;
    runHelper(QStringLiteral(KAVRO_CRASH_HELPER_PATH), QStringLiteral("wrapped"), &helper);
    QCOMPARE(helper.exitCode(), 1);
    const QStringList dumps = files(QStringLiteral(".dmp"));
    QCOMPARE(dumps.size(), 1);
    CrashDetails details;
    QVERIFY(CrashDetails::take(dumps.first(), &details));
    QCOMPARE(details.items().value(QStringLiteral("Login")).data, QByteArray("tester"));
    const QString log = details.log();
    QVERIFY(log.size() <= CrashHandler::MaxLogLength);
    // The last line ends in a two-byte and a four-byte UTF-8 character, the latter a surrogate
    // pair in QString. A log cut in the middle of a character would fail here.
    QVERIFY(log.endsWith(QStringLiteral("] qWarning: newest \u0142\U0001F600")));
    const QStringList lines = log.split(QStringLiteral("\r\n"));
    QVERIFY(lines.size() > 300);
    // The 23 characters in brackets fit a time such as 2000-01-02 03:04:05.678. The anchors make a
    // line cut at either end fail, so even the oldest kept line must be whole.
    const QRegularExpression line(
            QStringLiteral("^\\[[-0-9 :.]{23}\\] qWarning: line (\\d{4}) f{600}$"));
    for (int i = 0; i < lines.size() - 1; ++i) {
        const QRegularExpressionMatch match = line.match(lines.at(i));
        QVERIFY2(match.hasMatch(), qPrintable(lines.at(i).left(80)));
        // The numbered lines must run without a gap up to 0999, followed by the newest line. With
        // 400 lines kept, index 0 holds 1000 - 400 + 1 + 0 = 601 and index 398 holds 999.
        QCOMPARE(match.captured(1).toInt(), 1000 - lines.size() + 1 + i);
    }
    QCOMPARE(details.lines().size(), 12);
}

// Returns the id in lower-case hex without separators. The result is empty if readelf cannot be
// run in time or prints no id, so the caller must check for that before comparing.
QString TestCrashDumps::buildId(const QString &program)
{
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-n"), program});
    if (!readelf.waitForFinished(30000))
        return QString();
    const QRegularExpressionMatch match
            = QRegularExpression(QStringLiteral("Build ID: ([0-9a-f]+)"))
                      .match(QString::fromUtf8(readelf.readAll()));
    return match.captured(1);
}

void TestCrashDumps::dumpOpensInCrashTools()
{
    const QString lldb = QStandardPaths::findExecutable(QStringLiteral("lldb-14"));
    const QString obj2yaml = QStandardPaths::findExecutable(QStringLiteral("obj2yaml-14"));
    if (lldb.isEmpty() || obj2yaml.isEmpty())
        QSKIP("lldb-14 and obj2yaml-14 are installed by tools/setup.sh");
    const QString program = QStringLiteral(KAVRO_CRASH_HELPER_PATH);
    QProcess helper;
    runHelper(program, QStringLiteral("segv"), &helper);
    QCOMPARE(helper.exitCode(), 1);
    const QStringList dumps = files(QStringLiteral(".dmp"));
    QCOMPARE(dumps.size(), 1);

    QProcess yaml;
    yaml.start(obj2yaml, {dumps.first()});
    QVERIFY(yaml.waitForFinished(60000));
    QCOMPARE(yaml.exitCode(), 0);
    const QString streams = QString::fromUtf8(yaml.readAllStandardOutput());
    // The newline in the pattern makes the whole type name count, so a stream whose name merely
    // begins with one of these does not pass.
    for (const char *type : {"SystemInfo",
                             "ThreadList",
                             "MemoryList",
                             "Exception",
                             "ModuleList",
                             "LinuxMaps",
                             "LinuxProcStatus",
                             "MiscInfo"})
        QVERIFY2(streams.contains(QStringLiteral("- Type:            %1\n").arg(type)), type);

    QProcess debugger;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QStringList python = QDir(QStringLiteral("/usr/lib/llvm-14/lib"))
                                       .entryList({QStringLiteral("python3*")}, QDir::Dirs);
    // Python packages of lldb are looked up in each python3 folder, and PYTHONPATH is set only
    // where the interpreter module exists. If several qualify, the last one replaces the earlier
    // ones.
    for (const QString &folder : python) {
        const QString packages
                = QStringLiteral("/usr/lib/llvm-14/lib/%1/dist-packages").arg(folder);
        if (QFile::exists(packages + QStringLiteral("/lldb/embedded_interpreter.py")))
            environment.insert(QStringLiteral("PYTHONPATH"), packages);
    }
    debugger.setProcessEnvironment(environment);
    debugger.setProcessChannelMode(QProcess::MergedChannels);
    // The command after -O runs before the dump given with -c is loaded, so the setting already
    // holds when modules are added. Commands after -o run once it is loaded, and -b ends the
    // debugger after the last of them.
    debugger.start(lldb,
                   {QStringLiteral("-b"),
                    QStringLiteral("-O"),
                    QStringLiteral("settings set target.preload-symbols false"),
                    QStringLiteral("-c"),
                    dumps.first(),
                    QStringLiteral("-o"),
                    QStringLiteral("thread list"),
                    QStringLiteral("-o"),
                    QStringLiteral("register read rip rsp"),
                    QStringLiteral("-o"),
                    QStringLiteral("bt"),
                    QStringLiteral("-o"),
                    QStringLiteral("image list")});
    QVERIFY(debugger.waitForFinished(120000));
    const QString output = QString::fromUtf8(debugger.readAll());
    QVERIFY2(output.contains(QLatin1String("stop reason = signal SIGSEGV")), qPrintable(output));
    const QString name = QFileInfo(program).fileName();
    // The debugger prints the module name and a backtick after an address it can place. The crash
    // address must therefore fall inside the helper's entry in the dump's module list.
    QVERIFY2(QRegularExpression(QStringLiteral("rip = 0x[0-9a-f]+\\s+%1`").arg(name))
                     .match(output)
                     .hasMatch(),
             qPrintable(output));
    const QString id = buildId(program);
    QVERIFY(!id.isEmpty());
    const QRegularExpression module(QStringLiteral("\\] ([0-9A-F-]+) 0x[0-9a-f]+ %1\\s")
                                            .arg(QRegularExpression::escape(program)));
    const QRegularExpressionMatch match = module.match(output);
    QVERIFY2(match.hasMatch(), qPrintable(output));
    // lldb prints the id in upper case with dashes and readelf in lower case without, so AB12-CD
    // has to become ab12cd before the comparison.
    QCOMPARE(match.captured(1).remove(QLatin1Char('-')).toLower(), id);
}

namespace {

// Its address serves as a marker the test can recognise. A terminate handler must not return,
// hence the abort.
void previousTerminate()
{
    std::abort();
}

} // namespace

// Runs in the test process, so the order matters: the old handlers are recorded first, and
// uninstall() must return false both before init() and when called a second time.
void TestCrashDumps::uninstallRestoresPreviousHandlers()
{
    struct sigaction before = {};
    // With a null new action, sigaction only reads the current one and changes nothing.
    QCOMPARE(sigaction(SIGSEGV, nullptr, &before), 0);
    const std::terminate_handler terminateBefore = std::set_terminate(&previousTerminate);
    CrashHandler *handler = CrashHandler::instance();
    QVERIFY(!handler->uninstall());
    QVERIFY(handler->init());
    // The folder was removed before this test, so its presence shows that the handler's init()
    // creates it.
    QVERIFY(QFileInfo(folder()).isDir());
    struct sigaction armed = {};
    sigaction(SIGSEGV, nullptr, &armed);
    QVERIFY(armed.sa_sigaction != before.sa_sigaction);
    QVERIFY(std::get_terminate() != &previousTerminate);

    QVERIFY(handler->uninstall());
    QVERIFY(!handler->uninstall());
    struct sigaction after = {};
    sigaction(SIGSEGV, nullptr, &after);
    QVERIFY(after.sa_sigaction == before.sa_sigaction);
    QCOMPARE(after.sa_flags, before.sa_flags);
    QVERIFY(std::get_terminate() == &previousTerminate);
    // Puts back the terminate handler that was set before the test, since the marker was this
    // test's own addition.
    std::set_terminate(terminateBefore);
}

QTEST_MAIN(TestCrashDumps)
#include "tst_crashdumps.moc"
