/*
 * Runs the transfer queue against a peer service and checks both ends: task states and status
 * texts on this side, and the lines the service logs on the other. Two tests bypass the queue and
 * send host requests directly, so that the later ones can rely on the service's verdicts. The rest
 * add tasks through m_files, wait for them, then compare files and logged lines. All tests share
 * one service, its growing log and the current login, so a test that counts lines first notes
 * where the log ends. Start-up registers the meta types, starts the service and logs in, in that
 * order.
 */
#include <QCryptographicHash>
#include <QtTest>

#include "core/abstractprovider.h"
#include "core/constants.h"
#include "core/hashcode.h"
#include "core/kavrohostclient.h"
#include "core/task.h"
#include "core/tools.h"
#include "peerprocess.h"
#include "queuefixtures.h"

using namespace QueueFixtures;

namespace {
// Upper bound in milliseconds for a single wait, not a delay: the waits end as soon as their
// condition holds. Larger batches get twice as much.
const int WaitMs = 20000;

// Returns the 16 raw bytes, as the packets carry them; comparisons with the service's text lines
// need toHex() first.
QByteArray md5(const QString &text)
{
    return QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Md5);
}

// The defaults cannot pass for a grant: a granted slot has waitSeconds 0, an unanswered request
// keeps -1.
struct SlotReply
{
    bool answered = false;
    bool startNow = false;
    qint32 waitSeconds = -1;
};

// The answer's own address pairs the request, so a late answer finds nothing to write to.
SlotReply askForSlot()
{
    SlotReply answer;
    KavroHostClient *host = KavroHostClient::instance();
    host->Request(&answer,
                  KavroHostPacket(HostCommand::RequestDownloadSlot),
                  [&answer](KavroHostPacket &reply) {
                      // The reply starts with a byte that is of no interest here, but it has to be
                      // read, or the flag and the seconds would be taken from the wrong offsets.
                      quint8 unused = 0;
                      reply >> unused >> answer.startNow >> answer.waitSeconds;
                      answer.answered = true;
                  });
    // qWaitFor keeps the event loop running, which lets the callback fire. It returns the
    // predicate's last value, so a timeout leaves answered false.
    answer.answered = QTest::qWaitFor([&answer] { return answer.answered; }, WaitMs);
    // Has to come before the return, because the callback holds a reference to this local
    // variable.
    host->RemoveRequests(&answer);
    return answer;
}

// Uses the program's own duration format, so the tests depend on the number of seconds and not on
// how it is written.
QString awaitingText(int seconds)
{
    return QStringLiteral("Awaiting %1...").arg(Tools::formatDuration(seconds));
}

} // namespace

class TestQueue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void serviceChecksReports();
    void serviceRefusesSlots();
    void queueRunsWithinLimits();
    void refusedSlotCountsDown();
    void pauseInLastSecondStaysPaused();
    void completionReports_data();
    void completionReports();

private:
    PeerProcess m_peer;
    TransferFiles m_files;
};

void TestQueue::initTestCase()
{
    AbstractProvider::registerMetaTypes();
    QVERIFY(startService(m_peer));
    // A failed check here makes QtTest skip all test functions. The name given is also the login
    // that goes into the digests below.
    QVERIFY(logIn("free"));
}

// QtTest calls this after each test function and each data row, even a failed one, so no task is
// carried into the next.
void TestQueue::cleanup()
{
    clearTasks();
}

void TestQueue::cleanupTestCase()
{
    clearTasks();
}

// The checks the queue tests lean on: a digest the service recomputes is told apart from a
// wrong one, and fields that run short or long are noticed.
void TestQueue::serviceChecksReports()
{
    const QString path = "KavroUploads/f1";
    const QString uploader = "someone";
    KavroHostClient *host = KavroHostClient::instance();
    // The digest is taken over login, uploader, size, path and server number joined without
    // separators, here "freesomeone5000KavroUploads/f111". The packet orders them differently: the
    // server number goes before the path.
    KavroHostPacket good(HostCommand::DownloadFinished);
    good << uploader << qint64(5000) << md5("free" + uploader + "5000" + path + "11") << qint32(11)
         << path;
    host->Request(this, good);
    QString line = m_peer.waitFor("download-finished ");
    QCOMPARE(field(line, "check"), QString("ok"));
    QCOMPARE(field(line, "fields"), QString("ok"));
    QCOMPARE(field(line, "login"), QString("free"));
    QCOMPARE(field(line, "uploader"), uploader);
    QCOMPARE(field(line, "size"), QString("5000"));
    QCOMPARE(field(line, "server"), QString("11"));
    QCOMPARE(field(line, "path"), path);

    KavroHostPacket wrong(HostCommand::DownloadFinished);
    // The size sent is 5001 while the digest still covers 5000, so the recomputed digest must
    // differ.
    wrong << uploader << qint64(5001) << md5("free" + uploader + "5000" + path + "11") << qint32(11)
          << path;
    host->Request(this, wrong);
    line = m_peer.waitFor("download-finished ");
    QCOMPARE(field(line, "check"), QString("bad"));

    KavroHostPacket upload(HostCommand::UploadFinished);
    // The server number is one field more than the service expects after this login's upload,
    // hence "long". The digest is only echoed as hex and not judged.
    upload << qint64(77) << md5("free" + path + "11") << qint32(11);
    host->Request(this, upload);
    line = m_peer.waitFor("upload-finished ");
    QCOMPARE(field(line, "size"), QString("77"));
    QCOMPARE(field(line, "md5"), QString(md5("free" + path + "11").toHex()));
    QCOMPARE(field(line, "check"), QString("none"));
    QCOMPARE(field(line, "fields"), QString("long"));

    KavroHostPacket notice(HostCommand::DownloadNotice);
    host->Request(this, notice);
    QCOMPARE(field(m_peer.waitFor("download-notice "), "fields"), QString("ok"));
}

