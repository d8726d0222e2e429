/*
 * Tests the provider against a fake file server and, where a round trip could hide a mistake,
 * against the stored bytes themselves. Most tests write a local file, prepare a task whose key
 * names the remote path, and run one operation at a time through a VexoProvider, then check both
 * the outcome and the server's log. The log is shared by many tests, so they count its lines
 * before and after. Because init points the client back at the working server, a test may switch
 * to a faulty one and leave it so. Changed timeouts and an emptied server list last beyond a
 * provider, so the tests that alter them restore them before checking results.
 */
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include "aesreference.h"
#include "core/constants.h"
#include "core/fileserverentry.h"
#include "core/fileserverlist.h"
#include "core/hashcode.h"
#include "core/messagewrapping.h"
#include "core/ratecontroller.h"
#include "core/task.h"
#include "core/tools.h"
#include "core/vexoprovider.h"
#include "keytextfixtures.h"
#include "peerprocess.h"
#include "silentport.h"
#include "transferfixtures.h"

using namespace TransferFixtures;

namespace {

// Copies the raw key or IV into an array of its own, which stays valid after the source is gone.
// The caller vouches for the size.
QByteArray bytes(const quint8 *data, int size)
{
    return QByteArray(reinterpret_cast<const char *>(data), size);
}

// Every run of the stream decrypted on its own, the CBC chain starting from the IV each time:
// runs of a chunk, the last one the rest of the file with its padding.
QByteArray decryptRuns(const QByteArray &wire,
                       qint64 size,
                       const QByteArray &key,
                       const QByteArray &iv)
{
    QByteArray plain;
    // The loop counts the file's bytes and not the longer stream, so the padding never starts a
    // run of its own. With chunks of 16384, a file of 50000 gives runs at 0, 16384, 32768 and
    // 49152, the last one taking the remaining 848 bytes and 16 of padding.
    for (qint64 at = 0; at < size; at += Transfer::ChunkSize) {
        // The comparison includes equality, so a file of exactly one chunk is a single last run
        // that carries its padding with it.
        const bool last = size - at <= Transfer::ChunkSize;
        plain += aesReference(wire.mid(int(at), last ? -1 : Transfer::ChunkSize), key, false, iv);
    }
    return plain;
}

// The file in which the fake server stored its last upload.
QString storedFile(const PeerProcess &peer)
{
    // Without such a line the result is an empty path. The name is cut after the first " file="
    // and decoded, since the server writes it percent-encoded to keep the log line readable.
    const QStringList lines = peer.lines().filter(QRegularExpression("^fs-stored "));
    const QString field = lines.isEmpty() ? QString() : lines.last().section(" file=", 1);
    return QUrl::fromPercentEncoding(field.toLatin1());
}

} // namespace

class TestVexoProvider : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void roundTrip_data();
    void roundTrip();
    void storedStream_data();
    void storedStream();
    void infoAndDelete();
    void uploadTakesTheKeysSize_data();
    void uploadTakesTheKeysSize();
    void uploadResumePoint_data();
    void uploadResumePoint();
    void badAnswers_data();
    void badAnswers();
    void portsInOrder();
    void silentPortGivesWay();
    void deleteWithoutPasswordSendsNothing();
    void fileInTheWayMarksOneAttempt();
    void silentServer_data();
    void silentServer();
    void requestLeavesAnIdleControllerAtOnce();

private:
    // Switches the client to a server with these faults and returns its address, which is empty
    // when the server could not be started.
    QString serverWith(const QStringList &faults);

    PeerProcess m_peer;
    QString m_server;
    // Keyed by the fault options joined with spaces. The processes are children of the test
    // object, which deletes them.
    QMap<QString, PeerProcess *> m_faultyServers;
    QTemporaryDir m_dir;
};

void TestVexoProvider::initTestCase()
{
    AbstractProvider::registerMetaTypes();
    QVERIFY(login(m_peer));
    m_server = currentFileServer();
}

void TestVexoProvider::init()
{
    // Runs before each test function and each data row, so no test inherits the server that the
    // one before it switched to.
    useFileServer(m_server);
}

