/*
 * Runs uploads and downloads against a peer process that can drop or stall the connection after a
 * given number of bytes, and compares the offsets in its log with the expected resume points. A
 * test prepares an upload task, copies it into a download task for the same remote file, and
 * drives a provider for each. Tests that need a fault start a server of their own and switch the
 * client to it, while the existing-file test switches back to the server saved at login. Resume
 * points are multiples of 16384, the length of a whole run.
 */
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "core/hashcode.h"
#include "core/task.h"
#include "core/taskpart.h"
#include "core/vexoprovider.h"
#include "peerprocess.h"
#include "transferfixtures.h"

using namespace TransferFixtures;

// Transfers that are interrupted, resumed or stopped, and files that are already there.
class TestTransferResume : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void resumeAfterDrop_data();
    void resumeAfterDrop();
    void existingFile_data();
    void existingFile();
    void stopStalledDownload_data();
    void stopStalledDownload();

private:
    // Uploads a new file of `size` bytes to the server in use; its key goes into `task`.
    bool upload(Task &task, const QByteArray &data, const QString &name);
    // Starts `server` misbehaving as `option` says from `after` bytes on and uses it.
    static bool useFaultyServer(PeerProcess &server, const QString &option, qint64 after);

    PeerProcess m_peer;
    QString m_server;
    QTemporaryDir m_dir;
};

void TestTransferResume::initTestCase()
{
    AbstractProvider::registerMetaTypes();
    QVERIFY(login(m_peer));
    m_server = currentFileServer();
}

bool TestTransferResume::useFaultyServer(PeerProcess &server, const QString &option, qint64 after)
{
    // The caller owns the process and must keep it alive for as long as transfers use its address.
    const QString address = startFileServer(server, {option, QString::number(after)});
    // The client stays on its former server when the start fails, and the caller learns of it from
    // the result.
    if (!address.isEmpty())
        useFileServer(address);
    return !address.isEmpty();
}

bool TestTransferResume::upload(Task &task, const QByteArray &data, const QString &name)
{
    const QString source = m_dir.filePath(name + "-source");
    if (!writeFile(source, data) || !prepareTask(task, data.size(), name))
        return false;
    // The provider lives only inside this call, so the result is taken after runUpload has waited
    // for the end of the transfer.
    VexoProvider provider(&task, true);
    return runUpload(provider, source).finished;
}

void TestTransferResume::resumeAfterDrop_data()
{
    // The server drops the connection after dropAfter bytes of the stream, and the two resume
    // columns hold the offset that the second request must carry. A part of a run is thrown away:
    // with 20000 bytes only one whole run of 16384 counts, and with 600000 bytes 36 runs, which is
    // 589824.
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("dropAfter");
    QTest::addColumn<qint64>("uploadResume");
    QTest::addColumn<qint64>("downloadResume");
    // -1: the bytes that came before the drop complete the download.
    QTest::newRow("before any data") << qint64(50000) << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("inside a run") << qint64(50000) << qint64(20000) << qint64(16384)
                                  << qint64(16384);
    QTest::newRow("on a run boundary")
            << qint64(50000) << qint64(32768) << qint64(32768) << qint64(32768);
    QTest::newRow("inside the last run")
            << qint64(50000) << qint64(49500) << qint64(49152) << qint64(49152);
    // The stream is longer than the file: 50000 bytes take 16 bytes of padding and end at 50016,
    // so a drop at 50008 cuts only the padding. The upload has to send its last run again from
    // 49152, but the download already holds the whole file.
    QTest::newRow("inside the padding")
            << qint64(50000) << qint64(50008) << qint64(49152) << qint64(-1);
    // A size that is a multiple of 32 still gets 32 bytes of padding, so this stream ends at
    // 32800. The second run counts as whole only with its padding, which puts the upload back to
    // 16384.
    QTest::newRow("inside the padding of a whole run")
            << qint64(32768) << qint64(32780) << qint64(16384) << qint64(-1);
    QTest::newRow("large") << qint64(1048583) << qint64(600000) << qint64(589824) << qint64(589824);
}

