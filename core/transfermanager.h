#pragma once

#include <functional>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include "core/abstractprovider.h"
#include "core/kavrohostpacket.h"

class Task;
class VexoProvider;

// Runs one task's transfer: each attempt, the free-download slot, error texts and the retry
// ladder, the countdown in the status column, short endings, completion and its reports.
class TransferManager : public QObject
{
    Q_OBJECT

public:
    // Short endings in a row after which the transfer counts as failed.
    static constexpr int MaxShortEndings = 5;
    // Tries from which a failing transfer gives up.
    static constexpr int GiveUpTries = 20;

    // Builds a status text in the language of the moment, so that a change of language reaches
    // a text that is shown for a while.
    using TextBuilder = std::function<QString()>;

    explicit TransferManager(QObject *parent = nullptr);
    ~TransferManager() override;

    void Start();
    void stop(bool abort);
    // A countdown of seconds in the status column, its text's "%1" the time left.
    void startDelay(int seconds, int status, const TextBuilder &text);
    void startDelay(int seconds, int status, const QString &text);
    // Writes the countdown's or the last failure's text again, in the current language; false
    // when the status column shows neither.
    bool retranslateStatus();

    Task *task() const { return m_task; }
    VexoProvider *provider();
    bool countdownRunning() const { return m_countdownRunning; }
    QDateTime deadline() const { return m_deadline; }
    int shortEndings() const { return m_shortEndings; }
    // A pause, queueing or removal: the wait ends at once, before the new status is seen, and
    // short endings are counted afresh.
    void interrupt();
    // A retry that finds its direction at the running limit goes back to the queue, true then.
    bool queueAtLimit();

    // The answer of the login host to a free-download slot request.
    void handleSlotReply(KavroHostPacket &reply);
    // The reports a completed transfer sends to the login host, in order.
    QList<KavroHostPacket> completionReports() const;

    // Seconds before the next attempt at that retry counter; 0 means give up.
    static int retryDelay(int tries);
    static QString errorText(AbstractProvider::Error error, const QString &errorString);
    // An error that no retry mends: the task gives up at once, with no countdown.
    static bool isPermanent(AbstractProvider::Error error);

signals:
    void restart();
    void delayFinished();
    void stopped();

public slots:
    void updateDelay();
    void handleConnected();
    void handleCountdownCompleted();
    void handleFinished(bool dataSent);
    void handleError(AbstractProvider::Error errcode);

private:
    void creditAttempt();
    // A failure of the local file names it, with the system's reason, in the tool tip.
    void fail(AbstractProvider::Error error,
              const QString &errorString,
              const QString &localFile = QString());
    void stopAtExistingFile(const QString &path);
    void showFailure(const TextBuilder &text, const QString &details);
    void giveUp();
    void retry();
    void finishShort();
    void complete(bool dataSent);
    void sendRequest(const KavroHostPacket &packet, const CallbackFunc &callback);
    void scheduleTick();
    QString localPath() const;

    Task *m_task = nullptr;
    VexoProvider *m_provider = nullptr;
    int m_countdownStatus = 0;
    TextBuilder m_countdownText;
    // The text of the failure the status column shows, while the task is in error.
    TextBuilder m_failureText;
    QString m_failureDetails;
    QDateTime m_deadline;
    // Each countdown's ticks carry its number, so that a newer countdown ends the older one.
    quint64 m_countdownNumber = 0;
    bool m_countdownRunning = false;
    quint64 m_tickPending = 0;
    QUuid m_slotRequest;
    int m_shortEndings = 0;
    bool m_requestsSent = false;
};
