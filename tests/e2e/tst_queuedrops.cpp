#include <QtTest>

#include "core/abstractprovider.h"
#include "core/ratecontroller.h"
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
    RateController::instance()->setUploadLimit(0);
    clearTasks();
}

// Uploads go out slowly enough that the server closes while data are still on their way; a
// whole upload already handed to the system before the close cannot be told from a complete one.
void TestQueueDrops::everyTaskCompletes()
{
    RateController::instance()->setUploadLimit(100 << 10);
    QList<Task *> uploads{m_files.addUpload("a.bin", 50000), m_files.addUpload("b.bin", 40000)};
    QVERIFY(!uploads.contains(nullptr));
    TextWatch firstUpload(uploads[0]);
    QVERIFY(waitAllDone(uploads, WaitMs + RetryMs));
    const QStringList texts = firstUpload.texts();
    QVERIFY2(!texts.filter("Reconnect in").isEmpty(), qPrintable(texts.join(" | ")));

    QList<Task *> downloads{m_files.addDownload(uploads[0]), m_files.addDownload(uploads[1])};
    TextWatch firstDownload(downloads[0]);
    QVERIFY(waitAllDone(downloads, WaitMs + RetryMs));
    const QStringList downloadTexts = firstDownload.texts();
    QVERIFY2(!downloadTexts.filter("Reconnect in").isEmpty(),
             qPrintable(downloadTexts.join(" | ")));
    for (const Task *download : downloads)
        QVERIFY2(m_files.matches(download), qPrintable(download->hashcode()->fileName()));
}

QTEST_MAIN(TestQueueDrops)
#include "tst_queuedrops.moc"
