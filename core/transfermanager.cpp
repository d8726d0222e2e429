#include "core/transfermanager.h"

#include <QDir>

#include "core/constants.h"
#include "core/hashcode.h"
#include "core/kavrohostclient.h"
#include "core/sessioninfo.h"
#include "core/task.h"
#include "core/tasks.h"
#include "core/timesource.h"
#include "core/tools.h"
#include "core/vexoprovider.h"

namespace {

constexpr int TickMs = 1000;
// Errors that no quick retry can mend wait the longest step of the ladder.
constexpr quint8 PermanentErrorTries = 16;

bool hasFlag(qint32 flag)
{
    return (sessionRecord.accountFlags & flag) != 0;
}

} // namespace

TransferManager::TransferManager(QObject *parent)
    : QObject(parent)
    , m_task(qobject_cast<Task *>(parent))
{
}

// Made at the first start and reused for every retry: a queue of thousands of tasks that
// never ran needs no provider and no sockets.
VexoProvider *TransferManager::provider()
{
    if (m_provider)
        return m_provider;
    m_provider = new VexoProvider(m_task, true, this);
    connect(m_provider, &AbstractProvider::connected, this, &TransferManager::handleConnected);
    connect(m_provider, &AbstractProvider::stopped, this, &TransferManager::stopped);
    connect(m_provider, &AbstractProvider::error, this, &TransferManager::handleError);
    connect(m_provider, &AbstractProvider::finished, this, &TransferManager::handleFinished);
    return m_provider;
}

TransferManager::~TransferManager()
{
    // Only a manager that asked something may still have a reply on its way.
    if (m_requestsSent)
        KavroHostClient::instance()->RemoveRequests(this);
    delete m_provider;
}

void TransferManager::Start()
{
    if (!m_task)
        return;
    m_failureText = nullptr;
    m_failureDetails.clear();
    m_task->setStatusText(Task::Connecting, QString());
    if (!m_task->isUpload() && !hasFlag(AccountFlag::Premium)) {
        KavroHostPacket request(HostCommand::RequestDownloadSlot);
        const QUuid id = request.id();
        m_slotRequest = id;
        // A reply to a request that a stop or a later attempt replaced is not ours any more.
        sendRequest(request, [this, id](KavroHostPacket &reply) {
            if (id == m_slotRequest)
                handleSlotReply(reply);
        });
        return;
    }
    provider()->start();
}

void TransferManager::stop(bool abort)
{
    creditAttempt();
    m_slotRequest = QUuid();
    // A provider that was never made has nothing to stop; it reports at once, as it would.
    if (!m_provider) {
        emit stopped();
        return;
    }
    m_provider->requestStop();
    // Aborted, not closed gracefully: a start right after the pause (an account change) finds
    // the provider disconnected, where a close still flushing an upload would ignore it.
    if (abort)
        m_provider->Disconnect(true);
}

void TransferManager::interrupt()
{
    m_countdownRunning = false;
    m_shortEndings = 0;
}

void TransferManager::handleSlotReply(KavroHostPacket &reply)
{
    if (!m_task || m_task->status() != Task::Running)
        return;
    quint8 unused = 0;
    bool startNow = false;
    qint32 waitSeconds = 0;
    reply >> unused >> startNow >> waitSeconds;
    if (reply.readPastEnd()) {
        fail(AbstractProvider::UnknownError, tr("The login host sent a malformed answer"));
        return;
    }
    if (startNow || waitSeconds <= 0) {
        provider()->start();
        return;
    }
    m_task->setStatus(Task::Awaiting);
    disconnect(this, SIGNAL(delayFinished()), nullptr, nullptr);
    connect(this, SIGNAL(delayFinished()), this, SLOT(handleCountdownCompleted()));
    startDelay(waitSeconds + 1, Task::Awaiting, [] { return tr("Awaiting %1..."); });
}

void TransferManager::handleCountdownCompleted()
{
    if (!m_task)
        return;
    // Another download took the place meanwhile: the task waits in the queue, where it is.
    if (Tasks::instance()->countRunning(true) >= 1) {
        m_task->setStatus(Task::Queued, true);
        return;
    }
    m_task->setStatus(Task::Starting);
    m_task->Start();
}

void TransferManager::startDelay(int seconds, int status, const QString &text)
{
    startDelay(seconds, status, [text] { return text; });
}

void TransferManager::startDelay(int seconds, int status, const TextBuilder &text)
{
    if (!m_task)
        return;
    m_deadline = TimeSource::current()->currentDateTime().addSecs(seconds);
    m_countdownStatus = status;
    m_countdownText = text;
    ++m_countdownNumber;
    m_countdownRunning = true;
    m_task->setStatus(Task::TaskStatus(status));
    updateDelay();
}

