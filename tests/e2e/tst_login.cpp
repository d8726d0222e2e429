/*
 * Runs the client's login code, file server list and web session against a fake service in a
 * separate process, and checks both what the client keeps and what the service reports on its
 * output. A test usually logs in through UserAuth, then reads the program-wide records that the
 * reply fills, such as sessionRecord, adsRecord and FileServerList. Those records and the client's
 * single connection outlive a test, so a test that depends on a session logs in first. A test that
 * moves the client to another process moves it back before it ends. Logins for unknown users serve
 * as markers: their answer shows that earlier traffic on the connection has been dealt with.
 */
#include <QDataStream>
#include <QSignalSpy>
#include <QTextDocument>
#include <QtTest>

#include "core/adsrecord.h"
#include "core/fileserverlist.h"
#include "core/kavrohostclient.h"
#include "core/messagewrapping.h"
#include "core/sessioninfo.h"
#include "core/tools.h"
#include "core/userauth.h"
#include "core/websession.h"
#include "crash/crashhandler.h"
#include "peerprocess.h"
#include "recordingmessages.h"
#include "simulatedtime.h"

namespace {

// Needs more than 32 bits, so a free space figure cut to an int anywhere on its way would not
// compare equal.
constexpr qint64 SplitSpace = Q_INT64_C(123456789012);
// What the list holds for a server whose answer cannot be read as a number. At 1099511627776 it is
// above SplitSpace, so such a server still counts as having room for any upload smaller than that.
constexpr qint64 UnknownSpace = Q_INT64_C(1) << 40;
// A password whose scrambled Base64 form holds a "+".
const QString PlusPassword = QStringLiteral("_iGp@");

// login:password:userId:flags:rights:transferLeft:points[:status[:recordVersion[:deleteKey
// [:maxUploadSize]]]]
const QStringList Accounts{
        "free:free:1001:1:3:5000:12",
        "premium:premium:1002:2:7:900:3",
        "anonymous:anonymous:1000:5:3:0:0",
        "old:old:1003:1:3:77:1:1:2",
        "oldpremium:oldpremium:1008:2:3:77:1:1:1",
        "maintenance:m:1004:1:3:0:0:6",
        "busy:b:1005:1:3:0:0:7",
        "broken:x:1006:1:3:0:0:0",
        "plus:" + PlusPassword + ":1007:1:3:0:0",
        "moderator:moderator:1009:2:7:0:0:::9876543210123:5368709120",
};

// Logs in without message boxes and returns the first status reported, or -1 if none comes within
// ten seconds. The spy is checked before waiting because wait() counts only new signals: a status
// emitted inside Login() itself, as for empty fields, would otherwise be missed.
KavroHostClient::LoginStatus login(const QString &name, const QString &password)
{
    UserAuth auth(name, password);
    auth.setSilent(true);
    QSignalSpy spy(&auth, &UserAuth::loginStatus);
    auth.Login();
    if (spy.isEmpty() && !spy.wait(10000))
        return KavroHostClient::LoginStatus(-1);
    return spy.at(0).at(0).value<KavroHostClient::LoginStatus>();
}

// Gives the credentials in the form that storedUserData holds, for tests of what the client does
// with a remembered account.
QString storedText(const QString &name, const QString &password)
{
    return UserAuth(name, password).encodeStoredCredentials();
}

// Gives null for an id that is not in the list. Many callers dereference the result at once, so
// they may ask only for ids that the list loaded last contains.
const FileServerEntry *server(int id)
{
    for (const FileServerEntry &entry : FileServerList::instance()->servers()) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

} // namespace

// The tests share one service process and the program's global records, and Qt Test runs them in
// the order of their declarations. A new test must therefore log in for the session it needs, and
// leave the client connected to m_peer with the settings as they were.
class TestLogin : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the tests, and init() before each test function and each of
    // its data rows.
    void initTestCase();
    void init();
    void statuses_data();
    void statuses();
    void sessionAndServersFilled();
    void recordVersions_data();
    void recordVersions();
    void moderatorFields();
    void failedLoginKeepsSession();
    void serviceMessageShownAsItStands();
    void premiumKeepsAds();
    void tooManySessionsEndsTheRightOnes();
    void replyForDeletedLoginIgnored();
    void unansweredLoginFails();
    void onlyLatestLoginHearsErrors();
    void silentLoginAfterReconnection();
    void oneSilentLoginOnAFlappingConnection();
    void freeSpaceProbe();
    void freeSpaceProbeAsksAllAtOnce();
    void serverChoice();
    void webSession_data();
    void webSession();
    void webSessionTimesOut();

private:
    // Moves the program's client over to peer by dropping its connection to the other one.
    static void switchTo(const PeerProcess &peer, quint16 port, PeerProcess &current);

