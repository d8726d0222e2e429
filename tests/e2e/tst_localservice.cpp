#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include "core/constants.h"
#include "core/fileserverlist.h"
#include "core/hashcode.h"
#include "core/messagewrapping.h"
#include "core/ratecontroller.h"
#include "core/task.h"
#include "core/tools.h"
#include "core/vexoprovider.h"
#include "peerprocess.h"
#include "processstatus.h"
#include "transferfixtures.h"

using namespace TransferFixtures;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool QuarantinedFrees = true;
#elif defined(__has_feature)
constexpr bool QuarantinedFrees = __has_feature(address_sanitizer);
#else
constexpr bool QuarantinedFrees = false;
#endif

// A download request as any client sends it, without the client: the fake service checks none
// of the session's fields.
QByteArray downloadRequest(const Hashcode &key)
{
    QByteArray plain;
    QDataStream out(&plain, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_0);
    out << Transfer::ProtocolByte << Wire::ClientVersion << qint32(1002) << qint8(2)
        << QByteArray(16, 'm') << qint8(FileServerRequestType::Download) << key.size() << qint64(0)
        << QByteArray(16, 'd') << key.path();
    QByteArray frame;
    QDataStream framing(&frame, QIODevice::WriteOnly);
    framing << wrapMessage(plain);
    return frame;
}

// How a client that keeps failing leaves a download: before any data, after a little, or after
// reading slowly for a while; each leaves data unread, so its system resets the connection.
enum class Leaving { AtOnce, MidStream, AfterSlowReads };

void failingDownload(const QString &address, const QByteArray &request, Leaving leaving)
{
    QTcpSocket socket;
    // A small buffer, so that what the client leaves unread backs up to the service.
    socket.setReadBufferSize(64 << 10);
    socket.connectToHost(address.section(':', 0, 0), quint16(address.section(':', 1).toUInt()));
    if (!socket.waitForConnected(5000))
        return;
    socket.write(request);
    socket.waitForBytesWritten(5000);
    const bool slow = leaving == Leaving::AfterSlowReads;
    const int reads = leaving == Leaving::AtOnce ? 0 : slow ? 10 : 2;
    for (int i = 0; i < reads; ++i) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(5000))
            break;
        socket.read(4096);
        if (slow)
            QTest::qWait(10);
    }
    socket.abort();
}

// What a client asks of a stored stream.
enum class StreamRequest { Upload, Download, Info, Delete };

} // namespace

Q_DECLARE_METATYPE(StreamRequest)

// The bundled local service as its user meets it: what it stores outlives it and is served
// again after a restart or a crash, and clients that keep failing neither bring it down nor
// make it hoard memory.
class TestLocalService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void storeOutlivesRestart_data();
    void storeOutlivesRestart();
    void unfinishedUploadResumesAfterCrash();
    void uploadCutInItsPaddingResumes_data();
    void uploadCutInItsPaddingResumes();
    void linkInTheStoreLeftAlone();
    void requestsLeaveLinksAlone_data();
    void requestsLeaveLinksAlone();
    void survivesFailingClients();
    void accountsAsTheReadmeNamesThem_data();
    void accountsAsTheReadmeNamesThem();

private:
    // The file's contents as a download of key gets them from the file server now.
    QByteArray download(const QString &key, const QString &name);
    // Logs in as account at the service, after the client leaves the one it is connected to.
    static bool logInAt(const PeerProcess &service, PeerProcess &current, const QString &account);

    PeerProcess m_login;
    QTemporaryDir m_dir;
};

void TestLocalService::initTestCase()
{
    AbstractProvider::registerMetaTypes();
    QVERIFY(m_dir.isValid());
    QVERIFY(startService(m_login));
    QVERIFY(logIn(QStringLiteral("premium")));
}

void TestLocalService::cleanup()
{
    RateController::instance()->setUploadLimit(0);
}

QByteArray TestLocalService::download(const QString &key, const QString &name)
{
    Task task;
    task.setId(2);
    task.hashcode()->parse(key);
    VexoProvider provider(&task, true);
    const QString target = m_dir.filePath(name);
    QFile::remove(target);
    const QString remote = task.hashcode()->path();
    if (!run(provider, [&] { provider.DownloadFile(remote, target); }).finished)
        return QByteArray();
    return readFile(target);
}

void TestLocalService::storeOutlivesRestart_data()
{
    QTest::addColumn<bool>("crash");
    QTest::newRow("stopped") << false;
    QTest::newRow("killed") << true;
}