void TestQueue::serviceRefusesSlots()
{
    const SlotReply first = askForSlot();
    QVERIFY(first.answered);
    QVERIFY(first.startNow);
    QCOMPARE(first.waitSeconds, 0);
    // Refuse the next two requests with a wait of 7 seconds, then grant again.
    m_peer.command("slot-wait 7 2");
    for (int i = 0; i < 2; ++i) {
        const SlotReply refused = askForSlot();
        QVERIFY(refused.answered);
        QVERIFY(!refused.startNow);
        QCOMPARE(refused.waitSeconds, 7);
    }
    // The third request shows that the refusals are used up, so the following tests start with a
    // service that grants slots.
    const SlotReply last = askForSlot();
    QVERIFY(last.answered);
    QVERIFY(last.startNow);
}

// Uploads first (so that the files exist), then their downloads queued together with more
// uploads: one download at a time for an account without premium, at most five uploads.
void TestQueue::queueRunsWithinLimits()
{
    // Created before the first task, so that the peaks cover the whole run.
    RunningWatch watch;
    QList<Task *> uploads;
    for (int i = 0; i < 4; ++i)
        uploads << m_files.addUpload(QStringLiteral("first-%1.bin").arg(i), 30000 + i * 7001);
    // Checked first because the next lines dereference the tasks.
    QVERIFY(!uploads.contains(nullptr));
    QCOMPARE(uploads.first()->status(), int(Task::Starting));
    for (int i = 1; i < uploads.size(); ++i)
        QCOMPARE(uploads[i]->status(), int(Task::Queued));
    QVERIFY(waitAllDone(uploads, WaitMs * 2));

    // The order matters below: indexes 0 to 3 are downloads, 4 and 5 the new uploads, one of them
    // a single byte long.
    QList<Task *> mixed;
    for (const Task *upload : uploads)
        mixed << m_files.addDownload(upload);
    mixed << m_files.addUpload("second-0.bin", 16384) << m_files.addUpload("second-1.bin", 1);
    QVERIFY(!mixed.contains(nullptr));
    QVERIFY(waitAllDone(mixed, WaitMs * 2));
    QVERIFY(watch.maxDownloads() <= 1);
    QVERIFY(watch.maxUploads() <= 5);

    // These two files can be fetched only now that their uploads are done.
    QList<Task *> checks{m_files.addDownload(mixed[4]), m_files.addDownload(mixed[5])};
    QVERIFY(waitAllDone(checks, WaitMs));
    for (const Task *download : mixed.mid(0, 4) + checks) {
        QVERIFY2(m_files.matches(download), qPrintable(download->hashcode()->fileName()));
        // The finished row comes on the next pass of the event loop.
        QTRY_VERIFY_WITH_TIMEOUT(download->finishedRow(), WaitMs);
    }
}

void TestQueue::refusedSlotCountsDown()
{
    Task *upload = m_files.addUpload("refused.bin", 20000);
    QVERIFY(waitAllDone({upload}, WaitMs));
    m_peer.command("slot-wait 1 1");
    // Taken before the download is added, so that both of its slot replies fall after the mark.
    const int mark = m_peer.lines().size();
    Task *download = m_files.addDownload(upload);
    TextWatch watch(download);
    QTRY_COMPARE_WITH_TIMEOUT(download->status(), int(Task::Awaiting), WaitMs);
    QVERIFY(waitAllDone({download}, WaitMs));
    QVERIFY(m_files.matches(download));

    // The wait is the host's seconds plus one, counted down in the status column.
    const QStringList texts = watch.texts();
    // A wait of 1 second from the host must show as 2 and then 1. A missing text has index -1, so
    // the second check fails for a missing text as well as for a wrong order.
    const int two = texts.indexOf(awaitingText(2));
    QVERIFY2(two >= 0, qPrintable(texts.join(" | ")));
    QVERIFY2(texts.indexOf(awaitingText(1)) > two, qPrintable(texts.join(" | ")));
    QCOMPARE(linesSince(m_peer, mark, {"slot-reply"}),
             QStringList({"slot-reply wait 1", "slot-reply start 0"}));
}