    // Runs from initTestCase() to the end. Its output adds up over the tests, so counts are
    // compared with one taken earlier, except where no such line can have come before.
    PeerProcess m_peer;
};

// The settings are written before the drop, because the client reads the address when it
// reconnects. The process given as current must be the one that holds the client's connection:
// only it can drop it.
void TestLogin::switchTo(const PeerProcess &peer, quint16 port, PeerProcess &current)
{
    QSettings *settings = Tools::instance()->settings();
    settings->setValue("Connection/LoginHost", peer.address());
    settings->setValue("Connection/LSPort", port);
    current.command("drop");
}

void TestLogin::initTestCase()
{
    // Port 0 lets the system choose, so the real ports are read from the output afterwards. The
    // limits and the advertisement come back in sessionAndServersFilled(): 1:7:468:60 is kind 1,
    // id 7, 468 by 60 pixels.
    QStringList arguments{"--login-ports",
                          "0",
                          "--file-server-port",
                          "0",
                          "--web-port",
                          "0",
                          "--limits",
                          "300,40",
                          "--toolbar-ad",
                          "1:7:468:60:/ads/banner.png"};
    for (const QString &account : Accounts)
        arguments << "--account" << account;
    // The fields are id:address:free space[:behaviour[:what is switched off[:download limit,upload
    // limit]]]. Server 15 thus behaves normally, takes no uploads and has limits of 250 and 60.
    const QStringList servers{"11:%1:5000",
                              "12:%1:" + QString::number(SplitSpace) + ":split",
                              "13:%1:7:down",
                              "14:%1:1:garbage",
                              "15:%1:9000::u:250,60",
                              "16:%1:8:silent"};
    // The servers share one port, so each needs a loopback address of its own to be told apart.
    for (const QString &spec : servers)
        arguments << "--file-server" << spec.arg(PeerProcess::uniqueLoopback());
    QVERIFY(m_peer.start(arguments));
    const QString fileServerPort = m_peer.waitFor("file-server-port ");
    const QString webPort = m_peer.waitFor("web-port ");
    QVERIFY(!fileServerPort.isEmpty() && !webPort.isEmpty());

    QSettings *settings = Tools::instance()->settings();
    settings->setValue("Connection/LoginHost", m_peer.address());
    settings->setValue("Connection/LSPort", m_peer.port(0));
    settings->setValue("Connection/FSPort", fileServerPort.section(' ', 1).toInt());
    // The web host setting takes host and port in one string, unlike the login host, whose port is
    // a setting of its own.
    settings->setValue("Connection/WebHost", m_peer.address() + ':' + webPort.section(' ', 1));
}

// With remembered credentials the client logs in by itself whenever it reconnects. Clearing them
// keeps a drop in one test from sending a login left over from another.
void TestLogin::init()
{
    storedUserData.clear();
}

// The maintenance, busy and broken accounts get their result from the eighth field of their entry
// in Accounts: 6, 7 and 0. The wrong password row must not directly follow a successful login as
// "free", since statuses() expects the session to hold another name after a failure.
void TestLogin::statuses_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<KavroHostClient::LoginStatus>("status");
    QTest::newRow("free") << "free"
                          << "free" << KavroHostClient::LoggedIn;
    QTest::newRow("premium") << "premium"
                             << "premium" << KavroHostClient::LoggedIn;
    QTest::newRow("anonymous") << "anonymous"
                               << "anonymous" << KavroHostClient::LoggedIn;
    QTest::newRow("wrong password") << "free"
                                    << "nope" << KavroHostClient::WrongPassword;
    QTest::newRow("unknown user") << "nobody"
                                  << "x" << KavroHostClient::UserNotFound;
    QTest::newRow("maintenance") << "maintenance"
                                 << "m" << KavroHostClient::Maintenance;
    QTest::newRow("too many sessions") << "busy"
                                       << "b" << KavroHostClient::TooManySessions;
    QTest::newRow("unknown error") << "broken"
                                   << "x" << KavroHostClient::UnknownError;
    QTest::newRow("empty password") << "free"
                                    << "" << KavroHostClient::EmptyFields;
    QTest::newRow("empty login") << ""
                                 << "free" << KavroHostClient::EmptyFields;
}