// A file server of its own for every set of faults, started once.
QString TestVexoProvider::serverWith(const QStringList &faults)
{
    const QString key = faults.join(' ');
    // A reference to the map's slot, which is null for a new key; assigning through it below
    // stores the process in the map.
    PeerProcess *&peer = m_faultyServers[key];
    if (!peer) {
        peer = new PeerProcess(this);
        // The address is kept on the process itself, so later calls with the same faults find it
        // without a second start.
        peer->setProperty("address", startFileServer(*peer, faults));
    }
    const QString address = peer->property("address").toString();
    // The switch happens on later calls too, because init has put the client back on the working
    // server in the meantime.
    if (!address.isEmpty())
        useFileServer(address);
    return address;
}

void TestVexoProvider::roundTrip_data()
{
    // The column limited becomes the provider's second constructor argument for the download; the
    // upload always passes true.
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<bool>("limited");
    const qint64 large = 20 << 20;
    // The sizes sit around the edges where the format changes: 31 and 32 for the padding, 16383 to
    // 16385 for a run, and 1048583, which is 7 bytes more than 1 MiB.
    const QList<qint64> sizes{1, 31, 32, 100, 16383, 16384, 16385, 32768, 50000, 1048583};
    const auto add = [](const char *kind, qint64 size, const QStringList &faults, bool limited) {
        QTest::addRow("%s %lld%s", kind, size, limited ? "" : " plain")
                << size << faults << limited;
    };
    for (qint64 size : sizes)
        add("whole", size, {}, true);
    add("whole", large, {}, true);
    // A plain socket hands the downloading provider every small read as it comes.
    for (qint64 size : sizes) {
        add("bytes", size, {"--fs-segment", "1"}, false);
        add("odd", size, {"--fs-segment", "4099"}, false);
    }
    add("bytes", 50000, {"--fs-segment", "1"}, true);
    add("odd", 1048583, {"--fs-segment", "7"}, true);
    // Single bytes for the whole 20 MiB would mean some 20 million small pieces, so the small
    // segments begin only at 20931520, for the last 40000 bytes of the file and its padding.
    const QString nearTheEnd = QString::number(large - 40000);
    add("bytes near the end", large, {"--fs-segment", "1", "--fs-segment-from", nearTheEnd}, false);
    for (qint64 size : {1, 16384, 50000})
        add("one write", size, {"--fs-one-write"}, true);
    // The last run is a whole one in the first size and a short one in the second.
    for (qint64 size : {32768, 50000})
        add("bad padding", size, {"--fs-bad-padding"}, true);
    // The connection closes right behind the data, so what has arrived but is not yet read must
    // still reach the file, with and without the limit.
    for (qint64 size : {1, 16384, 32768, 50000, 1048583}) {
        add("closed after the last byte", size, {"--fs-close-after-data"}, true);
        add("closed after the last byte", size, {"--fs-close-after-data"}, false);
    }
}

void TestVexoProvider::roundTrip()
{
    QFETCH(qint64, size);
    QFETCH(QStringList, faults);
    QFETCH(bool, limited);
    // This comes before the upload, so the file is stored on the same faulty server from which the
    // download fetches it.
    if (!faults.isEmpty())
        QVERIFY(!serverWith(faults).isEmpty());
    const QByteArray data = pattern(size);
    const QString source = m_dir.filePath(QStringLiteral("up-%1").arg(QTest::currentDataTag()));
    QVERIFY(writeFile(source, data));

    Task upload;
    QVERIFY(prepareTask(upload, size, "up"));
    VexoProvider uploader(&upload, true);
    const QString remote = upload.hashcode()->path();
    QVERIFY(runUpload(uploader, source).finished);
    QCOMPARE(upload.transferred(), quint64(size));

    Task download;
    copyTask(upload, download);
    VexoProvider downloader(&download, limited);
    const QString target = m_dir.filePath(QStringLiteral("down-%1").arg(QTest::currentDataTag()));
    // Padding that does not decrypt loses none of the file's bytes and adds none.
    if (faults.contains("--fs-bad-padding"))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ends without valid padding"));
    const Outcome got = run(downloader, [&] { downloader.DownloadFile(remote, target); });
    QVERIFY(got.finished);
    QVERIFY(got.dataSent);
    // The padding is not counted, although it came over the wire.
    QCOMPARE(download.transferred(), quint64(size));
    QVERIFY(readFile(target) == data);
}