// Each direction drops once, the next attempt resumes where the whole runs end.
void TestTransferResume::resumeAfterDrop()
{
    QFETCH(qint64, size);
    QFETCH(qint64, dropAfter);
    QFETCH(qint64, uploadResume);
    QFETCH(qint64, downloadResume);
    // A new process for the row, so its log holds only this row's requests and its drops are still
    // to come.
    PeerProcess server;
    QVERIFY(useFaultyServer(server, "--fs-drop-after", dropAfter));
    const QByteArray data = pattern(size);
    const QString name = QStringLiteral("drop-%1-%2").arg(size).arg(dropAfter);
    const QString source = m_dir.filePath(name + "-source");
    QVERIFY(writeFile(source, data));

    Task up;
    QVERIFY(prepareTask(up, size, name));
    VexoProvider uploader(&up, true);
    const QString remote = up.hashcode()->path();
    // Both attempts go through the same provider and the same task, which is what makes the second
    // one a resumption.
    const auto sendFile = [&] { uploader.UploadFile(source, remote); };
    // The client may have handed all its bytes over before the server dropped them.
    QVERIFY(run(uploader, sendFile).ended);
    QVERIFY(!server.waitFor("fs-drop upload").isEmpty());
    QVERIFY(run(uploader, sendFile).finished);
    // The first line belongs to the attempt that was dropped and the second to the one that
    // resumed.
    QCOMPARE(server.waitFor("fs-upload "), QString("fs-upload 0"));
    QCOMPARE(server.waitFor("fs-upload "), QStringLiteral("fs-upload %1").arg(uploadResume));
    // The download starts only after the server has reported the file as stored.
    QVERIFY(!server.waitFor("fs-stored").isEmpty());

    Task down;
    copyTask(up, down);
    VexoProvider downloader(&down, true);
    const QString target = m_dir.filePath(name + "-target");
    const auto fetchFile = [&] { downloader.DownloadFile(remote, target); };
    const Outcome first = run(downloader, fetchFile);
    QVERIFY(first.ended);
    // A drop inside the padding still finishes the download at the first attempt, as no byte of
    // the file is missing.
    QCOMPARE(first.finished, downloadResume < 0);
    if (!first.finished) {
        QCOMPARE(first.error, AbstractProvider::ConnectionError);
        QVERIFY(run(downloader, fetchFile).finished);
    }
    QCOMPARE(server.count("fs-drop download"), 1);
    QCOMPARE(server.waitFor("fs-download "), QString("fs-download 0"));
    if (downloadResume >= 0)
        QCOMPARE(server.waitFor("fs-download "),
                 QStringLiteral("fs-download %1").arg(downloadResume));
    // A download that was complete before the drop must not send a second request.
    QCOMPARE(server.count("fs-download "), downloadResume < 0 ? 1 : 2);
    // The count is that of the file's bytes: neither the padding nor the part of a run that came
    // twice may be in it.
    QCOMPARE(down.transferred(), quint64(size));
    QVERIFY(readFile(target) == data);
}

void TestTransferResume::existingFile_data()
{
    // The column wrote decides whether the task claims the file before the download, and
    // requestedFrom is the offset the server must see, with -1 for no request at all.
    QTest::addColumn<bool>("wrote");
    QTest::addColumn<int>("existingSize");
    QTest::addColumn<bool>("ownBytes");
    QTest::addColumn<int>("requestedFrom");
    // A task that wrote the file before resumes it, from a whole run.
    QTest::newRow("own partial file") << true << 50000 << true << 49152;
    QTest::newRow("own whole runs") << true << 49152 << true << 49152;
    // Nothing is left to fetch, so the download finishes without asking the server.
    QTest::newRow("own complete file") << true << 100000 << true << -1;
    // A task that never did leaves a file it finds there alone.
    QTest::newRow("unrelated partial file") << false << 50000 << false << -1;
    QTest::newRow("unrelated file of the size") << false << 100000 << false << -1;
}