void TestLogin::statuses()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(KavroHostClient::LoginStatus, status);
    const int before = m_peer.count("login ");
    QCOMPARE(login(name, password), status);
    // The session takes the name exactly when the login succeeds. After a failed row it still
    // holds the last successful one: "anonymous" when the rows run in order.
    QCOMPARE(sessionRecord.login == name, status == KavroHostClient::LoggedIn);
    // Empty fields are refused by the client itself, so the service must not have seen another
    // login.
    if (status == KavroHostClient::EmptyFields)
        QCOMPARE(m_peer.count("login "), before);
}

void TestLogin::sessionAndServersFilled()
{
    // Emptied first, so that the advertisement values checked below can only come from this login.
    adsRecord = AdsRecord();
    QCOMPARE(login("free", "free"), KavroHostClient::LoggedIn);
    QCOMPARE(sessionRecord.login, QStringLiteral("free"));
    // The values follow the entry free:free:1001:1:3:5000:12. Rights of 3 are the download and
    // upload flags together; the upload size is not in the entry, so it is the service's default
    // of 1 GiB.
    QCOMPARE(sessionRecord.userId, 1001);
    QCOMPARE(sessionRecord.accountFlags, int(AccountFlag::BandwidthLimited));
    QCOMPARE(sessionRecord.rights, int(RightsFlag::CanDownload | RightsFlag::CanUpload));
    QCOMPARE(sessionRecord.transferLeft, qint64(5000));
    QCOMPARE(sessionRecord.points, 12);
    QCOMPARE(sessionRecord.maxUploadSize, qint64(1) << 30);
    QCOMPARE(sessionRecord.email, QStringLiteral("free@kavro.invalid"));
    QVERIFY(sessionRecord.premiumExpiry.isNull());
    QCOMPARE(sessionRecord.machineKey.size(), 16);
    QCOMPARE(latestClientVersion, 2.0f);
    // A successful login also puts the account name into the crash report. The data are a
    // serialised hash, so the stream version here has to match the one it was written with.
    QDataStream report(CrashHandler::instance()->reportData());
    report.setVersion(QDataStream::Qt_5_2);
    QHash<QString, ReportItem> items;
    report >> items;
    QCOMPARE(items.value("Login").data, QByteArray("free"));
    QCOMPARE(int(items.value("Login").kind), int(ReportItem::CustomField));

    const FileServerList *list = FileServerList::instance();
    QCOMPARE(list->accountDownloadLimit(), 300);
    QCOMPARE(list->accountUploadLimit(), 40);
    QCOMPARE(list->servers().size(), 6);
    const FileServerEntry *first = server(11);
    QVERIFY(first);
    // Address and directory are kept in their wrapped form and must be unwrapped before use. The
    // address carries the port after a colon.
    QVERIFY(unwrapMessage(first->address)
                    .endsWith(':'
                              + QByteArray::number(Tools::instance()
                                                           ->settings()
                                                           ->value("Connection/FSPort")
                                                           .toInt())));
    QCOMPARE(unwrapMessage(first->baseDirectory), QByteArray("/files/11/"));
    QVERIFY(first->uploadEnabled && first->downloadEnabled);
    // A server whose entry names no limits has 0 for both; the account's own limits of 300 and 40
    // are held apart, in the list itself.
    QCOMPARE(first->downloadLimit, 0);
    QCOMPARE(first->uploadLimit, 0);
    QVERIFY(!server(15)->uploadEnabled);
    QCOMPARE(server(15)->downloadLimit, 250);
    QCOMPARE(server(15)->uploadLimit, 60);

    const QString webHost = Tools::instance()->settings()->value("Connection/WebHost").toString();
    QCOMPARE(adsRecord.toolBar.url, "http://" + webHost + "/ads/banner.png");
    QCOMPARE(adsRecord.toolBar.id, quint16(7));
    QCOMPARE(adsRecord.toolBar.width, qint16(468));
    QCOMPARE(adsRecord.toolBar.height, qint16(60));
    QCOMPARE(adsRecord.toolBar.kind, 1);
    QCOMPARE(adsRecord.popUp.url, QStringLiteral("<b>Premium</b>"));
    QCOMPARE(adsRecord.popUp.kind, 3);
    // The service sends the pop-up's values without being given any at its start;
    // premiumKeepsAds() relies on 15 differing from its marker.
    QCOMPARE(adsRecord.popUpInterval, 15);
    QVERIFY(adsRecord.popUpAtOnce);
}