// The countdown's last tick finds the task paused: the wait is over but nothing starts.
void TestQueue::pauseInLastSecondStaysPaused()
{
    Task *upload = m_files.addUpload("paused.bin", 20000);
    QVERIFY(waitAllDone({upload}, WaitMs));
    m_peer.command("slot-wait 1 1");
    const int mark = m_peer.lines().size();
    Task *download = m_files.addDownload(upload);
    // The text for 1 second means that only the final tick is left.
    QTRY_COMPARE_WITH_TIMEOUT(statusColumn(download), awaitingText(1), WaitMs);
    download->Pause();
    QTRY_COMPARE_WITH_TIMEOUT(download->status(), int(Task::Paused), WaitMs);
    QCOMPARE(statusColumn(download), QString("Paused"));
    // Longer than the second that remained, so a countdown that went on to start the task would
    // have shown by now.
    QTest::qWait(2500);
    QCOMPARE(download->status(), int(Task::Paused));
    QCOMPARE(statusColumn(download), QString("Paused"));
    // The refusal is the only reply: no second slot request was made and no transfer announced
    // itself.
    QCOMPARE(linesSince(m_peer, mark, {"slot-reply", "download-notice"}),
             QStringList({"slot-reply wait 1"}));

    // Resuming sets the status first and then starts the task. The single refusal is already
    // spent, so this time the download goes through.
    download->setStatus(Task::Starting);
    download->Start();
    QVERIFY(waitAllDone({download}, WaitMs));
    QVERIFY(m_files.matches(download));
}

void TestQueue::completionReports_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QStringList>("downloadEvents");
    const QStringList free{"slot-reply", "download-notice", "download-notice", "download-finished"};
    QTest::newRow("free") << "free" << free;
    QTest::newRow("premium") << "premium" << QStringList{"download-notice", "download-finished"};
    QTest::newRow("anonymous") << "anonymous" << free;
}

// Which reports follow a transfer, in order, and that their fields and digests are right: the
// download's notice at its start comes from the file transfer, the one at its end from the
// queue, and only an account without premium asks for a slot and sends the second.
void TestQueue::completionReports()
{
    QFETCH(QString, login);
    QFETCH(QStringList, downloadEvents);
    // The login stays in force after the row ends; each row therefore sets its own.
    QVERIFY(logIn(login));
    int mark = m_peer.lines().size();
    Task *upload = m_files.addUpload(login + "-report.bin", 33333);
    QVERIFY(waitAllDone({upload}, WaitMs));
    // The report may reach the log after the task counts as done, so wait for the line before
    // reading it.
    QTRY_COMPARE_WITH_TIMEOUT(linesSince(m_peer, mark, {"upload-finished"}).size(), 1, WaitMs);
    const Hashcode *key = upload->hashcode();
    const QString path = key->path();
    QString line = linesSince(m_peer, mark, {"upload-finished"}).first();
    QCOMPARE(field(line, "login"), login);
    QCOMPARE(field(line, "size"), QString("33333"));
    QCOMPARE(field(line, "md5"), QString(md5(login + path + "11").toHex()));
    QCOMPARE(field(line, "fields"), QString("ok"));
    // Only the anonymous upload is checked for a server number and path, and with them the service
    // can verify the digest itself.
    if (login == "anonymous") {
        QCOMPARE(field(line, "check"), QString("ok"));
        QCOMPARE(field(line, "server"), QString("11"));
        QCOMPARE(field(line, "path"), path);
    }

    mark = m_peer.lines().size();
    Task *download = m_files.addDownload(upload);
    QVERIFY(waitAllDone({download}, WaitMs));
    const QStringList prefixes{"slot-reply", "download-notice", "download-finished"};
    // The finished report is the last one expected; once it is there, the lines before it can be
    // collected in one go.
    QTRY_COMPARE_WITH_TIMEOUT(linesSince(m_peer, mark, {"download-finished"}).size(), 1, WaitMs);
    const QStringList lines = linesSince(m_peer, mark, prefixes);
    // Only the first word of each line is kept: "slot-reply start 0" becomes "slot-reply".
    QStringList events;
    for (const QString &l : lines)
        events << l.section(' ', 0, 0);
    QCOMPARE(events, downloadEvents);
    // The comparison above has just established that the last line is the finished report.
    line = lines.last();
    QCOMPARE(field(line, "login"), login);
    QCOMPARE(field(line, "uploader"), key->uploader());
    QCOMPARE(field(line, "size"), QString("33333"));
    QCOMPARE(field(line, "server"), QString("11"));
    QCOMPARE(field(line, "path"), path);
    QCOMPARE(field(line, "check"), QString("ok"));
    QCOMPARE(field(line, "fields"), QString("ok"));
    for (const QString &l : lines.filter("download-notice"))
        QCOMPARE(field(l, "fields"), QString("ok"));
}

// The moc include below is needed because a class with Q_OBJECT is defined in a .cpp file; without
// it the meta-object code would be missing at link time.
QTEST_MAIN(TestQueue)
#include "tst_queue.moc"