void TestVexoProvider::storedStream_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("legacy");
    // Sizes on both sides of the padding unit and of a run. A size that is a multiple of the unit
    // gets a whole unit of padding more.
    for (qint64 size : {1, 31, 32, 33, 16383, 16384, 16385, 50000})
        QTest::addRow("%lld", size) << size << false;
    for (qint64 size : {100, 16384})
        QTest::addRow("version c %lld", size) << size << true;
}

// The fake server keeps the stream as it came and never decrypts it, so round trips cannot
// tell a wrong key or wrong padding. Here the stored stream is read back by the format's rules
// with the key text's key and IV and a cipher of our own.
void TestVexoProvider::storedStream()
{
    QFETCH(qint64, size);
    QFETCH(bool, legacy);
    const QByteArray data = pattern(size, 5);
    const QString source = m_dir.filePath(QStringLiteral("stored %1").arg(QTest::currentDataTag()));
    QVERIFY(writeFile(source, data));
    Task task;
    if (legacy) {
        // An old key text is built by hand here. The path contains the size, so the rows do not
        // share a remote file.
        KeyTextFixtures::OldKey old;
        old.size = size;
        old.path = QStringLiteral("old/%1").arg(70000000 + size);
        old.serverId = ServerId;
        // This branch does not go through prepareTask, so the task gets its id here.
        task.setId(1);
        QVERIFY(task.hashcode()->parse(KeyTextFixtures::oldKeyText(old)));
    } else {
        QVERIFY(prepareTask(task, size, "stored"));
    }
    const int stored = m_peer.count("fs-stored ");
    VexoProvider uploader(&task, true);
    const QString remote = task.hashcode()->path();
    QVERIFY(run(uploader, [&] { uploader.UploadFile(source, remote); }).finished);
    // The client may finish before the server's line is read. Without this wait, storedFile could
    // return the file of an earlier row.
    QTRY_COMPARE_WITH_TIMEOUT(m_peer.count("fs-stored "), stored + 1, WaitMs);

    const QByteArray wire = readFile(storedFile(m_peer));
    // Between 1 and a whole unit, never 0. With a unit of 32, a size of 50000 gives 16, a size of
    // 1 gives 31 and a size of 16384 gives 32.
    const int padding = Transfer::PaddingUnit - int(size % Transfer::PaddingUnit);
    QCOMPARE(qint64(wire.size()), size + padding);
    const Hashcode *hashcode = task.hashcode();
    // A legacy key is derived from the path and the hash modifier, whereas the newer one is taken
    // as the hashcode holds it.
    const QByteArray key = legacy
            ? KeyTextFixtures::legacyKey(hashcode->path(), hashcode->hashModifier())
            : bytes(hashcode->key(), 32);
    const QByteArray iv = legacy ? QByteArray(16, '\0') : bytes(hashcode->iv(), 16);
    const QByteArray plain = decryptRuns(wire, size, key, iv);
    // Checked apart from the padding, so a failure here points to the key, the IV or the cutting
    // into runs.
    QVERIFY(plain.left(int(size)) == data);
    // Each padding byte holds the length of the padding, so 16 bytes of padding are sixteen bytes
    // of value 16.
    QCOMPARE(plain.mid(int(size)), QByteArray(padding, char(padding)));
}

void TestVexoProvider::infoAndDelete()
{
    const QString source = m_dir.filePath("info");
    QVERIFY(writeFile(source, pattern(5000)));
    Task task;
    QVERIFY(prepareTask(task, 5000, "info"));
    // Set before the upload, so that the later deletion finds it in the task; the server's log
    // must show it in the request.
    task.setPassword("secret");
    VexoProvider provider(&task, true);
    const QString remote = task.hashcode()->path();
    QVERIFY(runUpload(provider, source).finished);

    QVERIFY(run(provider, [&] { provider.GetFileInfo(remote); }).finished);
    // The server knows only the padded stream: 5000 % 32 is 8, so 24 bytes are added and it
    // reports 5024.
    QCOMPARE(provider.fileInfo().value(0), qint64(5000 + 32 - 5000 % 32));
    QVERIFY(run(provider, [&] { provider.DeleteFile(remote, "info", QString(), 1, 0); }).finished);
    QVERIFY(!m_peer.waitFor("fs-delete 1 " + remote + " secret").isEmpty());
    // Asking again shows that the file is really gone, not merely that the deletion was answered.
    const Outcome gone = run(provider, [&] { provider.GetFileInfo(remote); });
    QVERIFY(!gone.finished);
    QCOMPARE(gone.error, AbstractProvider::FileNotFound);
}

