#pragma once

#include "crash/reporterlauncher.h"

#include <QString>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <pthread.h>
#include <string>

class CrashHandler;

// Catches fatal signals and hands the crash to one watcher thread, which writes the dump and the
// details file and starts the reporter. The crashing thread records its state into storage
// prepared here and waits; nothing on that path allocates, locks or calls into Qt.
class CrashWatcher
{
public:
    CrashWatcher() = default;
    ~CrashWatcher();
    CrashWatcher(const CrashWatcher &) = delete;
    CrashWatcher &operator=(const CrashWatcher &) = delete;

    bool install(CrashHandler *owner,
                 const QString &dumpPath,
                 const QString &exePath,
                 uint64_t startTime,
                 const std::atomic<int64_t> *windowId);
    void restoreSignals();
    void stop();

    // Gives the calling thread an alternate signal stack, so that a stack overflow on it is
    // still reported. Every thread the program starts calls it once.
    static bool prepareThread();

private:
    struct Storage;

    static void handleSignal(int signal, siginfo_t *info, void *context);
    static void *run(void *watcher);
    [[noreturn]] static void blockForever();
    void record(int signal, const siginfo_t *info, const void *context, pid_t thread);
    void passOn(int signal, const siginfo_t *info);
    void handleCrash();
    void memoryFacts(uint64_t *load, uint64_t *total, uint64_t *available);
    size_t readSmallFile(const char *path);

    static const int CaughtSignals[6];

    CrashHandler *m_owner = nullptr;
    Storage *m_storage = nullptr;
    ReporterLauncher m_launcher;
    std::string m_dumpPath;
    std::string m_detailsPath;
    uint64_t m_startTime = 0;
    uint64_t m_pageSize = 4096;
    const std::atomic<int64_t> *m_windowId = nullptr;
    struct sigaction m_previous[6] = {};
    bool m_installed = false;
    pthread_t m_thread = {};
    bool m_running = false;
    std::atomic<pid_t> m_watcherThread{0};
    std::atomic<bool> m_crashed{false};
    int m_wake[2] = {-1, -1};
    int m_resume[2] = {-1, -1};
};
