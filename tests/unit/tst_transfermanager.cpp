/*
 * Drives a task's TransferManager through failures, short endings, completion, waits and slot
 * answers, and checks what the task then shows. A test adds tasks, calls a handler of the manager
 * directly in place of a real transfer, and reads back status, row text, deadline and signals.
 * Waits pass by advancing a simulated clock, so a delay of minutes costs no real time. The account
 * record, server list, task list and clock are shared by the code under test, so they are reset
 * before a test and the tasks are cleared before the clock is deleted. Work that is queued for the
 * event loop is awaited with the QTRY macros or processEvents.
 */
#include <QCryptographicHash>
#include <QSignalSpy>
#include <QtTest>

#include "core/fileserverlist.h"
#include "core/kavrohostpacket.h"
#include "core/sessioninfo.h"
#include "core/task.h"
#include "core/tasks.h"
#include "core/timesource.h"
#include "core/tools.h"
#include "core/transfermanager.h"
#include "sharedstate.h"
#include "simulatedtime.h"
#include "taskfixtures.h"
#include "widgets/itemprogressbar.h"
#include "widgets/mylistwidgetitem.h"

using namespace TaskFixtures;

namespace {

QString statusText(Task *task)
{
    return task->activeRow()->text(Task::StatusColumn);
}

// Counts in whole seconds, since secsTo drops the milliseconds. The clock is the one that the
// tests advance, so the result serves both to check a delay and to skip exactly to its end.
qint64 secondsLeft(Task *task)
{
    return TimeSource::current()->currentDateTime().secsTo(task->manager()->deadline());
}

// The answer of the login host to a slot request, as it comes off the wire.
KavroHostPacket slotAnswer(bool startNow, qint32 waitSeconds)
{
    KavroHostPacket written;
    // The fields have no names on the wire, so their order and widths are the format: id, two
    // single bytes, then a signed 32-bit wait. The sign lets a test send a negative wait.
    written << QUuid::createUuid() << quint8(0) << quint8(startNow) << waitSeconds;
    // A packet is read through a copy: the written one keeps its writing stream.
    return KavroHostPacket(written);
}

// Uses the same duration formatter as the other expectations, so the tests pin the seconds shown
// and not how a duration is spelled.
QString reconnectText(const QString &error, int seconds)
{
    return error + QStringLiteral(" Reconnect in ") + Tools::formatDuration(seconds);
}

// A connection error with its detail in parentheses. Tests look for this text to prove that a
// start was really attempted and failed for want of a server.
QString noServerError()
{
    return QStringLiteral("Connection error (No file server is known for this file).");
}

} // namespace

// QtTest runs the private slots as tests; a slot whose name ends in _data fills the table for the
// slot it is named after, which then runs once for each row.
class TestTransferManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void errorTexts_data();
    void errorTexts();
    void retryLadder();
    void errorSteps_data();
    void errorSteps();
    void shortEndings();
    void shortEndingCountClears();
    void completion();
    void attemptEndCountsItsTime_data();
    void attemptEndCountsItsTime();
    void reports_data();
    void reports();
    void countdown();
    void countdownEndsOnStatusChange();
    void newerCountdownEndsOlder();
    void slotReply_data();
    void slotReply();
    void slotWaitEnds_data();
    void slotWaitEnds();
    void slotReplyAfterPause();
    void retryAtLimit_data();
    void retryAtLimit();

private:
    // A task whose transfer fails at once: no file server is known once it exists.
    Task *failingTask(const QString &name, bool upload, int status);

    // Owned by the fixture: made in init and deleted in cleanup, so it is valid only while a test
    // runs.
    SimulatedTime *m_time = nullptr;
};

void TestTransferManager::initTestCase()
{
    registerLists();
}

// Runs before each data row as well as each plain test, so no row inherits tasks or time from the
// one before. The premium flag is set after the reset; tests that depend on another kind of
// account overwrite it.
void TestTransferManager::init()
{
    resetSharedState();
    sessionRecord.accountFlags = AccountFlag::Premium;
    m_time = new SimulatedTime;
}

