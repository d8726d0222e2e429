/*
 * Exercises the client's long-lived connection to the login host, with a peer process playing the
 * host: choice of port, queueing, pairing of replies, reconnection, odd input and the tunnel on
 * port 80. Commands make the peer hold, release, drop or damage its output, and the lines it
 * prints show what reached it and in which order. The client takes host and port from the settings
 * as it is made, so a test starts the peer and writes the settings first. Client and test share a
 * thread, so replies arrive only while a wait runs the event loop.
 */
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include "core/constants.h"
#include "core/kavrohostclient.h"
#include "core/sessioninfo.h"
#include "core/tools.h"
#include "peerprocess.h"
#include "sharedstate.h"

namespace {

// What the callbacks of one test saw: the id of every reply, in arrival order.
struct Replies
{
    // The returned function points back at this object, which therefore has to stay in place for
    // as long as a reply may still come.
    CallbackFunc callback()
    {
        return [this](KavroHostPacket &reply) { ids.append(reply.id()); };
    }
    QList<QUuid> ids;
};

// The tests tell requests apart by packet id, so they keep the packet, or its id, to look for it
// later in the replies and in the peer's lines.
KavroHostPacket slotRequest()
{
    return KavroHostPacket(HostCommand::RequestDownloadSlot);
}

// Builds the beginning of the line that the peer prints for a request. The user id follows it
// there, so this is to be matched as a prefix and not as the whole line.
QString requestLine(quint8 command, const QUuid &id)
{
    return QStringLiteral("request %1 %2").arg(command).arg(id.toString(QUuid::WithoutBraces));
}

// Searches from the end, because a request that was sent again after a reconnection stands in the
// log twice and the later line is the one wanted. Gives -1 when no line matches.
int lastLine(const QStringList &lines, const QString &prefix)
{
    for (int i = lines.size() - 1; i >= 0; --i) {
        if (lines[i].startsWith(prefix))
            return i;
    }
    return -1;
}

// Port 0 leaves the port setting alone, so that the client goes through its built-in list.
void pointAt(const PeerProcess &peer, quint16 port)
{
    QSettings *settings = Tools::instance()->settings();
    settings->setValue(QStringLiteral("Connection/LoginHost"), peer.address());
    if (port)
        settings->setValue(QStringLiteral("Connection/LSPort"), port);
}

// Runs the event loop while it waits, without which the client could not get on with connecting.
// Gives false after ten seconds.
bool waitConnected(KavroHostClient &client)
{
    return QTest::qWaitFor([&client] { return client.state() == KavroHostClient::Connected; },
                           10000);
}

// Login port 0 lets the system choose a free one. The real number is known only after the start,
// so the settings are written last; a failed start leaves them untouched.
bool startPeer(PeerProcess &peer, const QStringList &arguments)
{
    if (!peer.start(QStringList{QStringLiteral("--login-ports"), QStringLiteral("0")} + arguments))
        return false;
    pointAt(peer, peer.port(0));
    return true;
}

// The start that most tests share: a peer with one login port of the system's choice and its
// extra arguments, then a client pointed at it, which begins to connect as it is made.
struct Host
{
    explicit Host(const QStringList &arguments = {})
        : started(startPeer(peer, arguments))
    {
    }

    // A peer that did not start fails at once, without the ten seconds of waiting for a
    // connection.
    bool connected() { return started && waitConnected(client); }

    // In this order: the client reads where to connect as it is made.
    PeerProcess peer;
    bool started;
    KavroHostClient client;
};

} // namespace

// Each test makes its own peer and client. What they have in common is the settings and the
// session record, which init() puts back before every test.
class TestKavroHostClient : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void portList_data();
    void portList();
    void fallsBackToLaterPorts();
    void firstAttemptFailsOnce();
    void queuedWhileConnectingSentOnce();
    void pairsRepliesById();
    void unansweredRequestsSurviveReconnection();
    void dropInsideAFrame();
    void removedRequestsGetNoCallback();
    void requestFromAnotherThread();
    void keepAliveAmongFrames();
    void systemMessages();
    void forceLogoutStopsReading();
    void framesInSingleBytes();
    void damagedFramesAreSkipped();
    void oversizedFrameReconnects();
    void tunnelPreamble();
    void failedTunnelTriesNextPort();
    void tunnelAnswerHasOneDeadline();