// The file and the time its upload ended come back after the restart; the test's store goes
// with its service.
void TestLocalService::storeOutlivesRestart()
{
    QFETCH(bool, crash);
    QString store;
    {
        PeerProcess server;
        useFileServer(startFileServer(server, {}));
        const QByteArray data = pattern(100000, 3);
        const QString key = uploadFile(m_dir.path(), QStringLiteral("kept.bin"), data);
        QVERIFY(!key.isEmpty());
        Task task;
        task.hashcode()->parse(key);
        task.setId(3);
        VexoProvider info(&task, false);
        const auto uploadEnded = [&] {
            return run(info, [&] { info.GetFileInfo(task.hashcode()->path()); }).finished
                    ? info.fileInfo().value(2)
                    : -1;
        };
        const qint64 ended = uploadEnded();
        QVERIFY(ended > 0);

        server.stop(crash);
        const QString address = startFileServer(server, {});
        QVERIFY(!address.isEmpty());
        useFileServer(address);
        QVERIFY(download(key, QStringLiteral("kept.down")) == data);
        QCOMPARE(uploadEnded(), ended);
        store = server.storeFolder();
        QVERIFY(QFileInfo(store).isDir());
    }
    QVERIFY(!QFileInfo::exists(store));
}

// An upload cut by the service's crash resumes after its restart at a chunk's start, and the
// file downloads whole.
void TestLocalService::unfinishedUploadResumesAfterCrash()
{
    PeerProcess server;
    useFileServer(startFileServer(server, {}));
    const QByteArray data = pattern(400000, 4);
    const QString source = m_dir.filePath(QStringLiteral("cut.bin"));
    QVERIFY(writeFile(source, data));
    Task upload;
    QVERIFY(prepareTask(upload, data.size(), QStringLiteral("cut.bin")));
    const QString remote = upload.hashcode()->path();
    VexoProvider uploader(&upload, true);
    // Slow, so that the data are still on their way at the crash.
    RateController::instance()->setUploadLimit(100 << 10);
    QSignalSpy failed(&uploader, &AbstractProvider::error);
    const QMetaObject::Connection send = connect(
            &uploader, &AbstractProvider::connected, [&] { uploader.UploadFile(source, remote); });
    uploader.start();
    QCOMPARE(server.waitFor(QStringLiteral("fs-upload ")), QStringLiteral("fs-upload 0"));
    // The crash comes when the stored stream ends inside a chunk, a few chunks in.
    const auto stored = [&] {
        qint64 size = 0;
        for (const QFileInfo &file : QDir(server.storeFolder()).entryInfoList(QDir::Files))
            size = qMax(size, file.size());
        return size;
    };
    QTRY_VERIFY_WITH_TIMEOUT(
            stored() > 2 * Transfer::ChunkSize && stored() % Transfer::ChunkSize != 0, WaitMs);
    server.stop(true);
    QVERIFY(!failed.isEmpty() || failed.wait(WaitMs));
    disconnect(send);

    const QString address = startFileServer(server, {});
    QVERIFY(!address.isEmpty());
    useFileServer(address);
    RateController::instance()->setUploadLimit(0);
    QVERIFY(runUpload(uploader, source).finished);
    const qint64 held = server.waitFor(QStringLiteral("fs-upload ")).section(' ', 1).toLongLong();
    QVERIFY2(held > 0 && held % Transfer::ChunkSize == 0, qPrintable(QString::number(held)));
    QVERIFY(download(upload.hashcode()->toString(), QStringLiteral("cut.down")) == data);
}

void TestLocalService::uploadCutInItsPaddingResumes_data()
{
    QTest::addColumn<int>("padding");
    QTest::newRow("before the padding") << 0;
    QTest::newRow("inside the padding") << 16;
    QTest::newRow("all of it, the end unseen") << Transfer::PaddingUnit;
}