void TestTransferManager::cleanup()
{
    // Tasks go while the clock they were timed by still exists; keep this before the delete.
    clearTasks();
    delete m_time;
    m_time = nullptr;
}

Task *TestTransferManager::failingTask(const QString &name, bool upload, int status)
{
    FileServerList::instance()->load(serverBlob());
    Task *task = addTask(name, 1000, upload, status);
    // The list is a shared instance, so emptying it is not limited to this task. It has to come
    // after addTask, which runs with the servers loaded.
    FileServerList::instance()->load(QByteArray());
    return task;
}

// The numbers are cast to AbstractProvider::Error. Errors 0 and 5 put the detail in parentheses,
// while 1, 3 and 4 are given one and leave it out.
void TestTransferManager::errorTexts_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("text");
    const QString reason = QStringLiteral("Connection refused");
    QTest::newRow("connection") << 0 << QString() << "Connection error.";
    QTest::newRow("connection, detail") << 0 << reason << "Connection error (Connection refused).";
    QTest::newRow("not found ignores detail") << 1 << reason << "Requested file doesn't exist.";
    QTest::newRow("incomplete") << 2 << QString() << "File is incomplete!";
    QTest::newRow("remote open") << 3 << reason << "Cannot open file on the remote server.";
    QTest::newRow("local open") << 4 << reason << "Cannot open file on local disk.";
    QTest::newRow("transfer, detail") << 5 << reason << "Transfer error (Connection refused).";
    QTest::newRow("unknown") << 6 << QString() << "Unknown error.";
    // A value past the known errors gives an empty text, even when a detail is supplied.
    QTest::newRow("not an error") << 7 << reason << QString();
}

void TestTransferManager::errorTexts()
{
    QFETCH(int, error);
    QFETCH(QString, detail);
    QFETCH(QString, text);
    QCOMPARE(TransferManager::errorText(AbstractProvider::Error(error), detail), text);
}

// Every attempt fails before a request reaches a server, so the counter climbs to the end.
void TestTransferManager::retryLadder()
{
    Task *task = failingTask(QStringLiteral("ladder.bin"), true, Task::Queued);
    task->Start();
    QList<qint64> delays;
    // The bound of 30 stops the loop if the manager never gives up; the right number of waits is
    // 20, so a longer run still shows up as a wrong list.
    while (task->manager()->countdownRunning() && delays.size() < 30) {
        const qint64 delay = secondsLeft(task);
        delays.append(delay);
        // Skips exactly to the deadline. The retry starts and fails inside this call, so by the
        // next check of the loop either a new countdown runs or the manager has given up.
        m_time->advance(delay * 1000);
    }
    QList<qint64> expected;
    // Pairs of how many waits and how long: 6 of 5 s, 5 of 60 s, 5 of 300 s and 4 of 600 s, 20 in
    // all. The first failure happens with the counter at 0, so the six short waits belong to
    // counts 0 to 5, and the failure at count 20 gets no wait.
    for (const auto &[count, seconds] : {std::pair(6, 5), {5, 60}, {5, 300}, {4, 600}}) {
        for (int i = 0; i < count; ++i)
            expected.append(seconds);
    }
    QCOMPARE(delays, expected);
    QCOMPARE(task->status(), int(Task::Error));
    QCOMPARE(task->tries(), quint8(20));
    QCOMPARE(statusText(task), noServerError());
    QCOMPARE(m_time->pendingTimers(), 0);
}