void TestVexoProvider::uploadTakesTheKeysSize_data()
{
    QTest::addColumn<int>("fileSize");
    QTest::newRow("grown") << 60000;
    QTest::newRow("shrunk") << 40000;
}

// The key names a size: a larger file goes as it was when the key was made, a smaller one is
// not the file the key names.
void TestVexoProvider::uploadTakesTheKeysSize()
{
    QFETCH(int, fileSize);
    // Lies between the two file sizes, so one row has 10000 bytes too many and the other 10000 too
    // few.
    const int keySize = 50000;
    const QByteArray data = pattern(fileSize);
    const QString source = m_dir.filePath(QStringLiteral("sized-%1").arg(fileSize));
    QVERIFY(writeFile(source, data));
    Task upload;
    QVERIFY(prepareTask(upload, keySize, "sized"));
    VexoProvider uploader(&upload, true);
    const QString remote = upload.hashcode()->path();
    // Taken before the upload, so that the shrunk file can be shown to fail without a request.
    const int requests = m_peer.count("fs-upload ");
    const Outcome sent = runUpload(uploader, source);
    if (fileSize < keySize) {
        QCOMPARE(sent.error, AbstractProvider::LocalOpenError);
        QCOMPARE(m_peer.count("fs-upload "), requests);
        return;
    }
    QVERIFY(sent.finished);
    Task download;
    copyTask(upload, download);
    VexoProvider downloader(&download, true);
    const QString target = m_dir.filePath(QStringLiteral("sized-down-%1").arg(fileSize));
    QVERIFY(run(downloader, [&] { downloader.DownloadFile(remote, target); }).finished);
    // Only the first 50000 of the 60000 bytes travel, and the rest of the grown file must not
    // appear in the download.
    QVERIFY(readFile(target) == data.left(keySize));
}

void TestVexoProvider::uploadResumePoint_data()
{
    // What the server claims to hold already. 49200 is 48 bytes past the run boundary at 49152 and
    // cannot be continued; -16384 is a multiple of a run and still no valid place. A claim of the
    // file's size or more leaves nothing to send, so the upload counts as finished.
    QTest::addColumn<qint64>("held");
    QTest::addColumn<bool>("complete");
    QTest::newRow("negative") << qint64(-16384) << false;
    QTest::newRow("inside a run") << qint64(1000) << false;
    QTest::newRow("inside the last run") << qint64(49200) << false;
    QTest::newRow("the whole file") << qint64(50000) << true;
    QTest::newRow("beyond the file") << qint64(70000) << true;
}

// The request names no offset, so a server's place that is no run boundary cannot be mended by
// starting over: the attempt fails and sends nothing.
void TestVexoProvider::uploadResumePoint()
{
    QFETCH(qint64, held);
    QFETCH(bool, complete);
    PeerProcess server;
    const QString address = startFileServer(server, {"--fs-held", QString::number(held)});
    QVERIFY(!address.isEmpty());
    useFileServer(address);
    const QString source = m_dir.filePath("held");
    QVERIFY(writeFile(source, pattern(50000)));
    Task task;
    QVERIFY(prepareTask(task, 50000, "held"));
    VexoProvider uploader(&task, true);
    const Outcome outcome
            = run(uploader, [&] { uploader.UploadFile(source, task.hashcode()->path()); });
    QVERIFY(outcome.ended);
    QCOMPARE(outcome.finished, complete);
    // Holds for both outcomes: a refused place sends nothing, and neither does a file the server
    // already has.
    QVERIFY(!outcome.dataSent);
    if (!complete) {
        QCOMPARE(outcome.error, AbstractProvider::TransferError);
        // The message must name the server's figure, as that is what explains the failure.
        QVERIFY(uploader.errorString().contains(QString::number(held)));
    }
    // The server's own count confirms that not a single byte of the file arrived.
    QCOMPARE(server.waitFor("fs-upload-end "), QString("fs-upload-end 0"));
}