private:
    // Sends a slot request and waits for its reply, the only one.
    bool requestAnswered(KavroHostClient &client);
    // Has the peer hold its replies and sends a slot request; its id once the peer has it.
    QUuid heldRequest(PeerProcess &peer, KavroHostClient &client, Replies &replies);
};

void TestKavroHostClient::init()
{
    // A client that connects stores the port it used. Left there, it would head the port list of
    // the next test and change which port is tried first.
    QSettings *settings = Tools::instance()->settings();
    settings->remove(QStringLiteral("Connection/LSPort"));
    settings->remove(QStringLiteral("Connection/LoginHost"));
    resetSharedState();
}

bool TestKavroHostClient::requestAnswered(KavroHostClient &client)
{
    Replies replies;
    KavroHostPacket request = slotRequest();
    client.Request(this, request, replies.callback());
    // The list has to equal exactly one id, so a reply with a foreign id makes this run into its
    // timeout.
    return QTest::qWaitFor([&] { return replies.ids == QList<QUuid>{request.id()}; }, 10000);
}

// The hold goes out before the request, so that the reply cannot slip through. Once the peer has
// printed the request, a later command is sure to find the reply waiting. A null id means that the
// request never arrived, which callers check first.
QUuid TestKavroHostClient::heldRequest(PeerProcess &peer, KavroHostClient &client, Replies &replies)
{
    peer.command("hold");
    KavroHostPacket request = slotRequest();
    client.Request(this, request, replies.callback());
    const QString line = peer.waitFor(requestLine(HostCommand::RequestDownloadSlot, request.id()));
    return line.isEmpty() ? QUuid() : request.id();
}

void TestKavroHostClient::portList_data()
{
    QTest::addColumn<QVariant>("setting");
    QTest::addColumn<QList<quint16>>("ports");
    const QList<quint16> fixed{47624, 44949, 41119, 27030, 15003, 8553, 8080, 8000, 5075};
    QTest::newRow("default") << QVariant() << fixed;
    // The configured port moves to the front and is not repeated at its usual seventh place, so
    // the list still has nine entries.
    QTest::newRow("8080 first, once")
            << QVariant(8080)
            << QList<quint16>{8080, 47624, 44949, 41119, 27030, 15003, 8553, 8000, 5075};
    QTest::newRow("a port of its own") << QVariant(1234) << QList<quint16>{1234} + fixed;
    // A port ends at 65535, so 70000 cannot be one and the fixed list stands alone.
    QTest::newRow("out of range is skipped") << QVariant(70000) << fixed;
    QTest::newRow("not a number is skipped") << QVariant("http") << fixed;
}

void TestKavroHostClient::portList()
{
    QFETCH(QVariant, setting);
    QFETCH(QList<quint16>, ports);
    // The invalid variant of the "default" row means that the key is missing altogether, which is
    // not the same as an empty value.
    if (setting.isValid())
        Tools::instance()->settings()->setValue(QStringLiteral("Connection/LSPort"), setting);
    QCOMPARE(KavroHostClient::portList(), ports);
}

// With no port configured the client starts at the head of its list. The peer turns away the first
// two connections, on 47624 and 44949, and takes the one on 41119. No error is reported for the
// failures on the way, and the port that worked is stored and tried first from then on.
void TestKavroHostClient::fallsBackToLaterPorts()
{
    PeerProcess peer;
    QVERIFY(peer.start({"--login-ports", "47624,44949,41119", "--refuse", "2"}));
    pointAt(peer, 0);
    KavroHostClient client;
    QSignalSpy errors(&client, &KavroHostClient::error);
    QVERIFY(waitConnected(client));
    QCOMPARE(errors.count(), 0);
    QVERIFY(!peer.waitFor("ready 41119").isEmpty());
    QCOMPARE(Tools::instance()->settings()->value("Connection/LSPort").toInt(), 41119);
    QCOMPARE(KavroHostClient::portList().first(), quint16(41119));
}