// The connection rows take the first and last count of each delay step, so a boundary moved by one
// fails a row. The next task is started only when the wait is longer than 5 s or there is none.
void TestTransferManager::errorSteps_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("tries");
    QTest::addColumn<int>("triesAfter");
    QTest::addColumn<int>("delay");
    QTest::addColumn<bool>("startsNext");
    for (const int t : {0, 5})
        QTest::addRow("connection, %d tries", t) << 0 << t << t << 5 << false;
    for (const int t : {6, 10})
        QTest::addRow("connection, %d tries", t) << 0 << t << t << 60 << true;
    for (const int t : {11, 15})
        QTest::addRow("connection, %d tries", t) << 0 << t << t << 300 << true;
    for (const int t : {16, 19})
        QTest::addRow("connection, %d tries", t) << 0 << t << t << 600 << true;
    // A delay of 0 stands for no countdown at all: the task stays in error and its text has no
    // reconnect part.
    QTest::newRow("connection, gives up at 20") << 0 << 20 << 20 << 0 << true;
    // These errors skip the short waits: the counter jumps from 0 to 16, the first count of the
    // 600 s step.
    for (const int error : {1, 2, 3, 4})
        QTest::addRow("error %d", error) << error << 0 << 16 << 600 << true;
    // A transfer error is treated like a connection error: the counter stays as it was and picks
    // the delay, here 5 s for count 2.
    QTest::newRow("transfer") << 5 << 2 << 2 << 5 << false;
}

void TestTransferManager::errorSteps()
{
    QFETCH(int, error);
    QFETCH(int, tries);
    QFETCH(int, triesAfter);
    QFETCH(int, delay);
    QFETCH(bool, startsNext);
    Task *task = addTask(QStringLiteral("failing.bin"), 1000, false, Task::Running);
    // Shows whether the failure moved the queue on: it goes to Starting if so and stays Queued if
    // the failing task is to retry shortly.
    Task *next = addTask(QStringLiteral("next.bin"), 1000, false, Task::Queued);
    // Must be set before the error is handled, because the delay is chosen from it.
    task->setTries(quint8(tries));

    task->manager()->handleError(AbstractProvider::Error(error));

    const QString text = TransferManager::errorText(AbstractProvider::Error(error), QString());
    QCOMPARE(task->status(), int(Task::Error));
    QCOMPARE(int(task->tries()), triesAfter);
    QCOMPARE(next->status(), int(startsNext ? Task::Starting : Task::Queued));
    QCOMPARE(task->manager()->countdownRunning(), delay > 0);
    if (delay > 0) {
        QCOMPARE(secondsLeft(task), qint64(delay));
        QCOMPARE(statusText(task), reconnectText(text, delay));
    } else {
        QCOMPARE(statusText(task), text);
    }
}

// An ending with 400 of 1000 bytes pauses the task and asks for a restart, until the count reaches
// MaxShortEndings. That last ending becomes an error with the long wait and no further restart.
// The failed restarts in between do not clear the count.
void TestTransferManager::shortEndings()
{
    Task *task = failingTask(QStringLiteral("short.bin"), false, Task::Running);
    QSignalSpy restarts(task->manager(), &TransferManager::restart);
    QSignalSpy messages(Tasks::instance(), &Tasks::signalMessage);
    for (int ending = 1; ending < TransferManager::MaxShortEndings; ++ending) {
        // The failed restart of the previous round left the task in error, so it is put back to
        // Running before the next ending.
        task->setStatus(Task::Running);
        task->setTransferred(400);
        task->manager()->handleFinished(true);
        QCOMPARE(task->status(), int(Task::Paused));
        QCOMPARE(restarts.count(), ending);
        // The restart runs at once; it fails here, having no server.
        QTRY_COMPARE(statusText(task), reconnectText(noServerError(), 5));
    }
    task->setStatus(Task::Running);
    task->setTransferred(400);
    task->manager()->handleFinished(true);

    QCOMPARE(task->status(), int(Task::Error));
    QCOMPARE(restarts.count(), TransferManager::MaxShortEndings - 1);
    QCOMPARE(task->tries(), quint8(16));
    QCOMPARE(secondsLeft(task), qint64(600));
    QCOMPARE(statusText(task), reconnectText(QStringLiteral("File is incomplete!"), 600));
    // Gives queued work a chance to run first; without it the checks below could pass merely
    // because a wrong move to the finished list had not happened yet.
    QCoreApplication::processEvents();
    QVERIFY(!task->finishedRow());
    QVERIFY(!task->completedAt().isValid());
    QCOMPARE(messages.count(), 0);
}