void TestVexoProvider::badAnswers_data()
{
    QTest::addColumn<QStringList>("faults");
    // Downloads and uploads are checked against transferError, deletion and file information
    // against otherError. Status 3, for example, is FileIncomplete for the first pair and
    // UnknownError for the second.
    QTest::addColumn<AbstractProvider::Error>("transferError");
    QTest::addColumn<AbstractProvider::Error>("otherError");
    // A status reply carries no text; a reply that could not be read is described.
    QTest::addColumn<bool>("described");
    const auto status = [](int code) { return QStringList{"--fs-status", QString::number(code)}; };
    QTest::newRow("not found") << status(2) << AbstractProvider::FileNotFound
                               << AbstractProvider::FileNotFound << false;
    QTest::newRow("incomplete") << status(3) << AbstractProvider::FileIncomplete
                                << AbstractProvider::UnknownError << false;
    QTest::newRow("transfer failed") << status(4) << AbstractProvider::TransferError
                                     << AbstractProvider::UnknownError << false;
    QTest::newRow("failure") << status(255) << AbstractProvider::UnknownError
                             << AbstractProvider::UnknownError << false;
    QTest::newRow("unknown") << status(7) << AbstractProvider::UnknownError
                             << AbstractProvider::UnknownError << false;
    QTest::newRow("oversized reply")
            << QStringList{"--fs-oversized"} << AbstractProvider::ConnectionError
            << AbstractProvider::ConnectionError << true;
}

// Downloads and uploads have their own errors; deletion and file information know only
// "not found" and failure.
void TestVexoProvider::badAnswers()
{
    QFETCH(QStringList, faults);
    QFETCH(AbstractProvider::Error, transferError);
    QFETCH(AbstractProvider::Error, otherError);
    QFETCH(bool, described);
    QVERIFY(!serverWith(faults).isEmpty());
    const QString source = m_dir.filePath("status");
    QVERIFY(writeFile(source, pattern(100)));
    Task task;
    QVERIFY(prepareTask(task, 100, "status"));
    // A deletion without a password is refused before it reaches the server, so its row would
    // never meet the bad answer.
    task.setPassword("secret");
    const QString remote = task.hashcode()->path();
    const QString target = m_dir.filePath(QStringLiteral("status %1").arg(QTest::currentDataTag()));
    // Pairs of an operation and the error it must end with. The functions take the provider as an
    // argument because the loop makes a new one for each, so an error text cannot carry over from
    // the operation before.
    const QList<QPair<std::function<void(VexoProvider &)>, AbstractProvider::Error>> operations{
            {[&](VexoProvider &p) { p.DownloadFile(remote, target); }, transferError},
            {[&](VexoProvider &p) { p.UploadFile(source, remote); }, transferError},
            {[&](VexoProvider &p) { p.DeleteFile(remote, "status", QString(), 1, 0); }, otherError},
            {[&](VexoProvider &p) { p.GetFileInfo(remote); }, otherError}};
    for (const auto &operation : operations) {
        VexoProvider provider(&task, true);
        const Outcome outcome = run(provider, [&] { operation.first(provider); });
        QVERIFY(outcome.ended);
        QVERIFY(!outcome.finished);
        QCOMPARE(outcome.error, operation.second);
        QCOMPARE(!provider.errorString().isEmpty(), described);
        // A failed operation must also release the task, which the next provider in the loop uses
        // again.
        QVERIFY(!task.isActive());
    }
}

void TestVexoProvider::portsInOrder()
{
    // The setting differs from the ports in the address, so its place in the list can be told:
    // after the address's own 5000 and 5001 and before the fixed fallbacks.
    Tools::instance()->settings()->setValue("Connection/FSPort", 8080);
    QString host;
    QList<quint16> expected{5000,
                            5001,
                            8080,
                            47624,
                            44949,
                            41119,
                            27030,
                            15003,
                            9922,
                            8553,
                            8000,
                            5075,
                            587,
                            465,
                            80};
    QCOMPARE(VexoProvider::portList("files.invalid:5000,5001", &host), expected);
    QCOMPARE(host, QString("files.invalid"));

    // Two ports nobody listens on come first; the server's own port is the setting's.
    const QString serverHost = m_server.section(':', 0, 0);
    const quint16 serverPort = quint16(m_server.section(':', 1).toUInt());
    QList<quint16> closed;
    for (int i = 0; i < 2; ++i) {
        // Listening on port 0 lets the system choose a free port. The probe closes when it goes
        // out of scope at the end of the pass, and its number is left as a port with no listener.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress(serverHost), 0));
        closed.append(probe.serverPort());
    }
    Tools::instance()->settings()->setValue("Connection/FSPort", serverPort);
    // The server's real port is left out of the address, so the provider can reach it only by
    // failing on both closed ports and moving on to the setting.
    useFileServer(QStringLiteral("%1:%2,%3").arg(serverHost).arg(closed[0]).arg(closed[1]));
    Task task;
    QVERIFY(prepareTask(task, 100, "ports"));
    VexoProvider provider(&task, true);
    QSignalSpy connected(&provider, &AbstractProvider::connected);
    provider.start();
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, WaitMs);
    QCOMPARE(provider.socket()->peerPort(), serverPort);
    // The setting must still name the port that worked once the connection is up.
    QCOMPARE(Tools::instance()->settings()->value("Connection/FSPort").toInt(), int(serverPort));
}