// A file of whole chunks ends in a run of a chunk and its padding: a stream the service kept
// with a part of that padding but no end resumes at the run's start and downloads whole.
void TestLocalService::uploadCutInItsPaddingResumes()
{
    QFETCH(int, padding);
    PeerProcess server;
    useFileServer(startFileServer(server, {}));
    const QByteArray data = pattern(3 * Transfer::ChunkSize, 6);
    const QString name = QStringLiteral("whole chunks.bin");
    const QString key = uploadFile(m_dir.path(), name, data);
    QVERIFY(!key.isEmpty());
    server.stop(false);
    QDir store(server.storeFolder());
    QVERIFY(store.remove(QStringLiteral("times.txt")));
    const QStringList streams = store.entryList(QDir::Files);
    QCOMPARE(streams.size(), 1);
    QVERIFY(QFile(store.filePath(streams.first())).resize(data.size() + padding));

    useFileServer(startFileServer(server, {}));
    Task upload;
    upload.setId(1);
    QVERIFY(upload.hashcode()->parse(key));
    VexoProvider uploader(&upload, true);
    QVERIFY(runUpload(uploader, m_dir.filePath(name)).finished);
    QCOMPARE(server.waitFor(QStringLiteral("fs-upload ")),
             QStringLiteral("fs-upload %1").arg(2 * Transfer::ChunkSize));
    QVERIFY(download(key, QStringLiteral("whole chunks.down")) == data);
}

// A link named like a stream, left in the store as if by an upload the service did not see
// end, is neither followed nor cut: the file it points at stays as it was.
void TestLocalService::linkInTheStoreLeftAlone()
{
    PeerProcess server;
    const QByteArray outside = pattern(40000, 7);
    const QString target = m_dir.filePath(QStringLiteral("outside.bin"));
    QVERIFY(writeFile(target, outside));
    const QString name(40, QLatin1Char('a'));
    const QString link = QDir(server.storeFolder()).filePath(name);
    QVERIFY(QFile::link(target, link));
    QVERIFY(!startFileServer(server, {}).isEmpty());
    QCOMPARE(QFileInfo(target).size(), outside.size());
    QVERIFY(readFile(target) == outside);
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(server.waitFor(QStringLiteral("store-left ")),
             QStringLiteral("store-left %1 not a regular file").arg(name));
}

void TestLocalService::requestsLeaveLinksAlone_data()
{
    QTest::addColumn<StreamRequest>("request");
    // The linked file's size: short of the upload's, so that writing through the link would
    // add to it; enough for the download, so that following the link would serve it.
    QTest::addColumn<int>("linkedSize");
    QTest::addColumn<AbstractProvider::Error>("error");
    const int whole = 2 * Transfer::ChunkSize + Transfer::PaddingUnit;
    QTest::newRow("upload") << StreamRequest::Upload << 1000 << AbstractProvider::UnknownError;
    QTest::newRow("download") << StreamRequest::Download << whole << AbstractProvider::FileNotFound;
    QTest::newRow("file information")
            << StreamRequest::Info << whole << AbstractProvider::FileNotFound;
    QTest::newRow("delete") << StreamRequest::Delete << whole << AbstractProvider::FileNotFound;
}

// A link named like a stream, made in the store while the service runs, is never followed:
// each request fails as for a missing file, and the file it points at stays as it was.
void TestLocalService::requestsLeaveLinksAlone()
{
    QFETCH(StreamRequest, request);
    QFETCH(int, linkedSize);
    QFETCH(AbstractProvider::Error, error);
    PeerProcess server;
    useFileServer(startFileServer(server, {}));
    const QString source = m_dir.filePath(QStringLiteral("linked.bin"));
    QVERIFY(writeFile(source, pattern(2 * Transfer::ChunkSize, 8)));
    const QString target = m_dir.filePath(QStringLiteral("linked.down"));
    QFile::remove(target);
    Task task;
    QVERIFY(prepareTask(task, 2 * Transfer::ChunkSize, QStringLiteral("linked.bin")));
    const QString remote = task.hashcode()->path();
    const QByteArray outside = pattern(linkedSize, 9);
    const QString linked = m_dir.filePath(QStringLiteral("outside.bin"));
    QVERIFY(writeFile(linked, outside));
    const QString name = QString::fromLatin1(
            QCryptographicHash::hash(remote.toUtf8(), QCryptographicHash::Sha1).toHex());
    const QString link = QDir(server.storeFolder()).filePath(name);
    QVERIFY(QFile::link(linked, link));

    VexoProvider provider(&task, true);
    const Outcome outcome = run(provider, [&] {
        if (request == StreamRequest::Upload)
            provider.UploadFile(source, remote);
        else if (request == StreamRequest::Download)
            provider.DownloadFile(remote, target);
        else if (request == StreamRequest::Info)
            provider.GetFileInfo(remote);
        else
            provider.DeleteFile(remote, QStringLiteral("linked.bin"), QStringLiteral("key"), 1, 0);
    });
    QVERIFY(outcome.ended);
    QVERIFY(!outcome.finished);
    QCOMPARE(outcome.error, error);
    QVERIFY(readFile(linked) == outside);
    QCOMPARE(QFileInfo(target).size(), 0);
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(server.waitFor(QStringLiteral("store-left ")),
             QStringLiteral("store-left %1 not a regular file").arg(name));
}

