#include "core/ratecontroller.h"

#include <algorithm>

#include <QGlobalStatic>

#include "core/rctcpsocket.h"

Q_GLOBAL_STATIC(RateController, rateController)

namespace {
constexpr qint64 ClockGranularity = 1;
// How far a pass held up by a busy event loop may catch up while data wait.
constexpr int CatchUpMs = 100;
// What a second may carry above the limit: a pass of twice the interval, as a late timer gives,
// would otherwise be taken back from the rate.
constexpr int BurstMs = 2 * RateController::PassInterval;
// The receiver opens its window in steps of about what the buffer holds, so at a low limit a
// larger one lets whole seconds through at once; below one segment (64 KiB over loopback) the
// sender waits on window probes and stalls.
constexpr int MinReceiveBuffer = 4096;
// Linux's usual ceiling for a receive buffer a program sets; above it the kernel's auto-tuning
// does better than a clamped fixed size.
constexpr int MaxReceiveBuffer = 212992;

qint64 passBudget(int limit)
{
    return qint64(limit) * RateController::PassInterval / 1000;
}
} // namespace

RateController *RateController::instance()
{
    return rateController();
}

RateController::RateController()
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(PassInterval);
    connect(&m_timer, &QTimer::timeout, this, &RateController::transfer);
    m_monotonic.start();
}

int RateController::uploadLimit() const
{
    return m_uploadLimit;
}

int RateController::downloadLimit() const
{
    return m_downloadLimit;
}

// The kernel is the only buffer ahead of the controller. Asked for one pass's budget, which it
// doubles for its bookkeeping, it lets in a little more than a pass; whatever it lets in beyond
// what the controller moves shows on the wire above the limit, at the start above all.
int RateController::receiveBufferFor(int downloadLimit, int segmentSize)
{
    const qint64 size
            = std::max<qint64>({MinReceiveBuffer, segmentSize, passBudget(downloadLimit)});
    return size <= MaxReceiveBuffer ? int(size) : 0;
}

// The bucket catches up on late timers and on passes the one-second window held back; the
// window, not the cap, keeps every second at the limit.
qint64 RateController::allowanceCap(int limit)
{
    return qMax<qint64>(1, qint64(limit) * CatchUpMs / 1000);
}

void RateController::applyBuffers(RcTcpSocket *socket) const
{
    socket->setReceiveBufferSize(
            m_downloadLimited ? receiveBufferFor(m_downloadLimit, socket->segmentSize()) : 0);
}

void RateController::setClock(Clock clock)
{
    m_clock = std::move(clock);
    m_stopWatch = -1;
}

void RateController::addSocket(RcTcpSocket *socket)
{
    if (m_sockets.contains(socket))
        return;
    connect(socket, &RcTcpSocket::readyToTransfer, this, &RateController::scheduleTransfer);
    // A socket deleted with its provider must not stay behind as a dangling entry.
    connect(socket, &QObject::destroyed, this, [this, socket] { m_sockets.remove(socket); });
    applyBuffers(socket);
    m_sockets.insert(socket);
    scheduleTransfer();
}

void RateController::removeSocket(RcTcpSocket *socket)
{
    if (!m_sockets.contains(socket))
        return;
    disconnect(socket, nullptr, this, nullptr);
    m_sockets.remove(socket);
}

void RateController::setUploadLimit(int bytesPerSecond)
{
    m_uploadLimit = bytesPerSecond > 0 ? bytesPerSecond : NoLimit;
    m_uploadLimited = bytesPerSecond > 0;
    m_upAllowance = qMin(m_upAllowance, allowanceCap(m_uploadLimit));
}

void RateController::setDownloadLimit(int bytesPerSecond)
{
    const int limit = bytesPerSecond > 0 ? bytesPerSecond : NoLimit;
    const bool limited = bytesPerSecond > 0;
    if (limit == m_downloadLimit && limited == m_downloadLimited)
        return;
    m_downloadLimit = limit;
    m_downloadLimited = limited;
    m_downAllowance = qMin(m_downAllowance, allowanceCap(limit));
    for (RcTcpSocket *socket : qAsConst(m_sockets))
        applyBuffers(socket);
}

void RateController::scheduleTransfer()
{
    if (m_transferScheduled)
        return;
    m_transferScheduled = true;
    // Passes keep an interval apart from one start to the next, not from the call: bytes that
    // reach an idle controller, a transfer's first request among them, need not wait for one.
    const qint64 sinceLast = m_stopWatch < 0 ? PassInterval : now() - m_stopWatch;
    m_timer.start(int(qBound<qint64>(0, PassInterval - sinceLast, PassInterval)));
}