void TestKavroHostClient::firstAttemptFailsOnce()
{
    // No peer listens on this address, so every port in the list is refused. One error has to
    // stand for the whole round, not one for each port.
    Tools::instance()->settings()->setValue("Connection/LoginHost", PeerProcess::uniqueLoopback());
    KavroHostClient client;
    QSignalSpy errors(&client, &KavroHostClient::error);
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 10000);
    QCOMPARE(client.socketError(), QAbstractSocket::ConnectionRefusedError);
    QVERIFY(!client.socketErrorString().isEmpty());
    // Nothing is retried after the very first attempt failed.
    QTest::qWait(500);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(client.state(), KavroHostClient::Connecting);
    // A port is stored only after it has worked, so the failed round must leave no setting behind.
    QVERIFY(!Tools::instance()->settings()->contains("Connection/LSPort"));
}

void TestKavroHostClient::queuedWhileConnectingSentOnce()
{
    Host host;
    QVERIFY(host.started);
    // The request is meant to be made before the connection is up; otherwise the test would not
    // touch the queue.
    QCOMPARE(host.client.state(), KavroHostClient::Connecting);
    Replies replies;
    KavroHostPacket request = slotRequest();
    host.client.Request(this, request, replies.callback());
    QTRY_COMPARE_WITH_TIMEOUT(replies.ids, QList<QUuid>{request.id()}, 10000);
    // One line at the peer shows that the queued request was not sent a second time when the
    // connection came up.
    QCOMPARE(host.peer.count(requestLine(HostCommand::RequestDownloadSlot, request.id())), 1);
}

// Three replies come back in the opposite order to their requests. Each callback remembers the id
// of its own request and files the reply's id under it, so pairing by arrival order would show up
// as two different ids.
void TestKavroHostClient::pairsRepliesById()
{
    sessionRecord.userId = 4711;
    Host host;
    QVERIFY(host.connected());
    host.peer.command("hold");
    QList<QUuid> sent;
    QHash<QUuid, QUuid> seen;
    for (int i = 0; i < 3; ++i) {
        KavroHostPacket request = slotRequest();
        const QUuid id = request.id();
        sent.append(id);
        host.client.Request(this, request, [&seen, id](KavroHostPacket &reply) {
            // The starting values are ones that the check below rejects, so a reply too short to
            // fill them is not counted as a good one.
            quint8 ignored = 0;
            bool now = false;
            qint32 wait = -1;
            reply >> ignored >> now >> wait;
            if (now && wait == 0)
                seen.insert(id, reply.id());
        });
    }
    // All three must have reached the peer before the release, or there would be nothing to
    // reverse. The ending shows that the request carried the user id set above.
    for (const QUuid &id : sent)
        QVERIFY(host.peer.waitFor(requestLine(HostCommand::RequestDownloadSlot, id))
                        .endsWith(" 4711"));
    host.peer.command("release-reversed");
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 3, 10000);
    for (const QUuid &id : sent)
        QCOMPARE(seen.value(id), id);
}

void TestKavroHostClient::unansweredRequestsSurviveReconnection()
{
    Host host;
    QVERIFY(host.started);
    QStringList order;
    // The hook is in place before the first connection, yet it is expected to run only once: it
    // belongs to reconnections, not to the first connect.
    host.client.setReloginHook([&] {
        order << QStringLiteral("relogin");
        host.client.Request(this, KavroHostPacket(HostCommand::Login));
    });
    QVERIFY(waitConnected(host.client));
    host.peer.command("hold");
    Replies replies;
    KavroHostPacket first = slotRequest();
    KavroHostPacket second = slotRequest();
    host.client.Request(this, first, replies.callback());
    host.client.Request(this, second, replies.callback());
    QVERIFY(!host.peer.waitFor(requestLine(HostCommand::RequestDownloadSlot, second.id()))
                     .isEmpty());
    // The held replies are lost with the connection. No release follows, so the answers have to
    // come from the requests being sent again.
    host.peer.command("drop");
    QVERIFY(!host.peer.waitFor("closed").isEmpty());
    QVERIFY(!host.peer.waitFor("ready").isEmpty());

    QTRY_COMPARE_WITH_TIMEOUT(replies.ids.size(), 2, 10000);
    QCOMPARE(replies.ids, (QList<QUuid>{first.id(), second.id()}));
    QCOMPARE(order, QStringList{"relogin"});
    // Sent again in their order, both ahead of the silent login.
    const QStringList lines = host.peer.lines();
    const int again = lastLine(lines, requestLine(HostCommand::RequestDownloadSlot, first.id()));
    const int secondAgain
            = lastLine(lines, requestLine(HostCommand::RequestDownloadSlot, second.id()));
    const int login = lastLine(lines, "request 1 ");
    // A missing line has index -1, so these three comparisons also fail if one of the requests was
    // not sent again or the login never came.
    QVERIFY(again > lastLine(lines, "closed"));
    QVERIFY(again < secondAgain);
    QVERIFY(secondAgain < login);
}

