/*
 * Runs RcTcpSocket against a real QTcpServer on the loopback address and checks connecting,
 * errors, closing and the path of the bytes. Peer::accept joins a client to a server-side socket,
 * whose handlers collect what arrives in received and note the end in closed. Written bytes stay
 * in the client until a RateController that holds the socket moves them, or until
 * disconnectFromHost sends them. Tests that use the shared RateController::instance() add the
 * client first and remove it at the end, while the reset test drives a controller of its own.
 */
#include "core/ratecontroller.h"
#include "core/rctcpsocket.h"

#include <QTcpServer>
#include <QtTest>

namespace {
const int WaitMs = 10000;

struct Peer
{
    QTcpServer server;
    QTcpSocket *socket = nullptr;
    QByteArray received;
    bool closed = false;

    // Can be called again for a new connection: the server keeps listening on its port, and the
    // collected bytes and the closed mark start afresh. Both ends live in this thread, so the
    // waits run the event loop to let them proceed.
    bool accept(RcTcpSocket &client)
    {
        if (!server.isListening() && !server.listen(QHostAddress::LocalHost, 0))
            return false;
        client.connectToHost(QStringLiteral("127.0.0.1"), server.serverPort());
        if (!QTest::qWaitFor([this] { return server.hasPendingConnections(); }, WaitMs))
            return false;
        socket = server.nextPendingConnection();
        received.clear();
        closed = false;
        QObject::connect(socket, &QIODevice::readyRead, [this] { received += socket->readAll(); });
        QObject::connect(socket, &QAbstractSocket::disconnected, [this] { closed = true; });
        // The server can have the connection before the client's own state has changed, so both
        // sides are awaited.
        return QTest::qWaitFor([&] { return client.state() == QAbstractSocket::ConnectedState; },
                               WaitMs);
    }
};
} // namespace

class TestRcTcpSocket : public QObject
{
    Q_OBJECT

private slots:
    void takesOverConnectionDetails();
    void errorCarriesCodeAndText();
    void writesGoThroughTheController();
    void disconnectSendsEverythingFirst();
    void peerCloseStillDeliversEveryByte();
    void resetDuringAnUploadEndsTheConnection();
    void abortDropsStaleBytes();
    void readsLines();
};

void TestRcTcpSocket::takesOverConnectionDetails()
{
    RcTcpSocket client;
    Peer peer;
    QVERIFY(peer.accept(client));
    QCOMPARE(client.peerPort(), peer.server.serverPort());
    QCOMPARE(client.peerAddress(), QHostAddress(QHostAddress::LocalHost));
    QCOMPARE(client.localPort(), peer.socket->peerPort());
    QVERIFY(client.isOpen());
}

void TestRcTcpSocket::errorCarriesCodeAndText()
{
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    // The system picked a free port, and closing the server leaves it without a listener, so
    // connecting to it is refused.
    const quint16 port = closed.serverPort();
    closed.close();

    RcTcpSocket client;
    QSignalSpy errors(&client, &QAbstractSocket::errorOccurred);
    client.connectToHost(QStringLiteral("127.0.0.1"), port);
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, WaitMs);
    QCOMPARE(errors.first().first().value<QAbstractSocket::SocketError>(),
             QAbstractSocket::ConnectionRefusedError);
    QCOMPARE(client.error(), QAbstractSocket::ConnectionRefusedError);
    QVERIFY(!client.errorString().isEmpty());
    // QIODevice returns this text when no error string was set, so a non-empty string alone would
    // prove little.
    QVERIFY(client.errorString() != QLatin1String("Unknown error"));
    QCOMPARE(client.state(), QAbstractSocket::UnconnectedState);
}

void TestRcTcpSocket::writesGoThroughTheController()
{
    RcTcpSocket client;
    Peer peer;
    QVERIFY(peer.accept(client));
    const QByteArray data(200000, 'w');
    QCOMPARE(client.write(data), qint64(data.size()));
    QCOMPARE(client.bytesToWrite(), qint64(data.size()));
    // Runs the event loop for a while without a controller: the 200000 bytes must not leave the
    // client by themselves.
    QTest::qWait(100);
    QVERIFY(peer.received.isEmpty());

    RateController::instance()->addSocket(&client);
    QTRY_COMPARE_WITH_TIMEOUT(peer.received.size(), data.size(), WaitMs);
    peer.socket->write("answer");
    QTRY_COMPARE_WITH_TIMEOUT(client.bytesAvailable(), qint64(6), WaitMs);
    QCOMPARE(client.readAll(), QByteArray("answer"));
    RateController::instance()->removeSocket(&client);
}

