#include "core/ratecontroller.h"

#include <algorithm>

#include <QGlobalStatic>

#include "core/rctcpsocket.h"

Q_GLOBAL_STATIC(RateController, rateController)

namespace {
constexpr int PassInterval = 50;

qint64 readBufferFor(int downloadLimit)
{
    return 4 * qint64(downloadLimit);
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
    socket->setReadBufferSize(readBufferFor(m_downloadLimit));
    m_sockets.insert(socket);
    scheduleTransfer();
}

void RateController::removeSocket(RcTcpSocket *socket)
{
    if (!m_sockets.contains(socket))
        return;
    disconnect(socket, nullptr, this, nullptr);
    socket->setReadBufferSize(0);
    m_sockets.remove(socket);
}

void RateController::setUploadLimit(int bytesPerSecond)
{
    m_uploadLimit = bytesPerSecond > 0 ? bytesPerSecond : NoLimit;
}

void RateController::setDownloadLimit(int bytesPerSecond)
{
    const int limit = bytesPerSecond > 0 ? bytesPerSecond : NoLimit;
    if (limit == m_downloadLimit)
        return;
    m_downloadLimit = limit;
    const qint64 newSize = readBufferFor(limit);
    const QList<RcTcpSocket *> sockets = m_sockets.values();
    for (RcTcpSocket *socket : sockets) {
        const qint64 oldSize = socket->socketReadBufferSize();
        if (oldSize <= newSize)
            continue;
        // What the larger buffer already holds goes to the reader at once, or it would wait
        // behind the smaller budget.
        socket->fillIncoming(2 * (oldSize - newSize));
        socket->setReadBufferSize(newSize);
    }
}

void RateController::scheduleTransfer()
{
    if (m_transferScheduled)
        return;
    m_transferScheduled = true;
    m_timer.start();
}

void RateController::transfer()
{
    m_transferScheduled = false;
    if (m_sockets.isEmpty())
        return;
    const qint64 time = now();
    const qint64 elapsed = m_stopWatch < 0 ? 1000 : qBound<qint64>(0, time - m_stopWatch, 1000);
    qint64 upBudget = qint64(m_uploadLimit) * elapsed / 1000;
    qint64 downBudget = qint64(m_downloadLimit) * elapsed / 1000;
    if (upBudget == 0 && downBudget == 0) {
        scheduleTransfer();
        return;
    }
    QList<RcTcpSocket *> pending;
    for (RcTcpSocket *socket : qAsConst(m_sockets)) {
        if (socket->hasPendingData())
            pending.append(socket);
    }
    if (pending.isEmpty())
        return;
    m_stopWatch = time;
    bool canTransferMore = false;
    while (!pending.isEmpty()) {
        canTransferMore = transferRound(pending, upBudget, downBudget);
        if (!canTransferMore || (upBudget <= 0 && downBudget <= 0))
            break;
    }
    if (canTransferMore || upBudget <= 0 || downBudget <= 0)
        scheduleTransfer();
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