// A port that never answers counts as failed once its deadline passes, long before the system
// would give up on it.
void TestVexoProvider::silentPortGivesWay()
{
    const QString serverHost = m_server.section(':', 0, 0);
    const quint16 serverPort = quint16(m_server.section(':', 1).toUInt());
    // Must outlive the connection attempt, since the port has to stay silent and not turn into a
    // closed one that fails at once.
    SilentPort silent(serverHost);
    QVERIFY(silent.port() != 0);
    Tools::instance()->settings()->setValue("Connection/FSPort", serverPort);
    useFileServer(QStringLiteral("%1:%2").arg(serverHost).arg(silent.port()));
    // The timeout is static and so applies to providers made later too; it is shortened to keep
    // the test quick.
    VexoProvider::setConnectTimeout(300);
    Task task;
    QVERIFY(prepareTask(task, 100, "silent port"));
    VexoProvider provider(&task, true);
    QSignalSpy connected(&provider, &AbstractProvider::connected);
    QSignalSpy failed(&provider, &AbstractProvider::error);
    QElapsedTimer clock;
    clock.start();
    provider.start();
    // The result is kept and checked only after the timeout is restored: a failing QVERIFY returns
    // from the function and would leave 300 ms in force for the tests that follow.
    const bool done
            = QTest::qWaitFor([&] { return !connected.isEmpty() || !failed.isEmpty(); }, 10000);
    VexoProvider::setConnectTimeout(Transfer::ConnectTimeoutMs);
    QVERIFY(done);
    // Giving up on one port is not a failure of the provider as long as another port is left.
    QCOMPARE(failed.count(), 0);
    QCOMPARE(provider.socket()->peerPort(), serverPort);
    // Less than the deadline would mean that the silent port was never tried.
    QVERIFY(clock.elapsed() >= 300);
}

void TestVexoProvider::deleteWithoutPasswordSendsNothing()
{
    FileServerEntry entry;
    // The entry holds its address in wrapped form, so the plain one is wrapped first.
    entry.address = wrapMessage(m_server.toUtf8());
    // Works without a task: the server is given to Connect directly and no task can supply a
    // password.
    VexoProvider provider(nullptr, false);
    QSignalSpy connected(&provider, &AbstractProvider::connected);
    QSignalSpy failed(&provider, &AbstractProvider::error);
    QSignalSpy finished(&provider, &AbstractProvider::finished);
    provider.Connect(&entry);
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, WaitMs);
    // Counted once the connection is up, so what follows can be put down to the two calls below.
    const int requests = m_peer.count("fs-request ");
    const QString deleteRequest = QStringLiteral("fs-request %1 3").arg(ServerId);
    const int deletes = m_peer.count(deleteRequest);
    provider.DeleteFile("/files/11/KavroUploads/f1", "name", QString(), 3, 0);
    // No event loop runs between the call and this check, so the error has to be raised inside
    // DeleteFile itself.
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).value<AbstractProvider::Error>(), AbstractProvider::UnknownError);
    // The next request is the first thing the server hears on this connection.
    provider.GetFileInfo("/files/11/KavroUploads/f1");
    // One of the two is the failure above; the other is the end of the information request,
    // whether the server knows the file or not.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count() + failed.count(), 2, WaitMs);
    // Exactly one request arrived, and the next check shows that it was not the deletion.
    QCOMPARE(m_peer.count("fs-request "), requests + 1);
    QCOMPARE(m_peer.count(deleteRequest), deletes);
}

