/*
 * Checks what a task's row says after a file server refuses the transfer with a status code. A
 * data row starts its own refusing server, points the client at it and adds a task, whose status
 * column must then hold the error text and the reconnect countdown. For a download, the file is
 * first uploaded through the working server, so the switch of servers comes between the two tasks.
 */
#include <QtTest>

#include "core/abstractprovider.h"
#include "core/task.h"
#include "core/tools.h"
#include "peerprocess.h"
#include "queuefixtures.h"
#include "simulatedtime.h"
#include "transferfixtures.h"

using namespace QueueFixtures;
using TransferFixtures::currentFileServer;
using TransferFixtures::startFileServer;
using TransferFixtures::useFileServer;

namespace {
const int LongWaitMs = 20000;
} // namespace

// Transfers that a file server refuses with a status reply, as their rows show them.
class TestStatusReplies : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void rowShowsTheErrorAlone_data();
    void rowShowsTheErrorAlone();

private:
    PeerProcess m_peer;
    TransferFiles m_files;
    QString m_server;
};

void TestStatusReplies::initTestCase()
{
    AbstractProvider::registerMetaTypes();
    QVERIFY(startService(m_peer));
    QVERIFY(logIn("free"));
    // Kept so that cleanup can lead the client back here after a row has switched servers.
    m_server = currentFileServer();
}

void TestStatusReplies::cleanup()
{
    clearTasks();
    useFileServer(m_server);
}

void TestStatusReplies::rowShowsTheErrorAlone_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("upload");
    QTest::addColumn<QString>("text");
    QTest::newRow("transfer failed, download") << 4 << false << "Transfer error.";
    QTest::newRow("transfer failed, upload") << 4 << true << "Transfer error.";
    QTest::newRow("failure, download") << 255 << false << "Unknown error.";
    QTest::newRow("unknown status, upload") << 7 << true << "Unknown error.";
}

// The row carries no detail after the error; the status goes to the debug log.
void TestStatusReplies::rowShowsTheErrorAlone()
{
    QFETCH(int, status);
    QFETCH(bool, upload);
    QFETCH(QString, text);
    PeerProcess refusing;
    const QString server = startFileServer(refusing, {"--fs-status", QString::number(status)});
    QVERIFY(!server.isEmpty());
    const QString name = QStringLiteral("refused-%1.bin").arg(QTest::currentDataTag());
    // A download asks for a file that the working server took.
    Task *sent = upload ? nullptr : m_files.addUpload(name, 1000);
    if (sent)
        QVERIFY(waitAllDone({sent}, LongWaitMs));
    useFileServer(server);
    SimulatedTime time;
    // Registered before the task is added, because the message must find it in place; QtTest also
    // fails the row if the message never comes.
    QTest::ignoreMessage(
            QtDebugMsg,
            qPrintable(QStringLiteral("The file server answered with status %1").arg(status)));
    Task *task = sent ? m_files.addDownload(sent) : m_files.addUpload(name, 1000);
    QVERIFY(task);
    QTRY_COMPARE_WITH_TIMEOUT(task->status(), int(Task::Error), LongWaitMs);
    // The whole text is compared, so status 4 must give "Transfer error. Reconnect in " and the
    // duration for 5, with nothing in between.
    QCOMPARE(statusColumn(task),
             text + QStringLiteral(" Reconnect in ") + Tools::formatDuration(5));
}

QTEST_MAIN(TestStatusReplies)
#include "tst_statusreplies.moc"