// Two things bring the count back to zero: an immediate pause and a complete transfer. Each is
// tried from a count above zero, as the check would prove nothing otherwise.
void TestTransferManager::shortEndingCountClears()
{
    Task *task = addTask(QStringLiteral("clears.bin"), 1000, false, Task::Running);
    TransferManager *manager = task->manager();
    // No restart: the count alone is under test.
    disconnect(manager, &TransferManager::restart, nullptr, nullptr);
    manager->handleFinished(true);
    manager->handleFinished(true);
    QCOMPARE(manager->shortEndings(), 2);
    task->setStatus(Task::Running);
    task->Pause(Task::ImmediatePause);
    QCOMPARE(manager->shortEndings(), 0);

    task->setStatus(Task::Running);
    // Raises the count again after the pause cleared it, so that the completion below has
    // something to clear.
    manager->handleFinished(true);
    task->setStatus(Task::Running);
    task->setTransferred(1000);
    manager->handleFinished(false);
    QCOMPARE(task->status(), int(Task::Done));
    QCOMPARE(manager->shortEndings(), 0);
}

void TestTransferManager::completion()
{
    Task *task = addTask(QStringLiteral("whole.bin"), 1000, false, Task::Running);
    Task *next = addTask(QStringLiteral("after.bin"), 1000, false, Task::Queued);
    QSignalSpy messages(Tasks::instance(), &Tasks::signalMessage);
    // Switched on beforehand so that the check for an inactive task shows that completion switched
    // it off.
    task->setActive(true);
    task->setTransferred(1000);

    task->manager()->handleFinished(false);

    QCOMPARE(task->status(), int(Task::Done));
    QVERIFY(!task->isActive());
    QCOMPARE(statusText(task), QStringLiteral("Downloaded"));
    const auto bar = task->activeRow()
                             ->data(Task::ProgressColumn, Qt::DisplayRole)
                             .value<ItemProgressBar>();
    QCOMPARE(int(bar.percent), 100);
    QVERIFY(bar.done);
    QCOMPARE(messages.count(), 1);
    QCOMPARE(next->status(), int(Task::Starting));
    // The finished row may appear only once the event loop has run, so this waits for it, unlike
    // the checks above, which hold as soon as handleFinished returns.
    QTRY_VERIFY(task->finishedRow());
}

void TestTransferManager::attemptEndCountsItsTime_data()
{
    QTest::addColumn<int>("transferred");
    QTest::addColumn<bool>("failed");
    QTest::newRow("short ending") << 400 << false;
    QTest::newRow("completion") << 1000 << false;
    QTest::newRow("error") << 400 << true;
}

// However soon after the last sample an attempt ends, the time since then counts.
void TestTransferManager::attemptEndCountsItsTime()
{
    QFETCH(int, transferred);
    QFETCH(bool, failed);
    Task *task = addTask(QStringLiteral("brief.bin"), 1000, false, Task::Running);
    disconnect(task->manager(), &TransferManager::restart, nullptr, nullptr);
    // Takes a sample at the present moment, so the time credited later starts from here.
    task->creditActiveTime(TimeSource::current()->currentTimeSeconds());
    // Less than a second on purpose: a count in whole seconds would lose it. The active time is in
    // milliseconds, so the 800 must come back in full.
    m_time->advance(800);
    task->setTransferred(quint64(transferred));
    if (failed)
        task->manager()->handleError(AbstractProvider::TransferError);
    else
        task->manager()->handleFinished(false);
    QCOMPARE(qRound(task->activeTime()), 800);
}

// Commands are listed in the order in which the reports must come. An upload gives one report
// whoever owns the account, while a free download gives one more than a premium one, ahead of the
// common report 8.
void TestTransferManager::reports_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QList<int>>("commands");
    QTest::newRow("upload") << true << 0 << QList<int>{9};
    QTest::newRow("anonymous upload") << true << int(AccountFlag::Anonymous) << QList<int>{9};
    QTest::newRow("free download") << false << 0 << QList<int>{6, 8};
    QTest::newRow("premium download") << false << int(AccountFlag::Premium) << QList<int>{8};
}