// The half frame of the lost connection must not be taken for the start of the next one.
void TestKavroHostClient::dropInsideAFrame()
{
    Host host({"--drop-after", "20"});
    QVERIFY(host.connected());
    Replies replies;
    KavroHostPacket request = slotRequest();
    host.client.Request(this, request, replies.callback());
    QVERIFY(!host.peer.waitFor("dropping").isEmpty());
    QVERIFY(!host.peer.waitFor("closed").isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(replies.ids, QList<QUuid>{request.id()}, 10000);
    // Once on the connection that broke off and once on the next one, while the callback above ran
    // a single time.
    QCOMPARE(host.peer.count(requestLine(HostCommand::RequestDownloadSlot, request.id())), 2);
}

// Covers both states a request can be in when its owner goes: still queued before the connection,
// and sent but unanswered. The owner serves only as a key, so the address of a local int is
// enough.
void TestKavroHostClient::removedRequestsGetNoCallback()
{
    Host host;
    QVERIFY(host.started);
    int gone = 0;
    Replies kept;
    int owner = 0;
    int other = 0;
    KavroHostPacket queued = slotRequest();
    host.client.Request(&owner, queued, [&gone](KavroHostPacket &) { ++gone; });
    host.client.RemoveRequests(&owner);
    QVERIFY(waitConnected(host.client));
    host.peer.command("hold");
    KavroHostPacket a = slotRequest();
    KavroHostPacket b = slotRequest();
    KavroHostPacket c = slotRequest();
    host.client.Request(&owner, a, [&gone](KavroHostPacket &) { ++gone; });
    host.client.Request(&owner, b, [&gone](KavroHostPacket &) { ++gone; });
    host.client.Request(&other, c, kept.callback());
    // The third request was sent last, so once it has arrived the first two have as well, and all
    // three replies are being held.
    QVERIFY(!host.peer.waitFor(requestLine(HostCommand::RequestDownloadSlot, c.id())).isEmpty());
    host.client.RemoveRequests(&owner);
    host.peer.command("release");
    // The kept reply is released after the two removed ones, so by the time it arrives a wrong
    // callback would already have been counted.
    QTRY_COMPARE_WITH_TIMEOUT(kept.ids, QList<QUuid>{c.id()}, 10000);
    // The queued request still reached the host: only its callback was dropped.
    QCOMPARE(host.peer.count(requestLine(HostCommand::RequestDownloadSlot, queued.id())), 1);
    QCOMPARE(gone, 0);
}

// Off its thread a request is posted to the client's thread, so whatever that thread sends
// before it runs the post goes out first.
void TestKavroHostClient::requestFromAnotherThread()
{
    Host host;
    QVERIFY(host.connected());
    Replies replies;
    KavroHostPacket fromThread = slotRequest();
    KavroHostPacket fromClient = slotRequest();
    QThread *thread
            = QThread::create([&] { host.client.Request(this, fromThread, replies.callback()); });
    thread->start();
    // This blocks the client's thread without running its event loop, so the posted request is
    // still pending when the next one is made directly. It also keeps the captured locals alive
    // until the thread has finished.
    QVERIFY(thread->wait(10000));
    delete thread;
    host.client.Request(this, fromClient, replies.callback());
    QTRY_COMPARE_WITH_TIMEOUT(replies.ids.size(), 2, 10000);
    // The reply to the direct request comes first, although the other thread made its request
    // earlier.
    QCOMPARE(replies.ids, (QList<QUuid>{fromClient.id(), fromThread.id()}));
}

// Keep-alives are sent both on an idle connection and between frames. They have to be echoed
// without disturbing the system message and the reply around them.
void TestKavroHostClient::keepAliveAmongFrames()
{
    Host host;
    QVERIFY(host.connected());
    host.peer.command("keepalive");
    QVERIFY(!host.peer.waitFor("keepalive-echo").isEmpty());

    Replies replies;
    const QUuid id = heldRequest(host.peer, host.client, replies);
    QVERIFY(!id.isNull());
    host.peer.command("keepalive");
    host.peer.command("sysmsg 194 5");
    host.peer.command("keepalive");
    host.peer.command("release");
    QTRY_COMPARE_WITH_TIMEOUT(replies.ids.size(), 1, 10000);
    QCOMPARE(sessionRecord.points, 5);
    // One wait for each of the two keep-alives sent while the reply was held; the echo of the
    // first one was already taken above.
    QVERIFY(!host.peer.waitFor("keepalive-echo").isEmpty());
    QVERIFY(!host.peer.waitFor("keepalive-echo").isEmpty());
    // An echo that the host took for part of a request would be counted here.
    QCOMPARE(host.peer.count("bad-request"), 0);
}

// The host's own messages, and a reply right behind them, in one write.
void TestKavroHostClient::systemMessages()
{
    Host host;
    QVERIFY(host.started);
    // The spy is connected before the connection is up, so that it misses no early signal.
    QSignalSpy logouts(&host.client, &KavroHostClient::forceLogout);
    QVERIFY(waitConnected(host.client));
    Replies replies;
    const QUuid id = heldRequest(host.peer, host.client, replies);
    QVERIFY(!id.isNull());
    host.peer.command("hold");
    host.peer.command("sysmsg 193 123456789012");
    host.peer.command("sysmsg 194 77");
    host.peer.command("sysmsg 200 1");
    host.peer.command("release-reversed");
    QTRY_COMPARE_WITH_TIMEOUT(replies.ids.size(), 1, 10000);
    // The number is far above 4294967295, so it would not survive being read as 32 bits.
    QCOMPARE(sessionRecord.transferLeft, Q_INT64_C(123456789012));
    QCOMPARE(sessionRecord.points, 77);
    // The message with code 200 has nothing to change here, and must not be taken for a forced
    // logout.
    QCOMPARE(logouts.count(), 0);
}

// The session has ended: a reply that came in the same read waits for the next bytes.
void TestKavroHostClient::forceLogoutStopsReading()
{
    Host host;
    QVERIFY(host.started);
    QSignalSpy logouts(&host.client, &KavroHostClient::forceLogout);
    QVERIFY(waitConnected(host.client));
    Replies replies;
    const QUuid id = heldRequest(host.peer, host.client, replies);
    QVERIFY(!id.isNull());
    host.peer.command("sysmsg 192");
    host.peer.command("release-reversed");
    QTRY_COMPARE_WITH_TIMEOUT(logouts.count(), 1, 10000);
    // Gives a reply that was wrongly read on the time to show up; without the pause the next check
    // would pass too early.
    QTest::qWait(300);
    QVERIFY(replies.ids.isEmpty());
    QCOMPARE(host.client.state(), KavroHostClient::Connected);
    // The reply already lies unread in the client. Any new byte makes it read again, and the
    // connection itself was never closed.
    host.peer.command("keepalive");
    QTRY_COMPARE_WITH_TIMEOUT(replies.ids, QList<QUuid>{id}, 10000);
}

// Greeting, keep-alive and reply all arrive one byte at a time, so the client has to keep an
// incomplete frame from one read to the next, even when its length is not yet complete.
void TestKavroHostClient::framesInSingleBytes()
{
    Host host({"--byte-at-a-time", "--greeting-points", "3"});
    QVERIFY(host.connected());
    Replies replies;
    KavroHostPacket request = slotRequest();
    host.client.Request(this, request, replies.callback());
    host.peer.command("keepalive");
    QTRY_COMPARE_WITH_TIMEOUT(replies.ids, QList<QUuid>{request.id()}, 10000);
    QCOMPARE(sessionRecord.points, 3);
    QVERIFY(!host.peer.waitFor("keepalive-echo").isEmpty());
}

// Frames that carry nothing usable are passed over; the reply behind them still arrives.
void TestKavroHostClient::damagedFramesAreSkipped()
{
    Host host({"--garbage"});
    QVERIFY(host.connected());
    Replies replies;
    const QUuid id = heldRequest(host.peer, host.client, replies);
    QVERIFY(!id.isNull());
    host.peer.command("nullframe");
    host.peer.command("garbage");
    host.peer.command("release-reversed");
    QTRY_COMPARE_WITH_TIMEOUT(replies.ids, QList<QUuid>{id}, 10000);
    // Skipping must not cost the connection, unlike an oversized frame, after which the client
    // connects anew.
    QCOMPARE(host.peer.count("closed"), 0);
    QCOMPARE(host.client.state(), KavroHostClient::Connected);
}

void TestKavroHostClient::oversizedFrameReconnects()
{
    Host host;
    QVERIFY(host.connected());
    // Takes the line of the first connection, so that the wait for "ready" after the close can
    // only be met by the second one.
    QVERIFY(!host.peer.waitFor("ready").isEmpty());
    host.peer.command("oversized");
    QVERIFY(!host.peer.waitFor("closed").isEmpty());
    QVERIFY(!host.peer.waitFor("ready").isEmpty());
    QVERIFY(waitConnected(host.client));
    // A reply on the new connection shows that nothing of the oversized frame was carried over.
    QVERIFY(requestAnswered(host.client));
}

// On port 80 the client does not speak its own protocol at once. It first asks for a tunnel to
// port 47624 with a CONNECT line, and the frames begin right behind the answer.
void TestKavroHostClient::tunnelPreamble()
{
    PeerProcess peer;
    const bool started
            = peer.start({"--login-ports", "0", "--tunnel-ports", "80", "--greeting-points", "9"});
    // Ports below 1024 often need special rights, so this is asked before the check of the start:
    // a machine that forbids them skips the test instead of failing it.
    if (peer.failedToListen())
        QSKIP("port 80 cannot be opened here");
    QVERIFY(started);
    pointAt(peer, 80);
    KavroHostClient client;
    QVERIFY(waitConnected(client));
    QCOMPARE(peer.waitFor("preamble "), "preamble CONNECT 127.0.0.1:47624 HTTP/1.1");
    // The points came in the same write as the tunnel's answer.
    QTRY_COMPARE_WITH_TIMEOUT(sessionRecord.points, 9, 10000);
    QCOMPARE(Tools::instance()->settings()->value("Connection/LSPort").toInt(), 80);
    // A full exchange through the tunnel shows that the frames still line up after the answer was
    // cut off.
    QVERIFY(requestAnswered(client));
}

// The list here begins with 80 and goes on with 47624. The tunnel is closed on the client after
// its preamble, which has to count as a failed port and not as an error, and the stored 80 gives
// way to 47624.
void TestKavroHostClient::failedTunnelTriesNextPort()
{
    PeerProcess peer;
    const bool started
            = peer.start({"--login-ports", "47624", "--tunnel-ports", "80", "--tunnel-close"});
    if (peer.failedToListen())
        QSKIP("port 80 cannot be opened here");
    QVERIFY(started);
    pointAt(peer, 80);
    KavroHostClient client;
    QSignalSpy errors(&client, &KavroHostClient::error);
    QVERIFY(waitConnected(client));
    QVERIFY(!peer.waitFor("preamble ").isEmpty());
    QVERIFY(!peer.waitFor("ready 47624").isEmpty());
    QCOMPARE(Tools::instance()->settings()->value("Connection/LSPort").toInt(), 47624);
    QCOMPARE(errors.count(), 0);
}

// Every wait gets a byte in time, but the answer never ends: the whole preamble has a deadline.
void TestKavroHostClient::tunnelAnswerHasOneDeadline()
{
    PeerProcess peer;
    const bool started = peer.start(
            {"--login-ports", "47624", "--tunnel-ports", "80", "--tunnel-trickle", "100"});
    if (peer.failedToListen())
        QSKIP("port 80 cannot be opened here");
    QVERIFY(started);
    pointAt(peer, 80);
    KavroHostClient client;
    // One second is well inside the ten that waitConnected() allows, which leaves time to give up
    // the tunnel and connect to 47624.
    client.setTunnelDeadline(1000);
    QSignalSpy errors(&client, &KavroHostClient::error);
    QVERIFY(waitConnected(client));
    QVERIFY(!peer.waitFor("preamble ").isEmpty());
    QVERIFY(!peer.waitFor("ready 47624").isEmpty());
    QCOMPARE(Tools::instance()->settings()->value("Connection/LSPort").toInt(), 47624);
    // Running out of time on one port is not reported, as long as a later port works.
    QCOMPARE(errors.count(), 0);
}

QTEST_MAIN(TestKavroHostClient)
#include "tst_kavrohostclient.moc"
