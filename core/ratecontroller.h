#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <deque>
#include <functional>

class RcTcpSocket;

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
    // one pass above it, and the kernel's window, sized to a pass, about one more: at 25 ms both
    // stay near 2.5 % of the limit.
    static constexpr int PassInterval = 25;

    // Null once the process-wide controller has been destroyed at exit.
    static RateController *instance();

    RateController();

    int uploadLimit() const;
    int downloadLimit() const;

    // The inner socket's kernel receive buffer at a limit, so that TCP holds the sender to it,
    // never under one segment of the connection; 0 where the kernel's auto-tuning is left alone.
    static int receiveBufferFor(int downloadLimit, int segmentSize);
    // The most a direction may move in one pass after a pause.
    static qint64 allowanceCap(int limit);

    // Milliseconds from a monotonic source; tests pass a clock of their own.
    using Clock = std::function<qint64()>;
    void setClock(Clock clock);

    // Sizes a socket's kernel receive buffer for the limit before it connects: the kernel sizes
    // the connection's window from it at its start.
    void applyBuffers(RcTcpSocket *socket) const;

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

    qint64 now() const;
    bool transferRound(QList<RcTcpSocket *> &pending, qint64 &upBudget, qint64 &downBudget);

    qint64 m_stopWatch = -1;
    QSet<RcTcpSocket *> m_sockets;
    bool m_transferScheduled = false;
    // The last pass left work for the next one, so a late timer held data back.
    bool m_flowing = false;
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
