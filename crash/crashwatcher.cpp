/*
 * Turns a fatal signal into a dump, a details file and a started reporter. The handler, on the
 * crashing thread, only copies the context into storage mapped beforehand, writes a byte to the
 * wake pipe and waits on the resume pipe. A separate watcher thread writes the files and waits for
 * the reporter, then ends the process; if no reporter starts, it answers and the crashing thread
 * passes the signal on. So install sets up storage, pipes and thread before the handlers, and the
 * destructor takes them down in reverse.
 */
#include "crash/crashwatcher.h"

#include "crash/crashcontext.h"
#include "crash/crashdetails.h"
#include "crash/crashhandler.h"
#include "crash/minidumpwriter.h"
#include "crash/procmaps.h"
#include "crash/rawwriter.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// Mapped in one block at install, so these large objects need no allocation during a crash.
// scratch holds one small file at a time.
struct CrashWatcher::Storage
{
    CrashContext crash;
    ProcMaps maps;
    MinidumpWriter writer;
    char scratch[16 * 1024];
};

const int CrashWatcher::CaughtSignals[6] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};

namespace {

// A signal handler is given no pointer of ours, so it finds its watcher here.
std::atomic<CrashWatcher *> active{nullptr};

// x86-64 user space ends below 2^47.
const uint64_t userAddressSpace = 0x7FFFFFFFF000ull;

pid_t currentThread()
{
    return pid_t(syscall(SYS_gettid));
}

// The system's figure can grow with the CPU's register state and wins when it is above 64 KiB. An
// answer of -1 falls back to 64 KiB, since the comparison is signed.
size_t alternateStackSize()
{
    const long minimum = sysconf(_SC_SIGSTKSZ);
    const size_t wanted = 64 * 1024;
    return minimum > long(wanted) ? size_t(minimum) : wanted;
}

// Reads the number after a key that begins a line: "MemTotal:   16000 kB" gives 16000 for the key
// "MemTotal:", and the unit is ignored. A missing key gives 0.
uint64_t fieldValue(const char *text, size_t size, const char *key)
{
    size_t keyLength = 0;
    while (key[keyLength])
        ++keyLength;
    for (size_t i = 0; i + keyLength <= size; ++i) {
        if ((i > 0 && text[i - 1] != '\n') || __builtin_memcmp(text + i, key, keyLength) != 0)
            continue;
        uint64_t value = 0;
        size_t p = i + keyLength;
        while (p < size && text[p] == ' ')
            ++p;
        for (; p < size && text[p] >= '0' && text[p] <= '9'; ++p)
            value = value * 10 + uint64_t(text[p] - '0');
        return value;
    }
    return 0;
}

void writeAll(int fd, char byte)
{
    while (write(fd, &byte, 1) < 0 && errno == EINTR) { }
}

// End of file or an error gives 0, which the watcher's loop takes as an order to stop.
char readOne(int fd)
{
    char byte = 0;
    ssize_t got;
    do {
        got = read(fd, &byte, 1);
    } while (got < 0 && errno == EINTR);
    return got == 1 ? byte : 0;
}

// Frees a thread's alternate stack when the thread ends.
class AlternateStack
{
public:
    ~AlternateStack()
    {
        if (!m_memory)
            return;
        // Switched off before the memory goes, or a later signal in this thread would run on
        // unmapped pages.
        stack_t disable = {};
        disable.ss_flags = SS_DISABLE;
        sigaltstack(&disable, nullptr);
        munmap(m_memory, m_size);
    }

    bool install()
    {
        if (m_memory)
            return true;
        m_size = alternateStackSize();
        void *memory
                = mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return false;
        stack_t stack = {};
        stack.ss_sp = memory;
        stack.ss_size = m_size;
        if (sigaltstack(&stack, nullptr) != 0) {
            munmap(memory, m_size);
            return false;
        }
        m_memory = memory;
        return true;
    }

private:
    void *m_memory = nullptr;
    size_t m_size = 0;
};

} // namespace

CrashWatcher::~CrashWatcher()
{
    restoreSignals();
    stop();
}