void TransferManager::updateDelay()
{
    if (!m_countdownRunning || !m_task)
        return;
    // A pause, queueing or removal changed the status: the wait no longer applies.
    if (m_task->status() != m_countdownStatus) {
        m_countdownRunning = false;
        return;
    }
    const qint64 msLeft = TimeSource::current()->currentDateTime().msecsTo(m_deadline);
    const qint64 remaining = (msLeft + TickMs / 2) / TickMs;
    if (remaining <= 0) {
        m_countdownRunning = false;
        emit delayFinished();
        return;
    }
    QString text = m_countdownText();
    // A retry's countdown keeps the failure's details; a wait for a slot has none.
    m_task->setStatusText(m_countdownStatus,
                          text.replace(QLatin1String("%1"), Tools::formatDuration(remaining)),
                          m_failureDetails);
    scheduleTick();
}

// One tick is pending per countdown, however often the slot is called from outside.
void TransferManager::scheduleTick()
{
    if (m_tickPending == m_countdownNumber)
        return;
    const quint64 number = m_countdownNumber;
    m_tickPending = number;
    TimeSource::current()->singleShot(TickMs, this, [this, number] {
        if (m_tickPending == number)
            m_tickPending = 0;
        if (number == m_countdownNumber)
            updateDelay();
    });
}

QString TransferManager::localPath() const
{
    return QDir::toNativeSeparators(m_task->folder() + QLatin1Char('/') + m_task->localFileName());
}

void TransferManager::handleConnected()
{
    if (!m_task)
        return;
    const QString remotePath = m_task->hashcode()->path();
    if (m_task->isUpload())
        provider()->UploadFile(localPath(), remotePath);
    else
        provider()->DownloadFile(remotePath, localPath());
}

QString TransferManager::errorText(AbstractProvider::Error error, const QString &errorString)
{
    QString text;
    switch (error) {
    case AbstractProvider::ConnectionError:
        text = tr("Connection error%1.");
        break;
    case AbstractProvider::FileNotFound:
        text = tr("Requested file doesn't exist.");
        break;
    case AbstractProvider::FileIncomplete:
        text = tr("File is incomplete!");
        break;
    case AbstractProvider::RemoteOpenError:
        text = tr("Cannot open file on the remote server.");
        break;
    case AbstractProvider::LocalOpenError:
        text = tr("Cannot open file on local disk.");
        break;
    case AbstractProvider::TransferError:
        text = tr("Transfer error%1.");
        break;
    case AbstractProvider::UnknownError:
        text = tr("Unknown error%1.");
        break;
    default:
        return QString();
    }
    const QString detail = errorString.isEmpty()
            ? QString()
            : QStringLiteral(" (") + errorString + QLatin1Char(')');
    return text.replace(QLatin1String("%1"), detail);
}

bool TransferManager::isPermanent(AbstractProvider::Error error)
{
    return error >= AbstractProvider::FileNotFound && error <= AbstractProvider::LocalOpenError;
}

int TransferManager::retryDelay(int tries)
{
    if (tries <= 5)
        return 5;
    if (tries <= 10)
        return 60;
    if (tries <= 15)
        return 300;
    if (tries < GiveUpTries)
        return 600;
    return 0;
}

void TransferManager::handleError(AbstractProvider::Error errcode)
{
    const QString existing = provider()->existingFile();
    if (!existing.isEmpty())
        stopAtExistingFile(existing);
    else
        fail(errcode, provider()->errorString(), provider()->errorFile());
}

void TransferManager::fail(AbstractProvider::Error error,
                           const QString &errorString,
                           const QString &localFile)
{
    if (!m_task)
        return;
    if (isPermanent(error))
        m_task->setTries(PermanentErrorTries);
    const QString details = localFile.isEmpty() || errorString.isEmpty()
            ? localFile
            : localFile + QLatin1Char('\n') + errorString;
    showFailure([error, errorString] { return errorText(error, errorString); }, details);
    const int tries = m_task->tries();
    const int delay = retryDelay(tries);
    if (delay == 0) {
        giveUp();
        return;
    }
    // A task that keeps failing no longer holds up its queue.
    if (tries > 5)
        Tasks::instance()->StartNext(m_task->isUpload(), false);
    disconnect(this, SIGNAL(delayFinished()), nullptr, nullptr);
    connect(this, &TransferManager::delayFinished, this, &TransferManager::retry);
    connect(this, SIGNAL(delayFinished()), m_task, SLOT(addTries()));
    const TextBuilder failure = m_failureText;
    startDelay(delay, Task::Error, [failure] {
        return failure() + QLatin1Char(' ') + tr("Reconnect in %1");
    });
}