void TestTransferManager::reports()
{
    QFETCH(bool, upload);
    QFETCH(int, flags);
    QFETCH(QList<int>, commands);
    sessionRecord.accountFlags = flags;
    sessionRecord.login = QStringLiteral("alice");
    Task *task = addTask(QStringLiteral("report.bin"), 123456, upload, Task::Done);
    const Hashcode *key = task->hashcode();
    const QString server = QString::number(key->serverId());

    const QList<KavroHostPacket> reports = task->manager()->completionReports();

    QCOMPARE(reports.size(), commands.size());
    for (int i = 0; i < reports.size(); ++i) {
        QDataStream in(reports.at(i).data());
        // Has to agree with the version the packet was written with, as it governs how the values
        // are laid out.
        in.setVersion(QDataStream::Qt_5_0);
        quint8 marker = 0, command = 0;
        QUuid id;
        // QDataStream reads a float in double precision by default from Qt 4.6 on, so this takes
        // eight bytes off the stream and not four.
        float version = 0;
        qint32 userId = 0;
        in >> marker >> id >> command >> version >> userId;
        QCOMPARE(int(command), commands.at(i));
        // The fields start out with their expected values. A report that does not carry one leaves
        // it alone, and the common checks at the end hold for it too.
        QString uploader, path = key->path();
        qint64 size = 123456;
        QByteArray digest;
        qint32 serverId = key->serverId();
        QByteArray hashed;
        if (command == 9) {
            in >> size >> digest;
            // Expected digest input for an upload: login, path and server number, joined without
            // separators. Report 8 also has the uploader and the size in it, so the order of the
            // parts matters in both.
            hashed = ("alice" + key->path() + server).toLatin1();
            if (flags & AccountFlag::Anonymous)
                in >> serverId >> path;
        } else if (command == 8) {
            in >> uploader >> size >> digest >> serverId >> path;
            QCOMPARE(uploader, key->uploader());
            hashed = ("alice" + key->uploader() + "123456" + key->path() + server).toLatin1();
        }
        // Command 6 carries nothing after the common header, so its digest stays empty.
        QCOMPARE(digest,
                 command == 6 ? QByteArray()
                              : QCryptographicHash::hash(hashed, QCryptographicHash::Md5));
        QCOMPARE(size, qint64(123456));
        QCOMPARE(serverId, key->serverId());
        QCOMPARE(path, key->path());
        // Together with the check for the end, this proves the packet has exactly these fields: a
        // missing one spoils the status and an extra one leaves bytes unread.
        QCOMPARE(in.status(), QDataStream::Ok);
        QVERIFY(in.atEnd());
    }
}

void TestTransferManager::countdown()
{
    Task *task = addTask(QStringLiteral("wait.bin"), 1000, false, Task::Running);
    QSignalSpy finished(task->manager(), &TransferManager::delayFinished);
    // The text is a pattern whose %1 is replaced by the time left, at once and then as the seconds
    // pass: 65 at the start, 59 after 6 s and 1 after 64 s.
    task->manager()->startDelay(65, Task::Error, QStringLiteral("Wait %1"));
    QCOMPARE(statusText(task), "Wait " + Tools::formatDuration(65));
    m_time->advance(6000);
    QCOMPARE(statusText(task), "Wait " + Tools::formatDuration(59));
    m_time->advance(58000);
    QCOMPARE(statusText(task), "Wait " + Tools::formatDuration(1));
    QCOMPARE(finished.count(), 0);
    // The 65th second ends the wait: the signal comes once and no timer stays behind.
    m_time->advance(1000);
    QCOMPARE(finished.count(), 1);
    QVERIFY(!task->manager()->countdownRunning());
    QCOMPARE(m_time->pendingTimers(), 0);
}

// A pause in the last second of a wait keeps the task paused.
void TestTransferManager::countdownEndsOnStatusChange()
{
    Task *task = addTask(QStringLiteral("paused.bin"), 1000, false, Task::Running);
    QSignalSpy finished(task->manager(), &TransferManager::delayFinished);
    task->manager()->startDelay(3, Task::Awaiting, QStringLiteral("Awaiting %1..."));
    // Half a second before the end, when the last full second has already put 1 in the text.
    m_time->advance(2500);
    task->setStatus(Task::Paused);
    m_time->advance(5000);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(task->status(), int(Task::Paused));
    // The text of the last tick remains, since setStatus alone does not rewrite it here and the
    // ended countdown no longer does.
    QCOMPARE(statusText(task), "Awaiting " + Tools::formatDuration(1) + "...");
    QCOMPARE(m_time->pendingTimers(), 0);
}

