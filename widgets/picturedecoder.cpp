#include "widgets/picturedecoder.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QVector>

#include "widgets/boundedpicture.h"

extern char **environ;

namespace {

QString &programPath()
{
    static QString path;
    return path;
}

int &deadlineMs()
{
    static int deadline = PictureDecoder::DeadlineMs;
    return deadline;
}

// Killed processes that had not yet died when looked at; they are reaped at a later look, and
// those left at the program's end go to the system.
QVector<pid_t> &unreaped()
{
    static QVector<pid_t> pids;
    return pids;
}

void reap(pid_t pid)
{
    QVector<pid_t> &pids = unreaped();
    pids.append(pid);
    for (int n = pids.size() - 1; n >= 0; --n) {
        if (waitpid(pids.at(n), nullptr, WNOHANG) != 0)
            pids.remove(n);
    }
}

constexpr int BlockBytes = 65536;

} // namespace

PictureDecoder::PictureDecoder(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<PictureFraming::Picture>();
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] { finish(PictureFraming::Picture()); });
}

PictureDecoder::~PictureDecoder()
{
    stop();
}

void PictureDecoder::decode(const QByteArray &data, const QSize &largest, int maxFrames)
{
    stop();
    m_largest = largest;
    m_maxFrames = maxFrames;
    const bool started = data.size() <= PictureFraming::MaxInputBytes
            && BoundedPicture::fits(data, largest)
            && start(PictureFraming::writeRequest({data, largest, maxFrames}));
    // A refusal comes as late as an answer, so that callers meet one order of events.
    m_deadline.start(started ? deadlineMs() : 0);
}

QString PictureDecoder::program()
{
    return programPath().isEmpty()
            ? QCoreApplication::applicationDirPath() + QStringLiteral("/kavro-picture-decoder")
            : programPath();
}

void PictureDecoder::setProgram(const QString &path)
{
    programPath() = path;
}

void PictureDecoder::setDeadline(int milliseconds)
{
    deadlineMs() = milliseconds;
}

// One socket carries both ways: the program writes to it without risking SIGPIPE.
bool PictureDecoder::start(const QByteArray &request)
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    // Nothing else of the program's, its connections least of all, reaches the process.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    const QByteArray path = program().toLocal8Bit();
    char *const arguments[] = {const_cast<char *>(path.constData()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path.constData(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (spawned != 0) {
        ::close(ends[0]);
        return false;
    }
    m_pid = pid;
    m_socket = ends[0];
    fcntl(m_socket, F_SETFL, fcntl(m_socket, F_GETFL) | O_NONBLOCK);
    m_input = request;
    m_written = 0;
    m_reader = new QSocketNotifier(m_socket, QSocketNotifier::Read, this);
    m_writer = new QSocketNotifier(m_socket, QSocketNotifier::Write, this);
    connect(m_reader, &QSocketNotifier::activated, this, &PictureDecoder::readOutput);
    connect(m_writer, &QSocketNotifier::activated, this, &PictureDecoder::writeInput);
    return true;
}

// A process that stops reading has refused the picture, or died: its answer says which.
void PictureDecoder::writeInput()
{
    while (m_written < m_input.size()) {
        const ssize_t put = ::send(m_socket,
                                   m_input.constData() + m_written,
                                   size_t(m_input.size() - m_written),
                                   MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (put <= 0)
            break;
        m_written += put;
    }
    m_writer->setEnabled(false);
    m_input.clear();
    ::shutdown(m_socket, SHUT_WR);
}

void PictureDecoder::readOutput()
{
    char block[BlockBytes];
    for (;;) {
        const ssize_t got = ::recv(m_socket, block, sizeof block, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (got < 0 || m_output.size() + got > PictureFraming::maxPictureBytes(m_maxFrames)) {
            finish(PictureFraming::Picture());
            return;
        }
        if (got == 0) {
            PictureFraming::Picture picture;
            PictureFraming::readPicture(m_output, m_largest, m_maxFrames, &picture);
            finish(picture);
            return;
        }
        m_output.append(block, int(got));
    }
}

// Emitted last: a receiver may start another decode or delete the decoder.
void PictureDecoder::finish(const PictureFraming::Picture &picture)
{
    stop();
    emit decoded(picture);
}

void PictureDecoder::stop()
{
    m_deadline.stop();
    // Later: stop may run inside a notifier's own signal.
    for (QSocketNotifier *notifier : {m_reader, m_writer}) {
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
    m_reader = nullptr;
    m_writer = nullptr;
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        reap(m_pid);
    }
    m_pid = 0;
    m_input.clear();
    m_output.clear();
}