// The account's flags decide whether a date is sent and its ninth field which record version.
// "premium" leaves that field out and so gets the default, version 3.
void TestLogin::recordVersions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("premium");
    QTest::addColumn<int>("userId");
    QTest::newRow("version 2, null date") << "old" << false << 1003;
    QTest::newRow("version 1, a date") << "oldpremium" << true << 1008;
    QTest::newRow("version 3, a date") << "premium" << true << 1002;
}

void TestLogin::recordVersions()
{
    QFETCH(QString, name);
    QFETCH(bool, premium);
    QFETCH(int, userId);
    // The accounts in these rows have their name as password.
    QCOMPARE(login(name, name), KavroHostClient::LoggedIn);
    QCOMPARE(sessionRecord.userId, userId);
    QCOMPARE(sessionRecord.premiumExpiry.isValid(), premium);
    if (premium)
        QVERIFY(sessionRecord.premiumExpiry > QDate::currentDate());
    // The fields behind the date are in place only when the date took its right size.
    QCOMPARE(sessionRecord.maxUploadSize, qint64(1) << 30);
    QCOMPARE(sessionRecord.email, name + "@kavro.invalid");
}

// The entry leaves status and record version empty to reach the two fields behind them. 5368709120
// bytes are 5 << 30, more than an int holds, and rights of 7 add the moderator flag to the usual
// 3.
void TestLogin::moderatorFields()
{
    QCOMPARE(login("moderator", "moderator"), KavroHostClient::LoggedIn);
    QCOMPARE(sessionRecord.rights,
             int(RightsFlag::CanDownload | RightsFlag::CanUpload | RightsFlag::Moderator));
    QCOMPARE(sessionRecord.moderatorDeleteKey, Q_INT64_C(9876543210123));
    QCOMPARE(sessionRecord.maxUploadSize, Q_INT64_C(5) << 30);
}

void TestLogin::failedLoginKeepsSession()
{
    QCOMPARE(login("free", "free"), KavroHostClient::LoggedIn);
    const SessionInfo before = sessionRecord;
    // A marker that the service never sends: a failed reply that reloaded the list would put the
    // service's limit in place of the 5.
    FileServerList::instance()->setAccountDownloadLimit(5);
    for (const auto &attempt : {QStringList{"free", "wrong"},
                                QStringList{"busy", "b"},
                                QStringList{"maintenance", "m"},
                                QStringList{"nobody", "x"}}) {
        QVERIFY(login(attempt.at(0), attempt.at(1)) != KavroHostClient::LoggedIn);
        QCOMPARE(sessionRecord.login, before.login);
        QCOMPARE(sessionRecord.userId, before.userId);
        QCOMPARE(sessionRecord.accountFlags, before.accountFlags);
        QCOMPARE(sessionRecord.email, before.email);
        QCOMPARE(FileServerList::instance()->accountDownloadLimit(), 5);
        QCOMPARE(FileServerList::instance()->servers().size(), 6);
    }
}