void TestTransferManager::newerCountdownEndsOlder()
{
    Task *task = addTask(QStringLiteral("twice.bin"), 1000, false, Task::Running);
    QSignalSpy finished(task->manager(), &TransferManager::delayFinished);
    task->manager()->startDelay(10, Task::Error, QStringLiteral("Old %1"));
    m_time->advance(2000);
    // Two seconds into the old wait, so the new one ends at second 6 and the old one would have
    // ended at second 10.
    task->manager()->startDelay(4, Task::Error, QStringLiteral("New %1"));
    // An extra update by hand must not upset the count: one second later the text still shows 3,
    // and the end is signalled once.
    task->manager()->updateDelay();
    m_time->advance(1000);
    QCOMPARE(statusText(task), "New " + Tools::formatDuration(3));
    m_time->advance(3000);
    QCOMPARE(finished.count(), 1);
    // Goes well past the old deadline, where a surviving first countdown would signal again or
    // write its own text.
    m_time->advance(20000);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(statusText(task), "New " + Tools::formatDuration(1));
}

// The start flag wins over a wait sent along with it, and a wait of zero or less counts as none.
void TestTransferManager::slotReply_data()
{
    QTest::addColumn<bool>("startNow");
    QTest::addColumn<int>("waitSeconds");
    QTest::addColumn<bool>("waits");
    QTest::newRow("start now") << true << 30 << false;
    QTest::newRow("no wait") << false << 0 << false;
    QTest::newRow("negative wait") << false << -5 << false;
    QTest::newRow("wait 30") << false << 30 << true;
}

void TestTransferManager::slotReply()
{
    QFETCH(bool, startNow);
    QFETCH(int, waitSeconds);
    QFETCH(bool, waits);
    Task *task = failingTask(QStringLiteral("slot.bin"), false, Task::Running);
    KavroHostPacket reply = slotAnswer(startNow, waitSeconds);

    task->manager()->handleSlotReply(reply);

    if (waits) {
        QCOMPARE(task->status(), int(Task::Awaiting));
        // The manager waits one second longer than the answer says: 30 becomes 31.
        QCOMPARE(secondsLeft(task), qint64(31));
        QCOMPARE(statusText(task), "Awaiting " + Tools::formatDuration(31) + "...");
    } else {
        // The provider started and, having no server, failed.
        QCOMPARE(task->status(), int(Task::Error));
        QCOMPARE(statusText(task), reconnectText(noServerError(), 5));
    }
}

void TestTransferManager::slotWaitEnds_data()
{
    QTest::addColumn<bool>("otherRunning");
    QTest::newRow("another download runs: back in the queue") << true;
    QTest::newRow("nothing else runs: starts") << false;
}

void TestTransferManager::slotWaitEnds()
{
    QFETCH(bool, otherRunning);
    Task *task = failingTask(QStringLiteral("waiting.bin"), false, Task::Running);
    // One other running download is enough to send the task back to the queue at the end of a slot
    // wait, even with the premium account set in init. A retry is judged differently: retryAtLimit
    // lets a premium download start beside two others.
    Task *other = addTask(
            QStringLiteral("other.bin"), 1000, false, otherRunning ? Task::Running : Task::Paused);
    Task *later = addTask(QStringLiteral("later.bin"), 1000, false, Task::Queued);
    KavroHostPacket reply = slotAnswer(false, 30);
    task->manager()->handleSlotReply(reply);
    // The 30 s of the answer are over but the added second is not, so the task must still be
    // waiting.
    m_time->advance(30000);
    QCOMPARE(task->status(), int(Task::Awaiting));

    m_time->advance(1000);

    if (otherRunning) {
        QCOMPARE(task->status(), int(Task::Queued));
        QCOMPARE(statusText(task), QStringLiteral("Queued"));
        // Once the other is done the queue takes it, from its place ahead of the later one.
        other->setStatus(Task::Done);
        Tasks::instance()->StartNext(false, false);
        QCOMPARE(task->status(), int(Task::Starting));
        QCOMPARE(later->status(), int(Task::Queued));
    } else {
        QCOMPARE(task->status(), int(Task::Error));
        QCOMPARE(statusText(task), reconnectText(noServerError(), 5));
    }
}