// Clients that ask for a large file and go, over and over, as a download into a full disk
// retries: the service goes on answering, serves the file whole, and holds a bounded amount
// per connection.
void TestLocalService::survivesFailingClients()
{
    PeerProcess server;
    const QString address = startFileServer(server, {});
    QVERIFY(!address.isEmpty());
    useFileServer(address);
    const QByteArray data = pattern(16 << 20, 5);
    const QString key = uploadFile(m_dir.path(), QStringLiteral("large.bin"), data);
    QVERIFY(!key.isEmpty());
    Hashcode hashcode;
    QVERIFY(hashcode.parse(key));
    const QByteArray request = downloadRequest(hashcode);
    const qint64 before = processStatusKiB(server.processId(), "VmRSS");
    QVERIFY(before > 0);

    QElapsedTimer loop;
    loop.start();
    int clients = 0;
    for (; loop.elapsed() < 4000; ++clients)
        failingDownload(address, request, Leaving(clients % 3));
    QVERIFY(download(key, QStringLiteral("large.down")) == data);
    const qint64 peak = processStatusKiB(server.processId(), "VmHWM");
    qInfo("%d failing clients; the service's memory: %lld KiB before, at most %lld KiB",
          clients,
          before,
          peak);
    // A connection holds a few pieces of the file at most: one that held all of it would pass
    // this. The sanitizer's quarantine keeps freed memory, so there the figure says nothing.
    if (!QuarantinedFrees)
        QVERIFY2(peak - before < data.size() / 2 / 1024,
                 qPrintable(QString::number(peak - before)));
}

bool TestLocalService::logInAt(const PeerProcess &service,
                               PeerProcess &current,
                               const QString &account)
{
    QSettings *settings = Tools::instance()->settings();
    settings->setValue(QStringLiteral("Connection/LoginHost"), service.address());
    settings->setValue(QStringLiteral("Connection/LSPort"), service.port(0));
    // A login sent before the client saw the drop goes again on its next connection.
    current.command(QStringLiteral("drop"));
    return logIn(account);
}

void TestLocalService::accountsAsTheReadmeNamesThem_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<int>("download");
    QTest::addColumn<int>("upload");
    QTest::newRow("anonymous") << "anonymous" << 200 << 100;
    QTest::newRow("free") << "free" << 500 << 200;
    QTest::newRow("premium") << "premium" << 0 << 0;
}

// The service as the README's first run starts it, on ports of the system's choosing: each
// account logs in with the speed limits that the README's table names for it.
void TestLocalService::accountsAsTheReadmeNamesThem()
{
    QFETCH(QString, account);
    QFETCH(int, download);
    QFETCH(int, upload);
    QFile readme(QStringLiteral(KAVRO_SOURCE_DIR "/README.md"));
    QVERIFY(readme.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString row = QString::fromUtf8(readme.readAll())
                                .section(QStringLiteral("\n| `%1` |").arg(account), 1)
                                .section(QLatin1Char('\n'), 0, 0);
    const QString figures = download > 0
            ? QStringLiteral("%1 KB/s down and %2 KB/s up").arg(download).arg(upload)
            : QStringLiteral("no speed limit");
    QVERIFY2(row.contains(figures), qPrintable(row));

    PeerProcess bundled;
    QVERIFY(bundled.startBundled(
            {"--login-ports", "0", "--file-server-port", "0", "--web-port", "0"}));
    QVERIFY(logInAt(bundled, m_login, account));
    QVERIFY(!bundled.waitFor(QStringLiteral("login %1 1 ").arg(account)).isEmpty());
    const FileServerList *servers = FileServerList::instance();
    const int downloadLimit = servers->accountDownloadLimit();
    const int uploadLimit = servers->accountUploadLimit();
    QVERIFY(logInAt(m_login, bundled, QStringLiteral("premium")));
    QCOMPARE(downloadLimit, download);
    QCOMPARE(uploadLimit, upload);
}

QTEST_MAIN(TestLocalService)
#include "tst_localservice.moc"