void TestTransferResume::existingFile()
{
    QFETCH(bool, wrote);
    QFETCH(int, existingSize);
    QFETCH(bool, ownBytes);
    QFETCH(int, requestedFrom);
    // Other tests leave the client on a faulty server of their own, which is gone by now.
    useFileServer(m_server);
    const QByteArray data = pattern(100000);
    Task up;
    QVERIFY(upload(up, data, QStringLiteral("existing-%1").arg(QTest::currentDataTag())));

    const QString target
            = m_dir.filePath(QStringLiteral("existing %1").arg(QTest::currentDataTag()));
    const QByteArray existing = ownBytes ? data.left(existingSize) : pattern(existingSize, 77);
    QVERIFY(writeFile(target, existing));
    Task down;
    copyTask(up, down);
    // The claim is what tells the task's own partial file from one that merely lies at the target
    // path, and it has to be made before the download opens the file.
    if (wrote)
        down.claimLocalFile(TaskPart::ofPath(target));
    VexoProvider downloader(&down, true);
    // The peer serves several rows and its log keeps growing, so requests are counted from here.
    const int requests = m_peer.count("fs-download ");
    // The provider seeks back only when the file ends inside a run, which here is the row with
    // 50000 bytes: 50000 - 49152 = 848. Expecting the message in other rows would fail them.
    if (requestedFrom >= 0 && requestedFrom != existingSize)
        QTest::ignoreMessage(QtDebugMsg,
                             "POSSIBLE DATA CORRUPTION; Seeking by 848 from 50000 to 49152");
    const Outcome outcome
            = run(downloader, [&] { downloader.DownloadFile(up.hashcode()->path(), target); });
    QVERIFY(outcome.ended);
    // A file the task did not write must stay byte for byte as it was, and the refusal must come
    // before a request goes out.
    if (!ownBytes) {
        QCOMPARE(outcome.error, AbstractProvider::LocalOpenError);
        QVERIFY(readFile(target) == existing);
        QCOMPARE(m_peer.count("fs-download "), requests);
        return;
    }
    QVERIFY(outcome.finished);
    // The complete file finishes without data on the wire, which tells it from a resumed one.
    QCOMPARE(outcome.dataSent, requestedFrom >= 0);
    QVERIFY(readFile(target) == data);
    QCOMPARE(down.transferred(), quint64(data.size()));
    // The fake's log line may come after the bytes it sent.
    QTRY_COMPARE(m_peer.count("fs-download "), requests + (requestedFrom >= 0 ? 1 : 0));
    if (requestedFrom >= 0)
        QCOMPARE(m_peer.lines().filter("fs-download ").last(),
                 QStringLiteral("fs-download %1").arg(requestedFrom));
}

void TestTransferResume::stopStalledDownload_data()
{
    // Bytes of the stream after which the server goes quiet while leaving the connection open.
    QTest::addColumn<qint64>("stallAfter");
    QTest::newRow("after the reply") << qint64(0);
    QTest::newRow("inside a run") << qint64(20000);
}

// The server goes quiet, so no data event would ever carry the stop out.
void TestTransferResume::stopStalledDownload()
{
    QFETCH(qint64, stallAfter);
    PeerProcess server;
    QVERIFY(useFaultyServer(server, "--fs-stall-after", stallAfter));
    Task up;
    // The upload goes to the stalling server as well, since the download has to find the file
    // there; it must still finish.
    QVERIFY(upload(up, pattern(100000), QStringLiteral("stall-%1").arg(stallAfter)));

    Task down;
    copyTask(up, down);
    VexoProvider downloader(&down, true);
    // The signals are watched by hand because the stop has to fall in the middle of the transfer.
    // The spies come before start so that they miss nothing.
    QSignalSpy stopped(&downloader, &AbstractProvider::stopped);
    QSignalSpy failed(&downloader, &AbstractProvider::error);
    QSignalSpy finished(&downloader, &AbstractProvider::finished);
    const QString target = m_dir.filePath(QStringLiteral("stall-%1").arg(stallAfter));
    connect(&downloader, &AbstractProvider::connected, &downloader, [&] {
        downloader.DownloadFile(up.hashcode()->path(), target);
    });
    downloader.start();
    // The stop is requested only once the server is quiet, the provider is downloading and the
    // whole runs are counted. Stopping earlier would test a transfer that still has data events to
    // come.
    QVERIFY(!server.waitFor("fs-stall").isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(downloader.state(), int(VexoProvider::StateDownloading), WaitMs);
    // Integer division drops the started run: 20000 / 16384 * 16384 is 16384, and a stall after 0
    // bytes leaves 0.
    QTRY_COMPARE_WITH_TIMEOUT(down.transferred(), quint64(stallAfter / 16384 * 16384), WaitMs);
    downloader.requestStop();
    QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 10000);
    // A requested stop is neither a failure nor a completion, so it must be reported by its own
    // signal alone.
    QCOMPARE(failed.count(), 0);
    QCOMPARE(finished.count(), 0);
    QVERIFY(!down.isActive());
    QCOMPARE(downloader.state(), int(VexoProvider::StateClosed));
}

QTEST_MAIN(TestTransferResume)
#include "tst_transferresume.moc"