// A file in the way marks only the attempt that met it: the next one, on a server list that no
// longer holds the key's server, fails as a connection does, which the task retries.
void TestVexoProvider::fileInTheWayMarksOneAttempt()
{
    Task download;
    QVERIFY(prepareTask(download, 5000, "in-the-way"));
    const QString target = m_dir.filePath(QStringLiteral("in-the-way"));
    QVERIFY(writeFile(target, pattern(100)));
    VexoProvider provider(&download, true);
    const QString remote = download.hashcode()->path();
    const auto fetch = [&] { provider.DownloadFile(remote, target); };
    QCOMPARE(run(provider, fetch).error, AbstractProvider::LocalOpenError);
    // The path of the file in the way is kept beside the error, so the caller can tell which file
    // stopped the attempt.
    QCOMPARE(provider.existingFile(), target);

    // An empty list leaves the provider no server for the key, so the second attempt fails on the
    // connection.
    FileServerList::instance()->load(QByteArray());
    const Outcome retried = run(provider, fetch);
    // The login fills the list again for the tests that follow.
    QVERIFY(logIn(QStringLiteral("free")));
    QVERIFY(retried.ended);
    QCOMPARE(retried.error, AbstractProvider::ConnectionError);
    // The file still lies there, but this attempt did not fail because of it, so the path from the
    // first one must be cleared.
    QCOMPARE(provider.existingFile(), QString());
}

void TestVexoProvider::silentServer_data()
{
    QTest::addColumn<bool>("upload");
    QTest::newRow("download") << false;
    QTest::newRow("upload") << true;
}

// A server that takes the request and never answers must not hold the transfer for ever.
void TestVexoProvider::silentServer()
{
    QFETCH(bool, upload);
    QVERIFY(!serverWith({"--fs-no-reply"}).isEmpty());
    // Shortened for the test and static like the connect timeout, so it is set back right after
    // the run and before the first check can leave the function.
    VexoProvider::setReplyTimeout(500);
    const QString source = m_dir.filePath("silent");
    QVERIFY(writeFile(source, pattern(100)));
    Task task;
    QVERIFY(prepareTask(task, 100, "silent"));
    VexoProvider provider(&task, true);
    const QString remote = task.hashcode()->path();
    const QString target = m_dir.filePath("silent-down");
    const Outcome outcome = run(provider, [&] {
        if (upload)
            provider.UploadFile(source, remote);
        else
            provider.DownloadFile(remote, target);
    });
    VexoProvider::setReplyTimeout(Transfer::ReplyTimeoutMs);
    QVERIFY(outcome.ended);
    QCOMPARE(outcome.error, AbstractProvider::ConnectionError);
    // No status came from the server, so the provider has to supply the text itself.
    QVERIFY(!provider.errorString().isEmpty());
    QVERIFY(!task.isActive());
}

// Every transfer starts with a request: through an idle controller it must not wait for a pass
// interval, or each transfer starts up to an interval late.
void TestVexoProvider::requestLeavesAnIdleControllerAtOnce()
{
    FileServerEntry entry;
    entry.address = wrapMessage(m_server.toUtf8());
    // The second argument sends the traffic through the rate controller, which is the part under
    // test.
    VexoProvider provider(nullptr, true);
    // Stays -1 until the timer has fired, so a measured 0 can be told from no measurement.
    qint64 waiting = -1;
    connect(&provider, &AbstractProvider::connected, &provider, [&] {
        provider.GetFileInfo("/files/11/KavroUploads/f1");
        // Half an interval: the controller's pass, if it runs at once, comes first.
        QTimer::singleShot(RateController::PassInterval / 2, &provider, [&] {
            // Bytes still waiting here would mean that the request was held back for the next
            // pass.
            waiting = provider.socket()->bytesToWrite();
        });
    });
    // Longer than an interval since the last pass of an earlier test.
    QTest::qWait(60);
    provider.Connect(&entry);
    // The wait ends once the timer has taken its reading; the value itself is judged afterwards,
    // so a late request shows the number of bytes left.
    QTRY_VERIFY_WITH_TIMEOUT(waiting >= 0, WaitMs);
    QCOMPARE(waiting, qint64(0));
}

QTEST_MAIN(TestVexoProvider)
#include "tst_vexoprovider.moc"