// The login reply's message is the service's text: its markup reaches the box as characters.
void TestLogin::serviceMessageShownAsItStands()
{
    // Holds a tag, a link and a bare ampersand, each of which rich text would change or swallow if
    // it were not escaped.
    const QString message = "<b>Closed</b> until <a href=\"http://x.invalid/\">Monday</a> & later";
    PeerProcess telling;
    QVERIFY(telling.start({"--login-ports", "0", "--message", message}));
    switchTo(telling, telling.port(0), m_peer);
    // Has to exist before the login, which is not silent here and so opens a box for the message.
    RecordingMessages boxes;
    UserAuth auth("free", "free");
    QSignalSpy spy(&auth, &UserAuth::loginStatus);
    auth.Login();
    QVERIFY(!spy.isEmpty() || spy.wait(10000));
    // Done ahead of the comparisons, because a failed one returns from the function and would
    // leave the client with a process that is about to end.
    switchTo(m_peer, m_peer.port(0), telling);
    QCOMPARE(boxes.titles(), QStringList{"Information"});
    // Rendering the box's text as HTML gives back what the user sees. Unescaped, the message would
    // read "Closed until Monday & later", without its tags.
    QTextDocument shown;
    shown.setHtml(boxes.messages.first().text);
    QCOMPARE(shown.toPlainText(), message);
}

void TestLogin::premiumKeepsAds()
{
    adsRecord = AdsRecord();
    // A marker: a login as "free" would set 15, so 99 shows that the premium login left the record
    // alone.
    adsRecord.popUpInterval = 99;
    QCOMPARE(login("premium", "premium"), KavroHostClient::LoggedIn);
    QCOMPARE(adsRecord.popUpInterval, 99);
    QCOMPARE(adsRecord.toolBar.url, QString());
    QVERIFY(sessionRecord.accountFlags & AccountFlag::Premium);
}

// The session belongs to user 1001 while user 1005 is refused, so the two ids can be told apart.
// The request must name the refused account, yet carry the machine key of the current session.
void TestLogin::tooManySessionsEndsTheRightOnes()
{
    QCOMPARE(login("free", "free"), KavroHostClient::LoggedIn);
    UserAuth auth(QStringLiteral("busy"), QStringLiteral("b"));
    auth.setSilent(true);
    QSignalSpy spy(&auth, &UserAuth::loginStatus);
    auth.Login();
    QVERIFY(spy.wait(10000));
    QCOMPARE(auth.status(), int(KavroHostClient::TooManySessions));
    QCOMPARE(sessionRecord.userId, 1001);
    auth.logoutOtherSessions(this);
    const QString line = m_peer.waitFor("logout-others ");
    QCOMPARE(line.section(' ', 1, 1), QStringLiteral("1005"));
    QCOMPARE(line.section(' ', 2, 2), QString::fromLatin1(sessionRecord.machineKey.toHex()));
}

void TestLogin::replyForDeletedLoginIgnored()
{
    QCOMPARE(login("free", "free"), KavroHostClient::LoggedIn);
    auto *gone = new UserAuth(QStringLiteral("premium"), QStringLiteral("premium"));
    gone->setSilent(true);
    gone->Login();
    // Deleted before the event loop runs again, so the reply is sure to arrive after its receiver
    // is gone.
    delete gone;
    QVERIFY(!m_peer.waitFor("login premium").isEmpty());
    // A later reply on the same connection shows that the earlier one has been read.
    QCOMPARE(login("nobody", "x"), KavroHostClient::UserNotFound);
    QCOMPARE(sessionRecord.login, QStringLiteral("free"));
}

// The host holds the connection but never answers: the login fails as a connection would.
void TestLogin::unansweredLoginFails()
{
    QCOMPARE(login("free", "free"), KavroHostClient::LoggedIn);
    // Takes over the clock only after a real login has set up the connection, so the 30 seconds
    // pass without being waited for.
    SimulatedTime time;
    m_peer.command("hold");
    UserAuth auth(QStringLiteral("premium"), QStringLiteral("premium"));
    QSignalSpy spy(&auth, &UserAuth::loginStatus);
    auth.Login();
    QVERIFY(!m_peer.waitFor("login premium").isEmpty());
    // One millisecond short of the limit of 30000, nothing may have been reported yet.
    time.advance(29999);
    QCOMPARE(spy.count(), 0);
    RecordingMessages boxes;
    time.advance(1);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<KavroHostClient::LoginStatus>(),
             KavroHostClient::ConnectionError);
    QCOMPARE(boxes.titles(), QStringList{QStringLiteral("Kavro server")});
    QCOMPARE(boxes.messages.at(0).text, QStringLiteral("The login server does not answer."));

    // The late reply changes nothing; the next login is answered as usual.
    m_peer.command("release");
    QCOMPARE(login("nobody", "x"), KavroHostClient::UserNotFound);
    // The released reply was read before the answer to "nobody", and it neither signals a second
    // status nor makes "premium" the session.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(sessionRecord.login, QStringLiteral("free"));
}

