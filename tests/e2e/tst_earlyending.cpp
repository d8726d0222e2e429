#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "core/abstractprovider.h"
#include "core/hashcode.h"
#include "core/ratecontroller.h"
#include "core/task.h"
#include "core/tasks.h"
#include "core/vexoprovider.h"
#include "peerprocess.h"
#include "queuefixtures.h"
#include "taskfixtures.h"

using namespace QueueFixtures;
using TransferFixtures::WaitMs;

// Attempts that the file server cuts in their first second, before any speed sample: what the
// task file keeps of them, and what that allows after a restart.
class TestEarlyEnding : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cutAttemptIsKept_data();
    void cutAttemptIsKept();

private:
    PeerProcess m_peer;
    QTemporaryDir m_dir;
};

namespace {

// Puts the file on a server that drops its first upload: the second attempt resumes it.
bool storeOnServer(PeerProcess &server, const QString &key, const QString &source)
{
    Task sender;
    sender.setId(1);
    sender.hashcode()->parse(key);
    VexoProvider provider(&sender, true);
    const QString remote = sender.hashcode()->path();
    const auto send = [&] { provider.UploadFile(source, remote); };
    TransferFixtures::run(provider, send);
    return TransferFixtures::run(provider, send).finished
            && !server.waitFor(QStringLiteral("fs-stored")).isEmpty();
}

} // namespace

void TestEarlyEnding::initTestCase()
{
    AbstractProvider::registerMetaTypes();
    QVERIFY(m_dir.isValid());
    QVERIFY(startService(m_peer));
    QVERIFY(logIn(QStringLiteral("free")));
}

void TestEarlyEnding::cleanup()
{
    RateController::instance()->setUploadLimit(0);
    clearTasks();
}

void TestEarlyEnding::cutAttemptIsKept_data()
{
    QTest::addColumn<bool>("upload");
    QTest::newRow("download") << false;
    QTest::newRow("upload") << true;
}

// A download resumes its own partial file after a fresh load of the task file; an upload,
// removed, has its partial file deleted on the server.
void TestEarlyEnding::cutAttemptIsKept()
{
    QFETCH(bool, upload);
    PeerProcess server;
    const QString address = TransferFixtures::startFileServer(
            server, {QStringLiteral("--fs-drop-after"), "20000"});
    QVERIFY(!address.isEmpty());
    TransferFixtures::useFileServer(address);
    const QString folder = m_dir.filePath(QTest::currentDataTag());
    QVERIFY(QDir().mkpath(folder));
    const QString name = QStringLiteral("cut.bin");
    const QByteArray data = pattern(50000);
    const QString key = newKey(name, data.size());
    const QString source = m_dir.filePath(QStringLiteral("%1-source").arg(QTest::currentDataTag()));
    QVERIFY(writeFile(upload ? folder + "/" + name : source, data));
    if (!upload)
        QVERIFY(storeOnServer(server, key, source));
    // Slow enough that the server cuts the upload while its data are still on their way.
    RateController::instance()->setUploadLimit(100 << 10);

    Task *task = addTask(key, upload, folder);
    QVERIFY(!server.waitFor(upload ? "fs-drop upload" : "fs-drop download").isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(task->status(), int(Task::Error), WaitMs);
    Tasks::instance()->Save(false);
    const QList<TaskFixtures::StoredTask> stored
            = TaskFixtures::storedTasks(TaskFixtures::readTaskFile());
    QCOMPARE(stored.size(), 1);
    QVERIFY2(stored.first().activeTime > 0, qPrintable(QString::number(stored.first().activeTime)));

    if (upload) {
        const QString path = task->hashcode()->path();
        task->Remove(Task::RemoveTask, false);
        QCOMPARE(server.waitFor(QStringLiteral("fs-delete ")),
                 QStringLiteral("fs-delete 2 %1 +~+ 0").arg(path));
        return;
    }
    clearTasks();
    Tasks::instance()->Load(TaskFixtures::owner());
    QCOMPARE(Tasks::instance()->tasks().size(), 1);
    Task *loaded = Tasks::instance()->tasks().first();
    loaded->setStatus(Task::Starting);
    loaded->Start();
    QVERIFY2(waitAllDone({loaded}, WaitMs), qPrintable(statusColumn(loaded)));
    QCOMPARE(server.waitFor(QStringLiteral("fs-download ")), QStringLiteral("fs-download 0"));
    QCOMPARE(server.waitFor(QStringLiteral("fs-download ")), QStringLiteral("fs-download 16384"));
    QVERIFY(readFile(folder + "/" + name) == data);
}

QTEST_MAIN(TestEarlyEnding)
#include "tst_earlyending.moc"
