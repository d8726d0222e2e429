#include <QCryptographicHash>
#include <QSignalSpy>
#include <QUrl>
#include <QtTest>

#include "core/constants.h"
#include "core/kavrohostclient.h"
#include "core/tools.h"
#include "core/userauth.h"
#include "peerprocess.h"

namespace {
const int WaitMs = 20000;

// Starts the fake service with one file server (id 11) and logs in with that account.
bool startAndLogin(PeerProcess &peer, const QString &login, const QStringList &extra = {})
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
    UserAuth auth(login, login);
    auth.setSilent(true);
    QSignalSpy spy(&auth, &UserAuth::loginStatus);
    auth.Login();
    if (spy.isEmpty() && !spy.wait(WaitMs))
        return false;
    return spy.at(0).at(0).value<KavroHostClient::LoginStatus>() == KavroHostClient::LoggedIn;
}

// The value of key=value in an event line of the service, decoded.
QString field(const QString &line, const QString &key)
{
    for (const QString &part : line.split(QLatin1Char(' '))) {
        if (part.startsWith(key + QLatin1Char('=')))
            return QUrl::fromPercentEncoding(part.mid(key.size() + 1).toLatin1());
    }
    return QString();
}

QByteArray md5(const QString &text)
{
    return QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Md5);
}

struct SlotReply
{
    bool answered = false;
    bool startNow = false;
    qint32 waitSeconds = -1;
};

// The answer's own address pairs the request, so a late answer finds nothing to write to.
SlotReply askForSlot()
{
    SlotReply answer;
    KavroHostClient *host = KavroHostClient::instance();
    host->Request(&answer,
                  KavroHostPacket(HostCommand::RequestDownloadSlot),
                  [&answer](KavroHostPacket &reply) {
                      quint8 unused = 0;
                      reply >> unused >> answer.startNow >> answer.waitSeconds;
                      answer.answered = true;
                  });
    answer.answered = QTest::qWaitFor([&answer] { return answer.answered; }, WaitMs);
    host->RemoveRequests(&answer);
    return answer;
}
} // namespace

class TestQueue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void serviceChecksReports();
    void serviceRefusesSlots();

private:
    PeerProcess m_peer;
};

void TestQueue::initTestCase()
{
    QVERIFY(startAndLogin(m_peer, "free"));
}

// The checks the queue tests lean on: a digest the service recomputes is told apart from a
// wrong one, and fields that run short or long are noticed.
void TestQueue::serviceChecksReports()
{
    const QString path = "KavroUploads/f1";
    const QString uploader = "someone";
    KavroHostClient *host = KavroHostClient::instance();
    KavroHostPacket good(HostCommand::DownloadFinished);
    good << uploader << qint64(5000) << md5("free" + uploader + "5000" + path + "11") << qint32(11)
         << path;
    host->Request(this, good);
    QString line = m_peer.waitFor("download-finished ");
    QCOMPARE(field(line, "check"), QString("ok"));
    QCOMPARE(field(line, "fields"), QString("ok"));
    QCOMPARE(field(line, "login"), QString("free"));
    QCOMPARE(field(line, "uploader"), uploader);
    QCOMPARE(field(line, "size"), QString("5000"));
    QCOMPARE(field(line, "server"), QString("11"));
    QCOMPARE(field(line, "path"), path);

    KavroHostPacket wrong(HostCommand::DownloadFinished);
    wrong << uploader << qint64(5001) << md5("free" + uploader + "5000" + path + "11") << qint32(11)
          << path;
    host->Request(this, wrong);
    line = m_peer.waitFor("download-finished ");
    QCOMPARE(field(line, "check"), QString("bad"));

    KavroHostPacket upload(HostCommand::UploadFinished);
    upload << qint64(77) << md5("free" + path + "11") << qint32(11);
    host->Request(this, upload);
    line = m_peer.waitFor("upload-finished ");
    QCOMPARE(field(line, "size"), QString("77"));
    QCOMPARE(field(line, "md5"), QString(md5("free" + path + "11").toHex()));
    QCOMPARE(field(line, "check"), QString("none"));
    QCOMPARE(field(line, "fields"), QString("long"));

    KavroHostPacket notice(HostCommand::DownloadNotice);
    host->Request(this, notice);
    QCOMPARE(field(m_peer.waitFor("download-notice "), "fields"), QString("ok"));
}

void TestQueue::serviceRefusesSlots()
{
    const SlotReply first = askForSlot();
    QVERIFY(first.answered);
    QVERIFY(first.startNow);
    QCOMPARE(first.waitSeconds, 0);
    m_peer.command("slot-wait 7 2");
    for (int i = 0; i < 2; ++i) {
        const SlotReply refused = askForSlot();
        QVERIFY(refused.answered);
        QVERIFY(!refused.startNow);
        QCOMPARE(refused.waitSeconds, 7);
    }
    const SlotReply last = askForSlot();
    QVERIFY(last.answered);
    QVERIFY(last.startNow);
}

QTEST_MAIN(TestQueue)
#include "tst_queue.moc"