bool TransferManager::retranslateStatus()
{
    if (!m_task)
        return false;
    if (m_countdownRunning && m_task->status() == m_countdownStatus) {
        updateDelay();
        return true;
    }
    if (m_task->status() != Task::Error || !m_failureText)
        return false;
    m_task->setStatusText(Task::Error, m_failureText(), m_failureDetails);
    return true;
}

// No retry could find a file that somebody else put there gone: the user moves it or chooses
// another folder, and resumes.
void TransferManager::stopAtExistingFile(const QString &path)
{
    if (!m_task)
        return;
    const QString text = provider()->errorString();
    showFailure([text] { return text; }, QDir::toNativeSeparators(path));
    // Its time went into no file it holds; a task read back with none claims no file there.
    m_task->setActiveTime(0);
    giveUp();
}

void TransferManager::showFailure(const TextBuilder &text, const QString &details)
{
    creditAttempt();
    // A failed attempt moves no data, whichever way it failed.
    m_task->setActive(false);
    m_failureText = text;
    m_failureDetails = details;
    m_task->setStatus(Task::Error);
    m_task->setStatusText(Task::Error, text(), details);
}

// The task stays in Error with its text; the queue goes on without it.
void TransferManager::giveUp()
{
    m_countdownRunning = false;
    Tasks::instance()->StartNext(m_task->isUpload(), false);
}

// Starting at once, so that a retry due at the same moment counts this one as running.
void TransferManager::retry()
{
    if (!m_task || queueAtLimit())
        return;
    m_task->setStatus(Task::Starting);
    emit restart();
}

bool TransferManager::queueAtLimit()
{
    const bool upload = m_task->isUpload();
    if (Tasks::instance()->countRunning(!upload) < Tasks::runningLimit(upload))
        return false;
    m_task->setStatus(Task::Queued, true);
    return true;
}

// An attempt may end before the next speed sample; its time still counts, so that a task that
// moved data is known to have done so when it is saved.
void TransferManager::creditAttempt()
{
    if (m_task)
        m_task->creditActiveTime(TimeSource::current()->currentTimeSeconds());
}

void TransferManager::handleFinished(bool dataSent)
{
    if (!m_task)
        return;
    creditAttempt();
    if (qint64(m_task->transferred()) < m_task->hashcode()->size())
        finishShort();
    else
        complete(dataSent);
}

// The provider resets the retry counter at every request, so short endings are counted here.
void TransferManager::finishShort()
{
    if (++m_shortEndings >= MaxShortEndings) {
        fail(AbstractProvider::FileIncomplete, QString());
        return;
    }
    m_task->addTries();
    m_task->setStatus(Task::Paused);
    emit restart();
}

void TransferManager::complete(bool dataSent)
{
    m_shortEndings = 0;
    m_task->setActive(false);
    m_task->setStatus(Task::Done, true);
    m_task->markRowDone();
    m_task->handleTransferFinished();
    if (dataSent) {
        const QList<KavroHostPacket> reports = completionReports();
        for (const KavroHostPacket &report : reports)
            sendRequest(report, CallbackFunc());
    }
    Tasks::instance()->StartNext(m_task->isUpload(), false);
}

QList<KavroHostPacket> TransferManager::completionReports() const
{
    QList<KavroHostPacket> reports;
    if (!m_task)
        return reports;
    const Hashcode *hashcode = m_task->hashcode();
    const QString login = sessionRecord.login;
    const QString path = hashcode->path();
    const qint32 serverId = hashcode->serverId();
    const qint64 size = hashcode->size();
    if (m_task->isUpload()) {
        KavroHostPacket report(HostCommand::UploadFinished);
        report << size << Transfer::uploadDigest(login, path, serverId);
        if (hasFlag(AccountFlag::Anonymous))
            report << serverId << path;
        reports.append(report);
        return reports;
    }
    if (!hasFlag(AccountFlag::Premium))
        reports.append(KavroHostPacket(HostCommand::DownloadNotice));
    const QString uploader = hashcode->uploader();
    KavroHostPacket report(HostCommand::DownloadFinished);
    report << uploader << size << Transfer::downloadDigest(login, uploader, size, path, serverId)
           << serverId << path;
    reports.append(report);
    return reports;
}

void TransferManager::sendRequest(const KavroHostPacket &packet, const CallbackFunc &callback)
{
    m_requestsSent = true;
    KavroHostClient::instance()->Request(this, packet, callback);
}
