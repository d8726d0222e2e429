#include <memory>

#include <QApplication>
#include <QPalette>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>
#include <QtTest>

#include "app/kavro.h"
#include "core/appflags.h"
#include "core/tools.h"
#include "core/userauth.h"
#include "peerprocess.h"
#include "recordingdesktopservices.h"
#include "recordingmessages.h"
#include "recordingtrayservices.h"
#include "simulatedtime.h"
#include "windowfixtures.h"

namespace {

QSettings *store()
{
    return Tools::instance()->settings();
}

QString remembered(const QString &login, const QString &password)
{
    return UserAuth(login, password).encodeStoredCredentials();
}

// What the program logs while it lives.
class InfoLog
{
public:
    InfoLog() { s_previous = qInstallMessageHandler(&InfoLog::record); }
    ~InfoLog()
    {
        qInstallMessageHandler(s_previous);
        s_lines.clear();
    }

    QStringList lines() const { return s_lines; }

private:
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        s_lines << text;
        s_previous(type, context, text);
    }

    static QtMessageHandler s_previous;
    static QStringList s_lines;
};

QtMessageHandler InfoLog::s_previous = nullptr;
QStringList InfoLog::s_lines;

} // namespace

// The window's own start: its login, version check and look, against the fake service.
class TestKavroStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void login_data();
    void login();
    void rememberedLoginMeetingAConnectionError();
    void themes_data();
    void themes();
    void versions_data();
    void versions();

private:
    std::unique_ptr<Kavro> startWindow();
    void usePeer(PeerProcess &peer);
    // Every event line of the service so far has been read.
    static void syncWith(PeerProcess &peer);
    QStringList loginsSince(int line) const;

    PeerProcess m_service;
    PeerProcess m_refusing;
    PeerProcess m_newer;
    PeerProcess *m_current = nullptr;
    QPalette m_platformPalette;
    RecordingDesktopServices m_desktop;
    RecordingTrayServices m_tray;
};

void TestKavroStartup::initTestCase()
{
    // The built-in free, premium and anonymous accounts.
    QVERIFY(m_service.start({"--login-ports", "0", "--latest-version", "2.0"}));
    QVERIFY(m_refusing.start({"--login-ports",
                              "0",
                              "--login-status",
                              QString::number(KavroHostClient::UserNotFound)}));
    QVERIFY(m_newer.start({"--login-ports", "0", "--latest-version", "2.01"}));
    m_current = &m_service;
    usePeer(m_service);
    m_platformPalette = QApplication::palette();
}

void TestKavroStartup::init()
{
    WindowFixtures::resetCloseFlags();
    storedUserData.clear();
    store()->remove("Main");
    store()->remove("States");
    store()->setValue("Main/KavroVersion", "2");
    store()->setValue("Main/BrowserIntegration", false);
    // A style other than the default, to tell a chosen one from what was there.
    QApplication::setStyle(QStyleFactory::create("Windows"));
    QApplication::setPalette(m_platformPalette);
}

void TestKavroStartup::cleanup()
{
    storedUserData.clear();
    if (m_current != &m_service)
        usePeer(m_service);
}

std::unique_ptr<Kavro> TestKavroStartup::startWindow()
{
    return std::make_unique<Kavro>(nullptr, Kavro::FullStartup);
}

// The login host client lives on: the next connection goes to peer once the current one drops.
void TestKavroStartup::usePeer(PeerProcess &peer)
{
    store()->setValue("Connection/LoginHost", peer.address());
    store()->setValue("Connection/LSPort", peer.port(0));
    if (m_current != &peer)
        m_current->command("drop");
    m_current = &peer;
}

void TestKavroStartup::syncWith(PeerProcess &peer)
{
    peer.command("release");
}

QStringList TestKavroStartup::loginsSince(int line) const
{
    QStringList logins;
    for (const QString &text : m_current->lines().mid(line)) {
        if (text.startsWith("login "))
            logins << text.section(' ', 1, 1);
    }
    return logins;
}

void TestKavroStartup::login_data()
{
    QTest::addColumn<QString>("userData");
    QTest::addColumn<bool>("refusing");
    QTest::addColumn<QStringList>("logins");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("nothing remembered") << QString() << false << QStringList{"anonymous"} << true;
    QTest::newRow("undecodable") << "bm90IGEga2V5" << false << QStringList{"anonymous"} << true;
    QTest::newRow("remembered") << remembered("premium", "premium") << false
                                << QStringList{"premium"} << true;
    QTest::newRow("wrong password")
            << remembered("free", "wrong") << false << QStringList{"free", "anonymous"} << true;
    QTest::newRow("anonymous refused") << QString() << true << QStringList{"anonymous"} << false;
}