// An answer that arrives once the task is paused is dropped, whether it says to start or to wait:
// neither status, text nor countdown changes.
void TestTransferManager::slotReplyAfterPause()
{
    Task *task = failingTask(QStringLiteral("late.bin"), false, Task::Paused);
    for (const bool startNow : {true, false}) {
        KavroHostPacket reply = slotAnswer(startNow, 30);
        task->manager()->handleSlotReply(reply);
        QCOMPARE(task->status(), int(Task::Paused));
        QVERIFY(!task->manager()->countdownRunning());
    }
    QCOMPARE(statusText(task), QStringLiteral("Paused"));
}

// Rows sit on both sides of the limit: a free account runs one download, a premium one three, and
// uploads go up to five. With two others a premium download is the third and starts; with three it
// would be the fourth and is queued. Both ways into a wait must obey the same limits.
void TestTransferManager::retryAtLimit_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("othersRunning");
    QTest::addColumn<bool>("connectionLost");
    QTest::addColumn<bool>("queued");
    const int premium = AccountFlag::Premium;
    for (const bool lost : {false, true}) {
        const char *retry = lost ? "reconnect" : "retry";
        QTest::addRow("%s, free download, another runs: queued", retry)
                << false << 0 << 1 << lost << true;
        QTest::addRow("%s, premium download, two others run: starts", retry)
                << false << premium << 2 << lost << false;
        QTest::addRow("%s, premium download, three others run: queued", retry)
                << false << premium << 3 << lost << true;
        QTest::addRow("%s, upload, four others run: starts", retry)
                << true << 0 << 4 << lost << false;
        QTest::addRow("%s, upload, five others run: queued", retry)
                << true << 0 << 5 << lost << true;
    }
}

// The queue went on while the task waited to retry; its retry keeps within the running limit.
void TestTransferManager::retryAtLimit()
{
    QFETCH(bool, upload);
    QFETCH(int, flags);
    QFETCH(int, othersRunning);
    QFETCH(bool, connectionLost);
    QFETCH(bool, queued);
    sessionRecord.accountFlags = flags;
    Task *task = failingTask(QStringLiteral("retry.bin"), upload, Task::Running);
    // Two ways to make the task wait for a retry: a lost connection, or an error reported by the
    // provider.
    if (connectionLost)
        task->Pause(Task::ConnectionLost);
    else
        task->manager()->handleError(AbstractProvider::FileNotFound);
    // Added only once the task is waiting, so they take up the running places in its absence. They
    // go in the same direction as the task, as downloads and uploads have separate limits.
    for (int i = 0; i < othersRunning; ++i)
        addTask(QStringLiteral("other%1.bin").arg(i), 1000, upload, Task::Running);

    // Reads the wait from the manager, so the test need not know how long each of the two ways
    // makes it.
    m_time->advance(secondsLeft(task) * 1000);

    if (queued) {
        QCOMPARE(task->status(), int(Task::Queued));
        QCOMPARE(statusText(task), QStringLiteral("Queued"));
        QVERIFY(!task->manager()->countdownRunning());
    } else {
        // It started again and, having no server, failed again.
        QCOMPARE(task->status(), int(Task::Error));
        // Only the beginning is compared, because the reconnect delay that follows depends on the
        // tries counted so far.
        QVERIFY(statusText(task).startsWith(QStringLiteral("Connection error")));
    }
}

// The class with Q_OBJECT is defined in a source file and not in a header, so its generated
// meta-object code has to be included after it, below.
QTEST_MAIN(TestTransferManager)
#include "tst_transfermanager.moc"