bool CrashWatcher::install(CrashHandler *owner,
                           const QString &dumpPath,
                           const QString &exePath,
                           uint64_t startTime,
                           const std::atomic<int64_t> *windowId)
{
    m_owner = owner;
    // The paths are encoded now, so that a crash needs only the finished bytes.
    m_dumpPath = QFile::encodeName(dumpPath).toStdString();
    m_detailsPath = m_dumpPath + ".details";
    m_startTime = startTime;
    m_windowId = windowId;
    m_launcher.prepare(QFile::encodeName(exePath), QFile::encodeName(dumpPath));
    const long page = sysconf(_SC_PAGESIZE);
    m_pageSize = page > 0 ? uint64_t(page) : 4096;

    void *memory = mmap(
            nullptr, sizeof(Storage), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return false;
    m_storage = new (memory) Storage;
    m_storage->writer.prepare();
    if (pipe2(m_wake, O_CLOEXEC) != 0 || pipe2(m_resume, O_CLOEXEC) != 0 || !prepareThread())
        return false;
    if (pthread_create(&m_thread, nullptr, &CrashWatcher::run, this) != 0)
        return false;
    m_running = true;
    // handleSignal recognises the watcher's own crash by this id, so it must be known before the
    // handlers are in place.
    while (m_watcherThread.load() == 0)
        sched_yield();

    // Stored before the first sigaction, or a signal in between would find no watcher.
    active.store(this);
    struct sigaction action = {};
    action.sa_sigaction = &CrashWatcher::handleSignal;
    // After a stack overflow the thread's own stack has no room for the handler, hence SA_ONSTACK.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 6; ++i)
        sigaction(CaughtSignals[i], &action, &m_previous[i]);
    m_installed = true;
    return true;
}

void CrashWatcher::restoreSignals()
{
    if (!m_installed)
        return;
    for (int i = 0; i < 6; ++i)
        sigaction(CaughtSignals[i], &m_previous[i], nullptr);
    m_installed = false;
    active.store(nullptr);
}

// Call this after restoreSignals, since the handler uses the pipes and the storage released here.
// The thread is joined before either goes, because it uses both.
void CrashWatcher::stop()
{
    if (m_running) {
        writeAll(m_wake[1], 'q');
        pthread_join(m_thread, nullptr);
        m_running = false;
    }
    for (int fd : {m_wake[0], m_wake[1], m_resume[0], m_resume[1]}) {
        if (fd >= 0)
            close(fd);
    }
    m_wake[0] = m_wake[1] = m_resume[0] = m_resume[1] = -1;
    if (m_storage) {
        m_storage->~Storage();
        munmap(m_storage, sizeof(Storage));
        m_storage = nullptr;
    }
}

// An alternate stack belongs to one thread. One that is already set and large enough is kept;
// otherwise the thread_local object provides one until the thread ends.
bool CrashWatcher::prepareThread()
{
    stack_t current = {};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)
        && current.ss_size >= alternateStackSize())
        return true;
    thread_local AlternateStack stack;
    return stack.install();
}

void CrashWatcher::handleSignal(int signal, siginfo_t *info, void *context)
{
    CrashWatcher *self = active.load();
    const pid_t thread = currentThread();
    // The signal is blocked while its handler runs, so the one sent here takes effect, with the
    // default action, on return.
    if (!self) {
        ::signal(signal, SIG_DFL);
        syscall(SYS_tgkill, getpid(), thread, signal);
        return;
    }
    // Nobody is left to answer a crash of the watcher itself, and waiting for an answer would
    // hang.
    if (thread == self->m_watcherThread.load())
        _exit(1);
    // Decided before m_crashed is set, so a signal turned away here does not use up the one crash
    // that is recorded.
    if (signal == SIGFPE
        && !CrashHandler::exceptionFilter(
                CrashHandler::exceptionCode(signal, info->si_code, false))) {
        self->passOn(signal, info);
        return;
    }
    // The exchange lets only the first crash through; threads that crash later are parked, so the
    // single record is not overwritten while the watcher reads it.
    if (self->m_crashed.exchange(true))
        blockForever();
    self->record(signal, info, context, thread);
    writeAll(self->m_wake[1], 'c');
    // The watcher ends the process once the reporter is done; it answers only when the
    // reporter could not be started.
    readOne(self->m_resume[0]);
    self->passOn(signal, info);
}

void CrashWatcher::record(int signal, const siginfo_t *info, const void *context, pid_t thread)
{
    CrashContext &crash = m_storage->crash;
    const auto *user = static_cast<const ucontext_t *>(context);
    crash.signal = signal;
    __builtin_memcpy(&crash.info, info, sizeof crash.info);
    __builtin_memcpy(&crash.context, user, sizeof crash.context);
    // fpregs points into the signal frame, so the state itself is copied as well.
    crash.hasFloatState = user->uc_mcontext.fpregs != nullptr;
    if (crash.hasFloatState)
        __builtin_memcpy(&crash.floatState, user->uc_mcontext.fpregs, sizeof crash.floatState);
    crash.threadId = thread;
}

// Ends the process as it would have ended without us: a fault re-runs the instruction under
// the previous action, anything else is sent again.
void CrashWatcher::passOn(int signal, const siginfo_t *info)
{
    for (int i = 0; i < 6; ++i) {
        if (CaughtSignals[i] == signal)
            sigaction(signal, &m_previous[i], nullptr);
    }
    // A positive si_code marks a signal raised by the kernel, and returning runs the faulting
    // instruction again. One sent by kill or abort would not come back by itself, so it is sent
    // again.
    const bool fault = info->si_code > 0
            && (signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE);
    if (!fault)
        syscall(SYS_tgkill, getpid(), currentThread(), signal);
}

