#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "core/fileserverlist.h"
#include "core/hashcode.h"
#include "core/kavrohostclient.h"
#include "core/task.h"
#include "core/tools.h"
#include "core/userauth.h"
#include "core/vexoprovider.h"
#include "peerprocess.h"

namespace {
const int WaitMs = 20000;

bool login(PeerProcess &peer, const QStringList &extra)
{
    QStringList arguments{"--login-ports", "0", "--file-server-port", "0"};
    arguments << "--file-server"
              << "11:" + PeerProcess::uniqueLoopback() + ":100000000" << extra;
    if (!peer.start(arguments))
        return false;
    const QString port = peer.waitFor("file-server-port ");
    QSettings *settings = Tools::instance()->settings();
    settings->setValue("Connection/LoginHost", peer.address());
    settings->setValue("Connection/LSPort", peer.port(0));
    settings->setValue("Connection/FSPort", port.section(' ', 1).toInt());
    UserAuth auth("free", "free");
    auth.setSilent(true);
    QSignalSpy spy(&auth, &UserAuth::loginStatus);
    auth.Login();
    if (spy.isEmpty() && !spy.wait(WaitMs))
        return false;
    return spy.at(0).at(0).value<KavroHostClient::LoginStatus>() == KavroHostClient::LoggedIn;
}

QByteArray pattern(qint64 size)
{
    QByteArray data(int(size), Qt::Uninitialized);
    for (int i = 0; i < data.size(); ++i)
        data[i] = char((i * 131 + i / 7) & 0xff);
    return data;
}

// A key for a new file of `size` bytes on server 11, parsed into the task.
bool prepareTask(Task &task, qint64 size, const QString &name)
{
    static int serial = 0;
    Hashcode key;
    key.setServerId(11);
    key.setFileName(name);
    key.setPath(QStringLiteral("KavroUploads/f%1").arg(123456780 + ++serial));
    key.setSize(size);
    key.setHashModifier(4711);
    const QString text = key.generate();
    task.setId(1);
    return !text.isEmpty() && task.hashcode()->parse(text);
}

// Runs one operation to its end: true on finished(), false on error().
bool run(VexoProvider &provider, const std::function<void()> &operation)
{
    QSignalSpy finished(&provider, &AbstractProvider::finished);
    QSignalSpy failed(&provider, &AbstractProvider::error);
    QMetaObject::Connection c
            = QObject::connect(&provider, &AbstractProvider::connected, operation);
    provider.start();
    const bool ended
            = QTest::qWaitFor([&] { return !finished.isEmpty() || !failed.isEmpty(); }, WaitMs);
    QObject::disconnect(c);
    return ended && !finished.isEmpty();
}
} // namespace

class TestVexoProvider : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void infoAndDelete();

private:
    PeerProcess m_peer;
    QTemporaryDir m_dir;
};

void TestVexoProvider::initTestCase()
{
    AbstractProvider::registerMetaTypes();
    QVERIFY(login(m_peer, {}));
}

void TestVexoProvider::roundTrip_data()
{
    QTest::addColumn<qint64>("size");
    for (qint64 size : {1, 31, 32, 100, 16383, 16384, 16385, 32768, 50000, 1048583})
        QTest::newRow(qPrintable(QString::number(size))) << size;
}

void TestVexoProvider::roundTrip()
{
    QFETCH(qint64, size);
    const QByteArray data = pattern(size);
    const QString source = m_dir.filePath(QStringLiteral("up-%1").arg(size));
    QFile out(source);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(data);
    out.close();

    Task upload;
    QVERIFY(prepareTask(upload, size, "up"));
    VexoProvider uploader(&upload, true);
    const QString remote = upload.hashcode()->path();
    QVERIFY(run(uploader, [&] { uploader.UploadFile(source, remote); }));
    QCOMPARE(upload.transferred(), quint64(size));

    Task download;
    QVERIFY(download.hashcode()->parse(upload.hashcode()->toString()));
    download.setId(2);
    VexoProvider downloader(&download, true);
    const QString target = m_dir.filePath(QStringLiteral("down-%1").arg(size));
    QVERIFY(run(downloader, [&] { downloader.DownloadFile(remote, target); }));
    QFile in(target);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QVERIFY(in.readAll() == data);
}

void TestVexoProvider::infoAndDelete()
{
    const QString source = m_dir.filePath("info");
    QFile out(source);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(pattern(5000));
    out.close();
    Task task;
    QVERIFY(prepareTask(task, 5000, "info"));
    task.setPassword("secret");
    VexoProvider provider(&task, true);
    const QString remote = task.hashcode()->path();
    QVERIFY(run(provider, [&] { provider.UploadFile(source, remote); }));

    QVERIFY(run(provider, [&] { provider.GetFileInfo(remote); }));
    QCOMPARE(provider.fileInfo().value(0), qint64(5000 + 32 - 5000 % 32));
    QVERIFY(run(provider, [&] { provider.DeleteFile(remote, "info", QString(), 1, 0); }));
    QSignalSpy failed(&provider, &AbstractProvider::error);
    QVERIFY(!run(provider, [&] { provider.GetFileInfo(remote); }));
    QCOMPARE(failed.value(0).value(0).value<AbstractProvider::Error>(),
             AbstractProvider::FileNotFound);
}

QTEST_MAIN(TestVexoProvider)
#include "tst_vexoprovider.moc"
