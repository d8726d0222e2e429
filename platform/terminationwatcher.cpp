#include "platform/terminationwatcher.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace {

const int WatchedSignals[2] = {SIGTERM, SIGINT};
// Read by the handler: set before the handlers are installed, cleared after they are restored.
volatile sig_atomic_t writeEnd = -1;

} // namespace

TerminationWatcher::TerminationWatcher(QObject *parent)
    : QObject(parent)
{
    int ends[2];
    if (writeEnd != -1 || ::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0)
        return;
    m_readEnd = ends[0];
    writeEnd = ends[1];
    m_notifier = new QSocketNotifier(m_readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationWatcher::drain);

    struct sigaction action = {};
    action.sa_handler = &TerminationWatcher::handleSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 2; ++i)
        sigaction(WatchedSignals[i], &action, &m_previous[i]);
}

TerminationWatcher::~TerminationWatcher()
{
    if (!m_notifier)
        return;
    for (int i = 0; i < 2; ++i)
        sigaction(WatchedSignals[i], &m_previous[i], nullptr);
    const int end = writeEnd;
    writeEnd = -1;
    ::close(end);
    delete m_notifier;
    ::close(m_readEnd);
}

void TerminationWatcher::handleSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a request that the event loop has yet to read.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    errno = savedErrno;
}

// Several signals before the loop wakes up make one request.
void TerminationWatcher::drain()
{
    char bytes[64];
    while (::read(m_readEnd, bytes, sizeof bytes) > 0) { }
    emit terminationRequested();
}