void CrashWatcher::blockForever()
{
    for (;;)
        pause();
}

void *CrashWatcher::run(void *watcher)
{
    auto *self = static_cast<CrashWatcher *>(watcher);
    prepareThread();
    // The six caught signals stay open so that a fault in this thread reaches handleSignal; the
    // program's other signals are left to its other threads.
    sigset_t mask;
    sigfillset(&mask);
    for (int signal : CaughtSignals)
        sigdelset(&mask, signal);
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    self->m_watcherThread.store(currentThread());
    for (;;) {
        const char command = readOne(self->m_wake[0]);
        if (command != 'c')
            return nullptr;
        self->handleCrash();
    }
}

void CrashWatcher::handleCrash()
{
    Storage &storage = *m_storage;
    const CrashContext &crash = storage.crash;
    CrashDetails::Piece report[CrashHandler::ReportPieces];
    // The other threads may still be running, so the report is frozen before the slower work
    // begins.
    m_owner->freezeReport(report);
    storage.maps.read();

    const auto address = uint64_t(crash.info.si_addr);
    const auto stackPointer = uint64_t(crash.context.uc_mcontext.gregs[REG_RSP]);
    const bool belowStack = crash.signal == SIGSEGV
            && storage.maps.isBelowStack(address, stackPointer, m_pageSize);
    // With O_EXCL a file or link already at the path makes open fail. That file is then skipped
    // and the remaining steps go on.
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = open(m_dumpPath.c_str(), flags, 0600);
    if (fd >= 0) {
        storage.writer.write(fd, crash, storage.maps);
        close(fd);
    }

    CrashDetails::Facts facts = {};
    facts.windowId = m_windowId ? m_windowId->load() : 0;
    facts.startTime = m_startTime;
    facts.processId = getpid();
    facts.threadId = currentThread();
    memoryFacts(&facts.memoryLoad, &facts.totalVirtual, &facts.availableVirtual);
    // In siginfo the address shares its bytes with the sender's ids, so it counts only when the
    // kernel raised the signal.
    facts.address = crash.info.si_code > 0 ? address : 0;
    facts.code = CrashHandler::exceptionCode(crash.signal, crash.info.si_code, belowStack);
    facts.flags = uint32_t(crash.info.si_code);
    char description[CrashHandler::DescriptionSize];
    CrashHandler::exceptionDescription(facts.code, description);
    facts.description = description;
    fd = open(m_detailsPath.c_str(), flags, 0600);
    if (fd >= 0) {
        CrashDetails::write(fd, report, CrashHandler::ReportPieces, facts);
        close(fd);
    }

    const pid_t reporter = m_launcher.launch();
    // The process stays alive during this wait so that the reporter can picture its window. The
    // reporter may kill it then; otherwise it ends here.
    if (reporter > 0) {
        while (waitpid(reporter, nullptr, 0) < 0 && errno == EINTR) { }
        _exit(1);
    }
    writeAll(m_resume[1], 'r');
}

void CrashWatcher::memoryFacts(uint64_t *load, uint64_t *total, uint64_t *available)
{
    const char *text = m_storage->scratch;
    size_t size = readSmallFile("/proc/meminfo");
    // A total of 16000 with 4000 available gives a load of 100 * 12000 / 16000 = 75. The checks
    // below prevent a division by zero and an unsigned difference that wraps.
    const uint64_t memoryTotal = fieldValue(text, size, "MemTotal:");
    const uint64_t memoryAvailable = fieldValue(text, size, "MemAvailable:");
    *load = memoryTotal > 0 && memoryAvailable <= memoryTotal
            ? 100 * (memoryTotal - memoryAvailable) / memoryTotal
            : 0;

    struct rlimit limit = {};
    *total = getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
            ? uint64_t(limit.rlim_cur)
            : userAddressSpace;
    // This read overwrites scratch, so the values from meminfo are taken out first. The first
    // number in statm is the process's size in pages: 1000 pages of 4096 bytes make 4096000 bytes
    // in use.
    size = readSmallFile("/proc/self/statm");
    uint64_t pages = 0;
    for (size_t i = 0; i < size && text[i] >= '0' && text[i] <= '9'; ++i)
        pages = pages * 10 + uint64_t(text[i] - '0');
    const uint64_t used = pages * m_pageSize;
    *available = used < *total ? *total - used : 0;
}

// Callers go by the returned size and do not rely on a terminating zero.
size_t CrashWatcher::readSmallFile(const char *path)
{
    return RawWriter::readFile(path, m_storage->scratch, sizeof m_storage->scratch);
}