void TestLogin::onlyLatestLoginHearsErrors()
{
    UserAuth first(QStringLiteral("free"), QStringLiteral("free"));
    UserAuth second(QStringLiteral("free"), QStringLiteral("free"));
    first.setSilent(true);
    second.setSilent(true);
    QSignalSpy firstSpy(&first, &UserAuth::loginStatus);
    QSignalSpy secondSpy(&second, &UserAuth::loginStatus);
    first.Login();
    second.Login();
    // Raised by hand while both replies are outstanding. The connection itself stays up, so the
    // replies still come.
    emit KavroHostClient::instance()->error();
    QCOMPARE(secondSpy.count(), 1);
    QCOMPARE(secondSpy.at(0).at(0).value<KavroHostClient::LoginStatus>(),
             KavroHostClient::ConnectionError);
    QTRY_COMPARE_WITH_TIMEOUT(firstSpy.count(), 1, 10000);
    QCOMPARE(firstSpy.at(0).at(0).value<KavroHostClient::LoginStatus>(), KavroHostClient::LoggedIn);
    // The error does not detach the second login from its own reply: it reports once for the error
    // and once more for the answer.
    QTRY_COMPARE_WITH_TIMEOUT(secondSpy.count(), 2, 10000);
}

void TestLogin::silentLoginAfterReconnection()
{
    // Logging in as another account first makes the silent login visible, as the session's name
    // changes from "premium" to "free".
    QCOMPARE(login("premium", "premium"), KavroHostClient::LoggedIn);
    storedUserData = storedText("free", "free");
    const int before = m_peer.count("login free ");
    m_peer.command("drop");
    QTRY_COMPARE_WITH_TIMEOUT(m_peer.count("login free "), before + 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(sessionRecord.login, QStringLiteral("free"), 10000);

    // Without remembered credentials the reconnection sends no login.
    storedUserData.clear();
    const int logins = m_peer.count("login ");
    const int ready = m_peer.count("ready ");
    m_peer.command("drop");
    QTRY_VERIFY_WITH_TIMEOUT(m_peer.count("ready ") > ready, 10000);
    // The only login after the reconnection is this one. Had a silent one gone out before it, the
    // count would have risen by two.
    QCOMPARE(login("nobody", "x"), KavroHostClient::UserNotFound);
    QCOMPARE(m_peer.count("login "), logins + 1);
}

// Each reconnection comes before the last silent login was answered; only the latest is sent.
void TestLogin::oneSilentLoginOnAFlappingConnection()
{
    QCOMPARE(login("premium", "premium"), KavroHostClient::LoggedIn);
    PeerProcess flapping;
    // Replies are held for 1.5 seconds, and the connection is dropped as soon as a login arrives,
    // so the first three are never answered.
    QStringList arguments{"--login-ports", "0", "--delay", "1500"};
    for (const QString &account : Accounts)
        arguments << "--account" << account;
    QVERIFY(flapping.start(arguments));
    storedUserData = storedText("free", "free");
    switchTo(flapping, flapping.port(0), m_peer);
    for (int drop = 0; drop < 3; ++drop) {
        QVERIFY(!flapping.waitFor("login free ").isEmpty());
        flapping.command("drop");
    }
    QVERIFY(!flapping.waitFor("login free ").isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(sessionRecord.login, QStringLiteral("free"), 10000);
    // Longer than the service's delay, so that a surplus login would have shown up by now. The
    // first connection and three reconnections make four, with one login on each.
    QTest::qWait(2000);
    QCOMPARE(flapping.count("login "), 4);
    QCOMPARE(flapping.count("ready "), 4);

    // Cleared before moving back, or the reconnection to m_peer would send a silent login of its
    // own.
    storedUserData.clear();
    switchTo(m_peer, m_peer.port(0), flapping);
    QCOMPARE(login("nobody", "x"), KavroHostClient::UserNotFound);
}

void TestLogin::freeSpaceProbe()
{
    QCOMPARE(login("free", "free"), KavroHostClient::LoggedIn);
    FileServerList *list = FileServerList::instance();
    // The mark of a server without an answer, so that any other value afterwards comes from the
    // probe.
    for (int id : {11, 12, 13, 14, 15, 16})
        list->find(id)->freeSpace = -1;

    // Straight after the login the last refresh counts as recent, so this call asks nobody.
    // Setting it back by 301 seconds lets the next one through.
    list->refreshSpace();
    QCOMPARE(m_peer.count("space "), 0);

    list->setLastSpaceRefresh(QDateTime::currentDateTime().addSecs(-301));
    list->refreshSpace();
    // The results are in place as soon as refreshSpace() returns. Servers 13 and 16 give no answer
    // and keep -1, 14 answers something unreadable, and 15 is not asked because it takes no
    // uploads.
    QCOMPARE(server(11)->freeSpace, qint64(5000));
    QCOMPARE(server(12)->freeSpace, SplitSpace);
    QCOMPARE(server(13)->freeSpace, qint64(-1));
    QCOMPARE(server(14)->freeSpace, UnknownSpace);
    QCOMPARE(server(15)->freeSpace, qint64(-1));
    QCOMPARE(server(16)->freeSpace, qint64(-1));
    QVERIFY(!m_peer.waitFor("space 11 GET /space?/files/11/").isEmpty());
    QCOMPARE(m_peer.count("space 15"), 0);

    // The probe has just run, so a repeated call is held back and server 11 has still been asked
    // once.
    list->refreshSpace();
    QCOMPARE(m_peer.count("space 11"), 1);
}

// Silent servers hold their connections until the probe gives up on them: all of them must have
// been asked before the first is let go, and the servers that answer meanwhile are heard.
void TestLogin::freeSpaceProbeAsksAllAtOnce()
{
    const QList<int> silent{21, 22, 23};
    const QMap<int, qint64> answering{{24, 4242}, {25, SplitSpace}};
    QStringList specs;
    for (int id : silent)
        specs << QStringLiteral("%1:%2:1:silent").arg(id).arg(PeerProcess::uniqueLoopback());
    specs << QStringLiteral("24:%1:4242").arg(PeerProcess::uniqueLoopback())
          << QStringLiteral("25:%1:%2:split").arg(PeerProcess::uniqueLoopback()).arg(SplitSpace);
    QStringList arguments{"--login-ports", "0", "--file-server-port", "0"};
    for (const QString &spec : specs)
        arguments << "--file-server" << spec;
    // The client never logs in here: its list is loaded by hand below, with the addresses of this
    // process's servers.
    PeerProcess peer;
    QVERIFY(peer.start(arguments));
    const int port = peer.waitFor("file-server-port ").section(' ', 1).toInt();
    QVERIFY(port > 0);

    // Written in the layout that load() reads: for each server its id, wrapped address and
    // directory, two switches, two limits and the free space. Types, order and stream version must
    // stay in step with it.
    QByteArray blob;
    QDataStream out(&blob, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_0);
    out << qint8(1);
    for (const QString &spec : specs) {
        const QStringList parts = spec.split(':');
        const QString address = parts.at(1) + ':' + QString::number(port);
        out << parts.at(0).toInt() << wrapMessage(address.toUtf8())
            << wrapMessage(QStringLiteral("/files/%1/").arg(parts.at(0)).toUtf8()) << true << true
            << qint32(0) << qint32(0) << qint64(-1);
    }
    FileServerList *list = FileServerList::instance();
    list->load(blob);
    QSettings *settings = Tools::instance()->settings();
    // The servers of m_peer listen on another port, so the setting is put back after the probe.
    const QVariant fileServerPort = settings->value("Connection/FSPort");
    settings->setValue("Connection/FSPort", port);
    list->setLastSpaceRefresh(QDateTime::currentDateTime().addSecs(-301));
    list->refreshSpace();
    settings->setValue("Connection/FSPort", fileServerPort);

    for (int id : silent)
        QCOMPARE(server(id)->freeSpace, qint64(-1));
    for (auto it = answering.cbegin(); it != answering.cend(); ++it)
        QCOMPARE(server(it.key())->freeSpace, it.value());
    // Waiting for the closing lines first makes sure that they are in the output copied below.
    for (int id : silent)
        QVERIFY(!peer.waitFor(QStringLiteral("space-closed %1").arg(id)).isEmpty());
    const QStringList lines = peer.lines();
    // Gives the number of lines when none matches, so a server that was never asked fails the
    // comparison instead of passing as an early one.
    const auto lineOf = [&lines](const QString &prefix) {
        for (int i = 0; i < lines.size(); ++i) {
            if (lines.at(i).startsWith(prefix))
                return i;
        }
        return int(lines.size());
    };
    int firstClose = lines.size();
    for (int id : silent)
        firstClose = std::min(firstClose, lineOf(QStringLiteral("space-closed %1").arg(id)));
    // Asking one after the other would give "space 21", "space-closed 21", "space 22", and the
    // last of these would lie behind the first close.
    for (int id : silent)
        QVERIFY2(lineOf(QStringLiteral("space %1 ").arg(id)) < firstClose,
                 qPrintable(lines.join('\n')));
}

void TestLogin::serverChoice()
{
    // Also brings back servers 11 to 16, since the list may still hold those that another test
    // loaded by hand.
    QCOMPARE(login("free", "free"), KavroHostClient::LoggedIn);
    FileServerList *list = FileServerList::instance();
    list->find(11)->freeSpace = 5000;
    list->find(12)->freeSpace = SplitSpace;
    list->find(14)->freeSpace = UnknownSpace;
    for (int id : {13, 16})
        list->find(id)->freeSpace = 0;
    // Repeated because the choice among several suitable servers may differ from call to call. A
    // server needs more room than asked for: with exactly SplitSpace free, 12 is passed over for
    // 14, and 11 with its 5000 is never chosen for 5000.
    for (int round = 0; round < 20; ++round) {
        QCOMPARE(list->choose(SplitSpace).id, 14);
        QVERIFY(QList<int>({12, 14}).contains(list->choose(5000).id));
    }
    // No server has more than this, and the entry returned then has an empty address.
    QCOMPARE(list->choose(UnknownSpace).address, QByteArray());
}

void TestLogin::webSession_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("guid");
    QTest::newRow("remembered account") << "free"
                                        << "free"
                                        << "guid-1001";
    QTest::newRow("no remembered account") << ""
                                           << ""
                                           << "guid-1000";
    // In a form body a bare plus stands for a space, so this login succeeds only if the client
    // encodes the sign.
    QTest::newRow("plus in the scrambled password") << "plus" << PlusPassword << "guid-1007";
    QTest::newRow("wrong password gets a page") << "free"
                                                << "wrong"
                                                << "";
}

void TestLogin::webSession()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, guid);
    storedUserData = name.isEmpty() ? QString() : storedText(name, password);
    const QString id = fetchWebSessionGuid();
    // An empty guid column means that no id may be found in the page. Otherwise the dash after the
    // user id keeps guid-1001 from matching a longer number.
    if (guid.isEmpty())
        QCOMPARE(id, QString());
    else
        QVERIFY2(id.startsWith(guid + '-'), qPrintable(id));
    // The request is sent in every row, including those without a remembered account or with a
    // wrong password.
    QVERIFY(!m_peer.waitFor("web POST /login.html").isEmpty());
}

// Only the web host setting moves to the silent process; the login connection stays with m_peer.
// The lower bound on the time shows that the empty result came from waiting and not from an
// immediate failure.
void TestLogin::webSessionTimesOut()
{
    PeerProcess silent;
    QVERIFY(silent.start({"--login-ports", "0", "--web-port", "0", "--web-silent"}));
    const QString webPort = silent.waitFor("web-port ");
    QSettings *settings = Tools::instance()->settings();
    const QVariant host = settings->value("Connection/WebHost");
    settings->setValue("Connection/WebHost", silent.address() + ':' + webPort.section(' ', 1));
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(fetchWebSessionGuid(), QString());
    QVERIFY(timer.elapsed() >= 14000);
    QVERIFY(!silent.waitFor("web POST /login.html").isEmpty());
    settings->setValue("Connection/WebHost", host);
}

// The moc output is included below because the Q_OBJECT class is defined in a source file and not
// in a header.
QTEST_MAIN(TestLogin)
#include "tst_login.moc"
