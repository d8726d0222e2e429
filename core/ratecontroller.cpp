#include "core/ratecontroller.h"

#include <algorithm>
#include <limits>

#include <QGlobalStatic>

Q_GLOBAL_STATIC(RateController, rateController)

namespace {
constexpr qint64 ClockGranularity = 1;
// How far a pass held up by a busy event loop may catch up while data wait.
constexpr int CatchUpMs = 100;
// What a second may carry above the limit: a second that starts at a pass holds one pass more
// than its share. A pass of twice the interval, as a late timer gives, may be trimmed: what it
// leaves carries over to the next. The margin under a twentieth keeps a second counted by
// anyone else's clock within it.
constexpr int BurstMs = 40;
// An upload may always leave this much to the kernel, so a pass's few bytes at a low limit do
// not wait on each acknowledgement.
constexpr qint64 MinUnsent = 64 << 10;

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

// The sender keeps the segment size of the largest window it has seen, and sends nothing
// larger than the window: a clamp under a few of its segments would leave it waiting on window
// probes. Above that the kernel holds what the controller does not read in a round trip and two
// passes, twice over, so that the link never runs dry while the limit is kept in user space.
int RateController::windowClampFor(int downloadLimit, const RcTcpSocket::LinkInfo &link)
{
    const int fewSegments = 4 * link.arrivingSegment;
    const int cover = linkCover(downloadLimit, link);
    // What a buffer grown for an unbounded download holds beyond the limit over the round trip
    // and the passes was promised before the limit, or came while it was unbounded, and may take
    // seconds at the limit to read. Meanwhile the kernel offers the sender the window beyond what
    // arrived, however much waits, and the sender sends the window once a round trip: a window
    // of a little less than the limit over the round trip lets the surplus drain instead of
    // grow, and the link carry less than the limit meanwhile. One segment keeps the sender
    // sending whole ones. Only more than two passes and a round trip read is a surplus, so that a
    // pass never finds the kernel empty and loses its budget; nor are a few segments: on loopback
    // one is 64 KB, more than a low limit's passes read.
    const int onceOver = cover / 2;
    const int open = qMax(fewSegments, cover);
    // A buffer fitted to a window closes the window by itself once full: shrinking the window
    // while it fills would let it fill for seconds at the window's pace, all of which the link
    // carries above the limit.
    if (link.fittedBuffer || link.unread <= qMax(onceOver, fewSegments))
        return open;
    const qint64 drain = qint64(downloadLimit) * link.roundTripUs * 9 / 10000000;
    return int(qBound<qint64>(link.arrivingSegment, drain, open));
}

int RateController::linkCover(int limit, const RcTcpSocket::LinkInfo &link)
{
    const qint64 coverUs = qint64(link.roundTripUs) + 2000 * RateController::PassInterval;
    const qint64 bytes = 2 * qint64(limit) * coverUs / 1000000;
    return int(qMin<qint64>(bytes, std::numeric_limits<int>::max()));
}

// The bucket catches up on late timers and on passes the one-second window held back; the
// window, not the cap, keeps every second at the limit.
qint64 RateController::allowanceCap(int limit)
{
    return qMax<qint64>(1, qint64(limit) * CatchUpMs / 1000);
}

// On a long link at a high limit the kernel would otherwise take what the controller hands it
// while the connection's window is still small, and send it in a burst as the window opens.
qint64 RateController::unsentCap(int limit)
{
    return qMax(MinUnsent, 2 * passBudget(limit));
}

// Without a limit the window is bounded only by the buffer, sized for the ceiling's rate over
// the link; an upload's buffer holds what a round trip keeps in flight and what waits to go.
void RateController::applyWindow(RcTcpSocket *socket) const
{
    const RcTcpSocket::LinkInfo link = socket->linkInfo();
    socket->setReceiveWindow(windowClampFor(m_downloadLimit, link), m_downloadLimited);
    socket->reserveSendBuffer(linkCover(m_uploadLimit, link));
}

void RateController::setClock(Clock clock)
{
    m_clock = std::move(clock);
    m_stopWatch = -1;
    m_refilledAt = -1;
}

void RateController::addSocket(RcTcpSocket *socket)
{
    if (m_sockets.contains(socket))
        return;
    connect(socket, &RcTcpSocket::readyToTransfer, this, &RateController::scheduleTransfer);
    // A socket deleted with its provider must not stay behind as a dangling entry.
    connect(socket, &QObject::destroyed, this, [this, socket] { m_sockets.remove(socket); });
    connect(socket, &RcTcpSocket::dataArrived, this, [this, socket] { readArrived(socket); });
    applyWindow(socket);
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
    // What moved before a limit was set is no part of its second.
    if (bytesPerSecond > 0 && !m_uploadLimited)
        m_upMoves.clear();
    m_uploadLimit = bytesPerSecond > 0 ? bytesPerSecond : NoLimit;
    m_uploadLimited = bytesPerSecond > 0;
    m_upAllowance = qMin(m_upAllowance, allowanceCap(m_uploadLimit));
    for (RcTcpSocket *socket : qAsConst(m_sockets))
        applyWindow(socket);
}

void RateController::setDownloadLimit(int bytesPerSecond)
{
    const int limit = bytesPerSecond > 0 ? bytesPerSecond : NoLimit;
    const bool limited = bytesPerSecond > 0;
    if (limit == m_downloadLimit && limited == m_downloadLimited)
        return;
    if (limited && !m_downloadLimited)
        m_downMoves.clear();
    m_downloadLimit = limit;
    m_downloadLimited = limited;
    m_downAllowance = qMin(m_downAllowance, allowanceCap(limit));
    for (RcTcpSocket *socket : qAsConst(m_sockets))
        applyWindow(socket);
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
    const qint64 time = now();
    refill(time);
    m_stopWatch = time;
    refreshWindows();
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
    bool upWaiting = false;
    bool downWaiting = false;
    for (RcTcpSocket *socket : qAsConst(m_sockets)) {
        if (!socket->hasPendingData())
            continue;
        pending.append(socket);
        upWaiting = upWaiting || socket->bytesToWrite() > socket->socketBytesToWrite();
        downWaiting = downWaiting || socket->socketBytesAvailable() > 0;
    }
    if (pending.isEmpty()) {
        m_upAllowance -= upStart;
        m_downAllowance -= downStart;
        m_flowing = false;
        return;
    }
    qint64 upBudget = upStart;
    qint64 downBudget = downStart;
    bool canTransferMore = false;
    m_uploadHeld = false;
    while (!pending.isEmpty()) {
        canTransferMore = transferRound(pending, upBudget, downBudget);
        if (!canTransferMore || (upBudget <= 0 && downBudget <= 0))
            break;
    }
    // While data wait, what a pass could not use is the next one's: a pass that found the kernel
    // empty for a moment would otherwise lose it. A direction with nothing waiting saves nothing,
    // or a connection would start with a burst of what it saved while it waited.
    m_upAllowance -= upWaiting ? upStart - upBudget : upStart;
    m_downAllowance -= downWaiting ? downStart - downBudget : downStart;
    // Stamped when the pass ends: readers woken by its moves may have taken milliseconds.
    const qint64 end = now();
    m_upMoves.push_back({end, upStart - upBudget});
    m_downMoves.push_back({end, downStart - downBudget});
    m_flowing = canTransferMore || m_uploadHeld || upBudget <= 0 || downBudget <= 0;
    if (m_flowing)
        scheduleTransfer();
}

// A pass held up while data waited catches up as far as the bucket holds, and so does one that
// follows a short lull, when the kernel ran dry for a moment. A controller idle for longer has
// nothing to catch up: its first pass gets one interval, as the very first does, since a whole
// second at once would burst at twice the limit.
void RateController::refill(qint64 time)
{
    const qint64 gap = m_refilledAt < 0 ? -1 : time - m_refilledAt;
    if (gap == 0)
        return;
    m_refilledAt = time;
    if (!m_flowing && (gap < 0 || gap > CatchUpMs)) {
        m_upAllowance = passBudget(m_uploadLimit);
        m_downAllowance = passBudget(m_downloadLimit);
        return;
    }
    const qint64 elapsed = qBound<qint64>(0, gap, 1000);
    m_upAllowance = qMin(allowanceCap(m_uploadLimit),
                         m_upAllowance + qint64(m_uploadLimit) * elapsed / 1000);
    m_downAllowance = qMin(allowanceCap(m_downloadLimit),
                           m_downAllowance + qint64(m_downloadLimit) * elapsed / 1000);
}

// Without a limit a download is read as it arrives: reading only at the passes leaves the
// kernel's window shut for most of a pass, which on a short round trip the sender takes for a
// slow link. The bucket still holds the rate to its ceiling; what it cannot take waits for a
// pass.
void RateController::readArrived(RcTcpSocket *socket)
{
    if (m_downloadLimited || !m_sockets.contains(socket)
        || socket->state() != QAbstractSocket::ConnectedState)
        return;
    const qint64 time = now();
    refill(time);
    const qint64 toRead = qMin(socket->socketBytesAvailable(), m_downAllowance);
    const qint64 got = toRead > 0 ? socket->fillIncoming(toRead) : 0;
    m_downAllowance -= got;
    m_flowing = m_flowing || got > 0;
    if (m_sockets.contains(socket) && socket->socketBytesAvailable() > 0)
        scheduleTransfer();
}

// The kernel learns the arriving segment size and the round trip as data flow; a clamp fitted
// when the limit was set may be too small for what it learnt since, or for a kernel that no
// longer holds what it was promised before the limit.
void RateController::refreshWindows()
{
    for (RcTcpSocket *socket : qAsConst(m_sockets))
        applyWindow(socket);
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
    const qint64 maxUnsent = unsentCap(m_uploadLimit);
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
        const qint64 unsent = socket->bytesToWrite() > socket->socketBytesToWrite()
                ? socket->socketBytesUnsent()
                : 0;
        if (unsent >= maxUnsent)
            m_uploadHeld = true;
        const qint64 toWrite = std::min({writeShare, upBudget, maxUnsent - unsent});
        if (toWrite > 0) {
            const qint64 sent = socket->flushOutgoing(toWrite);
            upBudget -= sent;
            moved = moved || sent > 0;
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
