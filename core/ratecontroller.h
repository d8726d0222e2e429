#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <deque>
#include <functional>

#include "core/rctcpsocket.h"

// Shares the two process-wide bandwidth limits among the rate-limited sockets: every 25 ms
// while there is something to move, it moves a budget of bytes between each socket's own
// buffers and its real connection.
class RateController : public QObject
{
    Q_OBJECT

public:
    // Bytes per second used for a direction whose limit is 0 or less.
    static constexpr int NoLimit = 52428800;
    // Milliseconds from one pass to the next while data flow. A second at a limit carries about
    // one pass above it: at 25 ms near 2.5 % of the limit.
    static constexpr int PassInterval = 25;

    // Null once the process-wide controller has been destroyed at exit.
    static RateController *instance();

    RateController();

    int uploadLimit() const;
    int downloadLimit() const;

    // The window the kernel may offer the sender at a download limit: room for the limit over
    // the round trip and the passes, and never under a few of the segments that arrive; a
    // little under the limit over the round trip, never under one segment, while a buffer grown
    // for an unbounded download holds more than the limit over the round trip and two passes.
    static int windowClampFor(int downloadLimit, const RcTcpSocket::LinkInfo &link);
    // What a link holds at a rate over its round trip and two passes, twice over.
    static int linkCover(int limit, const RcTcpSocket::LinkInfo &link);
    // The most a direction may move in one pass after a pause.
    static qint64 allowanceCap(int limit);
    // The most an upload may leave unsent in its socket and the kernel at a limit.
    static qint64 unsentCap(int limit);

    // Milliseconds from a monotonic source; tests pass a clock of their own.
    using Clock = std::function<qint64()>;
    void setClock(Clock clock);

public slots:
    void addSocket(RcTcpSocket *socket);
    void removeSocket(RcTcpSocket *socket);
    void setUploadLimit(int bytesPerSecond);
    void setDownloadLimit(int bytesPerSecond);
    void scheduleTransfer();
    void transfer();

private:
    // Bytes a pass moved in one direction, and when.
    struct Move
    {
        qint64 at;
        qint64 bytes;
    };
    using Moves = std::deque<Move>;
    static qint64 roomInSecond(Moves &moves, int limit, qint64 time);

    // Fits a connected socket's window and buffers to the limits and what the kernel measured.
    void applyWindow(RcTcpSocket *socket) const;
    qint64 now() const;
    void refill(qint64 time);
    void readArrived(RcTcpSocket *socket);
    void refreshWindows();
    bool transferRound(QList<RcTcpSocket *> &pending, qint64 &upBudget, qint64 &downBudget);

    qint64 m_stopWatch = -1;
    // When the buckets were last refilled, by a pass or by bytes read as they arrived.
    qint64 m_refilledAt = -1;
    QSet<RcTcpSocket *> m_sockets;
    bool m_transferScheduled = false;
    // The last pass left work for the next one, so a late timer held data back.
    bool m_flowing = false;
    // An upload waits for the kernel to send what it holds, which no signal tells of.
    bool m_uploadHeld = false;
    int m_uploadLimit = NoLimit;
    int m_downloadLimit = NoLimit;
    bool m_uploadLimited = false;
    bool m_downloadLimited = false;
    // Token buckets: what each direction may still move, refilled by the time between passes;
    // between passes they hold only what the one-second window held back.
    qint64 m_upAllowance = 0;
    qint64 m_downAllowance = 0;
    // The moves of the last second: the bucket may catch up on a late timer, but no second may
    // carry more than the limit and a late pass.
    Moves m_upMoves;
    Moves m_downMoves;
    QTimer m_timer;
    QElapsedTimer m_monotonic;
    Clock m_clock;
};