void TestKavroStartup::login()
{
    QFETCH(QString, userData);
    QFETCH(bool, refusing);
    QFETCH(QStringList, logins);
    QFETCH(bool, enabled);
    if (refusing)
        usePeer(m_refusing);
    if (!userData.isEmpty())
        store()->setValue("Main/UserData", userData);
    RecordingMessages boxes;
    const int before = m_current->lines().size();

    const std::unique_ptr<Kavro> window = startWindow();
    syncWith(*m_current);
    QCOMPARE(loginsSince(before), logins);
    QCOMPARE(window->isEnabled(), enabled);
    QCOMPARE(exitRequested, !enabled);
    QCOMPARE(window->interfaceReady(), enabled);
}

// The anonymous account would meet the same error: the program ends after the first.
void TestKavroStartup::rememberedLoginMeetingAConnectionError()
{
    // Held replies need a connection to hold them on.
    UserAuth connecting(QStringLiteral("free"), QStringLiteral("free"));
    QSignalSpy connected(&connecting, &UserAuth::loginStatus);
    connecting.Login();
    QVERIFY(!connected.isEmpty() || connected.wait());
    store()->setValue("Main/UserData", remembered("free", "free"));
    RecordingMessages boxes;
    SimulatedTime time;
    m_service.command("hold");
    const int before = m_service.lines().size();
    // Each login waits in the window's constructor; its reply time-out passes meanwhile.
    QTimer timeOut;
    connect(&timeOut, &QTimer::timeout, this, [&] {
        if (time.pendingTimers() > 0)
            time.advance(30000);
    });
    timeOut.start(10);

    const std::unique_ptr<Kavro> window = startWindow();
    timeOut.stop();
    syncWith(m_service);
    QCOMPARE(loginsSince(before), QStringList{"free"});
    QVERIFY(!window->isEnabled());
    QVERIFY(exitRequested);
    QCOMPARE(boxes.messages.size(), 1);
}

void TestKavroStartup::themes_data()
{
    QTest::addColumn<bool>("firstRun");
    QTest::addColumn<QString>("theme");
    QTest::addColumn<bool>("modifyPalette");
    QTest::addColumn<QString>("style");
    // The ButtonText the palette modifier gave, or an invalid colour for the style's palette.
    QTest::addColumn<QColor>("buttonText");
    QTest::newRow("absent") << false << QString() << false << "fusion" << QColor();
    QTest::newRow("stored") << false << "Windows" << false << "windows" << QColor();
    QTest::newRow("stored, first run") << true << "Windows" << false << "fusion" << QColor();
    QTest::newRow("no such style") << false << "Cleanlooks" << false << "windows" << QColor();
    QTest::newRow("no such style, modified")
            << false << "Cleanlooks" << true << "windows" << QColor(Qt::black);
    QTest::newRow("modified") << false << "Fusion" << true << "fusion" << QColor(233, 233, 233);
}

void TestKavroStartup::themes()
{
    QFETCH(bool, firstRun);
    QFETCH(QString, theme);
    QFETCH(bool, modifyPalette);
    QFETCH(QString, style);
    QFETCH(QColor, buttonText);
    if (firstRun)
        store()->remove("Main/KavroVersion");
    if (!theme.isEmpty())
        store()->setValue("Main/ApplicationTheme", theme);
    store()->setValue("States/MainToolBars", "stale");
    store()->setValue("Main/ModifyPalette", modifyPalette);
    RecordingMessages boxes;

    const std::unique_ptr<Kavro> window = startWindow();
    QVERIFY(window->isEnabled());
    QCOMPARE(QApplication::style()->objectName(), style);
    QCOMPARE(store()->contains("Main/ApplicationTheme"), !firstRun && !theme.isEmpty());
    QCOMPARE(store()->value("States/MainToolBars").toString() == "stale", !firstRun);
    const QPalette palette = QApplication::palette();
    if (buttonText.isValid()) {
        QCOMPARE(palette.color(QPalette::Window), QColor(89, 89, 89));
        QCOMPARE(palette.color(QPalette::ButtonText), buttonText);
    } else if (style == "windows") {
        QCOMPARE(palette, m_platformPalette);
    } else {
        QCOMPARE(palette, QApplication::style()->standardPalette());
    }
}

// This build holds no update key: a newer version is only logged, and the start goes on.
void TestKavroStartup::versions_data()
{
    QTest::addColumn<QString>("latest");
    QTest::addColumn<bool>("logged");
    QTest::newRow("same") << "2.0" << false;
    QTest::newRow("newer") << "2.01" << true;
}

void TestKavroStartup::versions()
{
    QFETCH(QString, latest);
    QFETCH(bool, logged);
    usePeer(latest == "2.0" ? m_service : m_newer);
    RecordingMessages boxes;
    InfoLog log;

    const std::unique_ptr<Kavro> window = startWindow();
    QCOMPARE(log.lines().contains("Kavro 2.01 is available; this build does not update itself"),
             logged);
    QVERIFY(window->isEnabled());
    QVERIFY(window->interfaceReady());
    QVERIFY(boxes.messages.isEmpty());
}

QTEST_MAIN(TestKavroStartup)
#include "tst_kavrostartup.moc"