void RateController::transfer()
{
    m_transferScheduled = false;
    if (m_sockets.isEmpty())
        return;
    // A pass held up while data waited catches up as far as the bucket holds. An idle
    // controller has nothing to catch up: its first pass gets one interval, as the very first
    // does, since a whole second at once would burst at twice the limit.
    const qint64 time = now();
    const qint64 elapsed = m_stopWatch < 0
            ? PassInterval
            : qBound<qint64>(0, time - m_stopWatch, m_flowing ? 1000 : PassInterval);
    m_stopWatch = time;
    m_upAllowance = qMin(allowanceCap(m_uploadLimit),
                         m_upAllowance + qint64(m_uploadLimit) * elapsed / 1000);
    m_downAllowance = qMin(allowanceCap(m_downloadLimit),
                           m_downAllowance + qint64(m_downloadLimit) * elapsed / 1000);
    // The window keeps a limit the user set free of bursts; without one it would only take back
    // what the bucket caught up after a late pass.
    const qint64 upRoom = roomInSecond(m_upMoves, m_uploadLimit, time);
    const qint64 downRoom = roomInSecond(m_downMoves, m_downloadLimit, time);
    const qint64 upStart = m_uploadLimited ? qMin(m_upAllowance, upRoom) : m_upAllowance;
    const qint64 downStart = m_downloadLimited ? qMin(m_downAllowance, downRoom) : m_downAllowance;
    if (upStart <= 0 && downStart <= 0) {
        scheduleTransfer();
        return;
    }
    QList<RcTcpSocket *> pending;
    for (RcTcpSocket *socket : qAsConst(m_sockets)) {
        if (socket->hasPendingData())
            pending.append(socket);
    }
    // What the window holds back waits for the next pass; what a pass leaves for want of data
    // does not, or a connection would start with a burst of what it saved while it waited.
    m_upAllowance -= upStart;
    m_downAllowance -= downStart;
    if (pending.isEmpty()) {
        m_flowing = false;
        return;
    }
    qint64 upBudget = upStart;
    qint64 downBudget = downStart;
    bool canTransferMore = false;
    while (!pending.isEmpty()) {
        canTransferMore = transferRound(pending, upBudget, downBudget);
        if (!canTransferMore || (upBudget <= 0 && downBudget <= 0))
            break;
    }
    // Stamped when the pass ends: readers woken by its moves may have taken milliseconds.
    const qint64 end = now();
    m_upMoves.push_back({end, upStart - upBudget});
    m_downMoves.push_back({end, downStart - downBudget});
    m_flowing = canTransferMore || upBudget <= 0 || downBudget <= 0;
    if (m_flowing)
        scheduleTransfer();
}

qint64 RateController::roomInSecond(Moves &moves, int limit, qint64 time)
{
    // A clock read a millisecond later sees two moves 1000 ms apart as 999 ms apart, inside
    // one second.
    while (!moves.empty() && moves.front().at < time - 1000 - ClockGranularity)
        moves.pop_front();
    qint64 used = 0;
    for (const Move &move : moves)
        used += move.bytes;
    // A second that starts at a pass holds one pass more than its share, and a late pass
    // carries up to twice the interval.
    return qMax<qint64>(0, limit + qint64(limit) * BurstMs / 1000 - used);
}

// One round over the collected sockets; keeps in `pending` those that can move more.
bool RateController::transferRound(QList<RcTcpSocket *> &pending,
                                   qint64 &upBudget,
                                   qint64 &downBudget)
{
    bool canTransferMore = false;
    const qint64 count = pending.size();
    const qint64 writeShare = qMax<qint64>(1, upBudget / count);
    const qint64 readShare = qMax<qint64>(1, downBudget / count);
    const qint64 maxQueued = 2 * qint64(m_uploadLimit);
    QList<RcTcpSocket *> next;
    for (int i = 0; i < pending.size(); ++i) {
        RcTcpSocket *socket = pending.at(i);
        if (upBudget <= 0 && downBudget <= 0) {
            next.append(pending.mid(i));
            break;
        }
        // A reader woken by a move may have disconnected or dropped its socket meanwhile.
        if (!m_sockets.contains(socket) || socket->state() != QAbstractSocket::ConnectedState)
            continue;
        bool moved = false;
        const qint64 toRead = std::min({socket->socketBytesAvailable(), readShare, downBudget});
        if (toRead > 0) {
            const qint64 got = socket->fillIncoming(toRead);
            downBudget -= got;
            moved = got > 0;
        }
        if (!m_sockets.contains(socket))
            continue;
        const qint64 queued = socket->socketBytesToWrite();
        if (queued < maxQueued) {
            const qint64 toWrite = std::min({writeShare, upBudget, maxQueued - queued});
            if (toWrite > 0) {
                const qint64 sent = socket->flushOutgoing(toWrite);
                upBudget -= sent;
                moved = moved || sent > 0;
            }
        }
        if (moved && socket->hasPendingData()) {
            canTransferMore = true;
            next.append(socket);
        }
    }
    pending = next;
    return canTransferMore;
}

qint64 RateController::now() const
{
    return m_clock ? m_clock() : m_monotonic.elapsed();
}
