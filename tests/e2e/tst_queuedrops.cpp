#include <QtTest>

#include "core/abstractprovider.h"
#include "core/task.h"
#include "peerprocess.h"
#include "queuefixtures.h"

using namespace QueueFixtures;

namespace {
const int WaitMs = 20000;
// The retry after a dropped connection waits five seconds.
const int RetryMs = 5000;
} // namespace

// A queue whose file server closes connections in the middle of transfers.
class TestQueueDrops : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyTaskCompletes();

private:
    PeerProcess m_peer;
    TransferFiles m_files;
};

void TestQueueDrops::initTestCase()
{
    AbstractProvider::registerMetaTypes();
    QVERIFY(startService(m_peer, {"--fs-drop-after", "20000"}));
    QVERIFY(logIn("free"));
}

void TestQueueDrops::cleanupTestCase()
{
    clearTasks();
}

void TestQueueDrops::everyTaskCompletes()
{
    QList<Task *> uploads{m_files.addUpload("a.bin", 50000), m_files.addUpload("b.bin", 40000)};
    QVERIFY(!uploads.contains(nullptr));
    TextWatch firstUpload(uploads[0]);
    QVERIFY(waitAllDone(uploads, WaitMs + RetryMs));
    QVERIFY(m_peer.count("fs-drop") >= 1);
    const QStringList texts = firstUpload.texts();
    qDebug() << m_peer.lines();

    QList<Task *> downloads{m_files.addDownload(uploads[0]), m_files.addDownload(uploads[1])};
    QVERIFY(waitAllDone(downloads, WaitMs + RetryMs));
    for (const Task *download : downloads)
        QVERIFY2(m_files.matches(download), qPrintable(download->hashcode()->fileName()));
}

QTEST_MAIN(TestQueueDrops)
#include "tst_queuedrops.moc"