void TestRcTcpSocket::disconnectSendsEverythingFirst()
{
    RcTcpSocket client;
    Peer peer;
    QVERIFY(peer.accept(client));
    // The values wrap at 256, for example i = 37 gives 259, stored as 3, so shifted data differs
    // where one repeated letter would look the same. No controller is added: disconnectFromHost
    // has to get the bytes out.
    QByteArray data(100000, Qt::Uninitialized);
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 7);
    client.write(data);
    client.disconnectFromHost();
    QTRY_VERIFY_WITH_TIMEOUT(peer.closed, WaitMs);
    QCOMPARE(peer.received, data);
}

void TestRcTcpSocket::peerCloseStillDeliversEveryByte()
{
    RcTcpSocket client;
    Peer peer;
    QVERIFY(peer.accept(client));
    QByteArray got;
    QStringList order;
    connect(&client, &QIODevice::readyRead, [&] {
        got += client.readAll();
        order << QStringLiteral("read");
    });
    connect(&client, &QAbstractSocket::disconnected, [&] { order << QStringLiteral("end"); });
    // A reader that handles the error sees every byte too.
    qint64 seenAtError = -1;
    connect(&client, &QAbstractSocket::errorOccurred, [&] {
        // Adds the bytes already read to those still buffered, so the order of readyRead and the
        // error does not matter. A result of -1 means that no error was emitted.
        seenAtError = got.size() + client.bytesAvailable();
    });
    // Unmoved bytes wait in the kernel, ahead of the end: the controller must move them first.
    RateController::instance()->addSocket(&client);
    const QByteArray data(50000, 'p');
    peer.socket->write(data);
    peer.socket->disconnectFromHost();
    QTRY_VERIFY_WITH_TIMEOUT(order.contains(QStringLiteral("end")), WaitMs);
    RateController::instance()->removeSocket(&client);
    QCOMPARE(got, data);
    QCOMPARE(seenAtError, qint64(data.size()));
    QCOMPARE(order.last(), QStringLiteral("end"));
    QCOMPARE(order.at(order.size() - 2), QStringLiteral("read"));
}

// The peer's reset reaches the client as a failed write when the pass writes before the event
// loop has seen the end.
void TestRcTcpSocket::resetDuringAnUploadEndsTheConnection()
{
    RcTcpSocket client;
    Peer peer;
    QVERIFY(peer.accept(client));
    RateController controller;
    controller.addSocket(&client);
    QSignalSpy errors(&client, &QAbstractSocket::errorOccurred);
    QSignalSpy ends(&client, &QAbstractSocket::disconnected);
    // No event loop runs between this abort and transfer(), so the client has not yet noticed the
    // end when it writes.
    peer.socket->abort();
    client.write(QByteArray(1 << 20, 'u'));
    controller.transfer();
    QTRY_COMPARE_WITH_TIMEOUT(ends.count(), 1, WaitMs);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(client.state(), QAbstractSocket::UnconnectedState);
}

void TestRcTcpSocket::abortDropsStaleBytes()
{
    RcTcpSocket client;
    Peer peer;
    QVERIFY(peer.accept(client));
    // No controller has the socket, so these bytes are still queued when abort() comes. If they
    // survived it, the second connection would receive them ahead of "fresh".
    client.write("stale request");
    client.abort();
    QCOMPARE(client.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(client.bytesToWrite(), qint64(0));

    QVERIFY(peer.accept(client));
    client.write("fresh");
    client.disconnectFromHost();
    QTRY_VERIFY_WITH_TIMEOUT(peer.closed, WaitMs);
    QCOMPARE(peer.received, QByteArray("fresh"));
}

void TestRcTcpSocket::readsLines()
{
    RcTcpSocket client;
    Peer peer;
    QVERIFY(peer.accept(client));
    RateController::instance()->addSocket(&client);
    peer.socket->write("first\nsec");
    // The line has 6 bytes and the rest 3. Waiting for all 9 means that the second canReadLine()
    // is false for want of a line end, not because data is late.
    QTRY_COMPARE_WITH_TIMEOUT(client.bytesAvailable(), qint64(9), WaitMs);
    QVERIFY(client.canReadLine());
    QCOMPARE(client.readLine(), QByteArray("first\n"));
    QVERIFY(!client.canReadLine());
    QCOMPARE(client.readAll(), QByteArray("sec"));
    RateController::instance()->removeSocket(&client);
}

QTEST_MAIN(TestRcTcpSocket)
#include "tst_rctcpsocket.moc"
