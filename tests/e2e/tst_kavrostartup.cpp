#include <memory>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPalette>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QtTest>

#include "app/kavro.h"
#include "app/selfupdate.h"
#include "app/updatesignature.h"
#include "core/appflags.h"
#include "core/tools.h"
#include "core/userauth.h"
#include "dialogs/splashscreen.h"
#include "peerprocess.h"
#include "recordingdesktopservices.h"
#include "recordingmessages.h"
#include "recordingtrayservices.h"
#include "simulatedtime.h"
#include "testsupport.h"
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

// When the splash screen shows and hides while it lives: whether the login was over when it
// showed, and its text when it hid.
class SplashWatch : public QObject
{
public:
    SplashWatch() { qApp->installEventFilter(this); }

    int shows = 0;
    bool shownAfterLogin = false;
    QString lastText;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (const auto *splash = qobject_cast<SplashScreen *>(watched)) {
            if (event->type() == QEvent::Show) {
                ++shows;
                shownAfterLogin = latestClientVersion > 0;
            } else if (event->type() == QEvent::Hide) {
                lastText = splash->message();
            }
        }
        return false;
    }
};

QString programFolder()
{
    return Tools::normalizeDir(QCoreApplication::applicationDirPath());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

void removeDownloads()
{
    QDir folder(programFolder());
    for (const QString &name : folder.entryList({"Kavro_new-v*"}, QDir::Files))
        folder.remove(name);
}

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
    void noNumberNoUpdate_data();
    void noNumberNoUpdate();
    void failedUpdates_data();
    void failedUpdates();

private:
    std::unique_ptr<Kavro> startWindow();
    void usePeer(PeerProcess &peer);
    // Every event line of the service so far has been read.
    static void syncWith(PeerProcess &peer);
    QStringList loginsSince(int line) const;

    PeerProcess m_service;
    PeerProcess m_refusing;
    PeerProcess m_newer;
    QTemporaryDir m_files;
    QByteArray m_update;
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
    // Large enough to arrive in several pieces, small enough for a slow answer to take a second.
    m_update = QByteArray("#!/bin/sh\n") + QByteArray(16 * 1024, 'k');
    const QString update = m_files.filePath("Kavro");
    QVERIFY(writeFile(update, m_update));
    QVERIFY(m_newer.start({"--login-ports",
                           "0",
                           "--latest-version",
                           "2.01",
                           "--web-port",
                           "0",
                           "--update-file",
                           update,
                           "--update-key",
                           updateSigningKey()}));
    const QString webPort = m_newer.waitFor("web-port ").section(' ', 1);
    QVERIFY(!webPort.isEmpty());
    store()->setValue("Connection/WebHost", m_newer.address() + ':' + webPort);
    m_current = &m_service;
    usePeer(m_service);
    m_platformPalette = QApplication::palette();
}

void TestKavroStartup::init()
{
    WindowFixtures::resetCloseFlags();
    removeDownloads();
    latestClientVersion = 0;
    m_desktop.starts.clear();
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
    SelfUpdate::setFreeSpaceQuery({});
    storedUserData.clear();
    removeDownloads();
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
    // The silent login after the login host drops the connection; the anonymous session sends
    // none.
    QTest::addColumn<QStringList>("relogin");
    QTest::newRow("nothing remembered")
            << QString() << false << QStringList{"anonymous"} << true << QStringList();
    QTest::newRow("undecodable") << "bm90IGEga2V5" << false << QStringList{"anonymous"} << true
                                 << QStringList();
    QTest::newRow("remembered") << remembered("premium", "premium") << false
                                << QStringList{"premium"} << true << QStringList{"premium"};
    QTest::newRow("wrong password") << remembered("free", "wrong") << false
                                    << QStringList{"free", "anonymous"} << true << QStringList();
    QTest::newRow("anonymous refused")
            << QString() << true << QStringList{"anonymous"} << false << QStringList();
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
    if (!enabled)
        return;

    QFETCH(QStringList, relogin);
    const int dropped = m_current->lines().size();
    const int ready = m_current->count("ready ");
    m_current->command("drop");
    QTRY_VERIFY_WITH_TIMEOUT(m_current->count("ready ") > ready, 10000);
    // The silent login is sent from the event loop once the connection stands; on a busy machine
    // the probe below could overtake it and leave it to the next row.
    QTRY_VERIFY_WITH_TIMEOUT(loginsSince(dropped).size() >= relogin.size(), 10000);
    // A later login on the same connection comes after the silent one, had it been sent.
    UserAuth probe(QStringLiteral("nobody"), QStringLiteral("x"));
    probe.setSilent(true);
    QSignalSpy answered(&probe, &UserAuth::loginStatus);
    probe.Login();
    QVERIFY(!answered.isEmpty() || answered.wait(10000));
    QCOMPARE(loginsSince(dropped), relogin + QStringList{"nobody"});
    QCOMPARE(store()->value("Main/UserData").toString(), userData);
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

// A newer version is downloaded beside the program and started to take its place, an earlier
// download of it kept aside. A build without the trusted key only logs it.
void TestKavroStartup::versions_data()
{
    QTest::addColumn<QString>("latest");
    QTest::addColumn<QByteArray>("earlier"); // a download of the same version already there
    QTest::addColumn<QByteArray>("older"); // and the one kept aside before it
    QTest::addColumn<bool>("showSplash");
    QTest::newRow("same") << "2.0" << QByteArray() << QByteArray() << true;
    QTest::newRow("newer") << "2.01" << QByteArray() << QByteArray() << true;
    QTest::newRow("downloaded before") << "2.01" << QByteArray("earlier") << QByteArray() << true;
    QTest::newRow("downloaded twice before")
            << "2.01" << QByteArray("earlier") << QByteArray("older") << true;
    QTest::newRow("no splash screen, slow") << "2.01" << QByteArray() << QByteArray() << false;
}

void TestKavroStartup::versions()
{
    QFETCH(QString, latest);
    QFETCH(QByteArray, earlier);
    QFETCH(QByteArray, older);
    QFETCH(bool, showSplash);
    const bool newer = latest != "2.0";
    const bool updates = newer && UpdateSignature::hasTrustedKey();
    usePeer(newer ? m_newer : m_service);
    const QString target = programFolder() + "Kavro_new-v2.01.exe";
    if (!earlier.isEmpty())
        QVERIFY(writeFile(target, earlier));
    if (!older.isEmpty())
        QVERIFY(writeFile(target + "_old", older));
    store()->setValue("Main/ShowSplashScreen", showSplash);
    // The one real-time wait of the successful download.
    if (!showSplash)
        m_newer.command("update-fault slow");
    RecordingMessages boxes;
    InfoLog log;
    SplashWatch splash;

    const std::unique_ptr<Kavro> window = startWindow();
    m_newer.command("update-fault none");
    QVERIFY(boxes.messages.isEmpty());
    QCOMPARE(log.lines().contains("Kavro 2.01 is available; this build does not update itself"),
             newer && !updates);
    QCOMPARE(window->isEnabled(), !updates);
    QCOMPARE(exitRequested, updates);
    QCOMPARE(splash.shows, showSplash || updates ? 1 : 0);
    if (!updates) {
        QVERIFY(m_desktop.starts.isEmpty());
        return;
    }
    QCOMPARE(m_desktop.starts.size(), 1);
    QCOMPARE(m_desktop.starts.first().program, target);
    QCOMPARE(m_desktop.starts.first().arguments,
             QStringList({"update", QCoreApplication::applicationFilePath()}));
    QCOMPARE(readFile(target), m_update);
    QVERIFY(QFileInfo(target).isExecutable());
    QCOMPARE(readFile(target + "_old"), earlier);
    QCOMPARE(splash.shownAfterLogin, !showSplash);
    QCOMPARE(splash.lastText, QString("Downloading update - 100%"));
}

void TestKavroStartup::noNumberNoUpdate_data()
{
    QTest::addColumn<QString>("latest");
    QTest::newRow("not a number") << "nan";
    QTest::newRow("infinite") << "inf";
    QTest::newRow("negative infinite") << "-inf";
    QTest::newRow("equal") << "2.0";
}

// What the login host names is no newer version unless it is a finite number above ours.
void TestKavroStartup::noNumberNoUpdate()
{
    QFETCH(QString, latest);
    PeerProcess odd;
    QVERIFY(odd.start({"--login-ports", "0", "--latest-version", latest}));
    usePeer(odd);
    RecordingMessages boxes;
    InfoLog log;
    const std::unique_ptr<Kavro> window = startWindow();
    usePeer(m_service);
    QVERIFY(window->isEnabled());
    QVERIFY(!exitRequested);
    QVERIFY(m_desktop.starts.isEmpty());
    QVERIFY(boxes.messages.isEmpty());
    QCOMPARE(log.lines().filter("is available").size(), 0);
}

// Nothing but a whole file with a good signature is started; the program ends all the same.
void TestKavroStartup::failedUpdates_data()
{
    QTest::addColumn<QString>("fault");
    // Free bytes on the program's disk; -1: the disk's own.
    QTest::addColumn<qint64>("freeBytes");
    QTest::newRow("not found") << "404" << qint64(-1);
    QTest::newRow("redirect") << "redirect" << qint64(-1);
    QTest::newRow("cut short") << "cut" << qint64(-1);
    QTest::newRow("wrong signature") << "bad-signature" << qint64(-1);
    // Waits out the transfer time-out, once.
    QTest::newRow("stalled") << "stalled" << qint64(-1);
    QTest::newRow("disk nearly full") << "none" << SelfUpdate::KeptFreeBytes - 1;
    QTest::newRow("disk filling up") << "none" << SelfUpdate::KeptFreeBytes + 1;
}

void TestKavroStartup::failedUpdates()
{
    QFETCH(QString, fault);
    QFETCH(qint64, freeBytes);
    if (!UpdateSignature::hasTrustedKey())
        QSKIP("this build holds no trusted update key");
    if (freeBytes >= 0)
        SelfUpdate::setFreeSpaceQuery([freeBytes](const QString &) { return freeBytes; });
    usePeer(m_newer);
    m_newer.command("update-fault " + fault);
    RecordingMessages boxes;

    const std::unique_ptr<Kavro> window = startWindow();
    m_newer.command("update-fault none");
    QVERIFY(m_desktop.starts.isEmpty());
    QVERIFY(!QFile::exists(programFolder() + "Kavro_new-v2.01.exe"));
    QCOMPARE(boxes.messages.size(), 1);
    QCOMPARE(boxes.messages.first().icon, Messages::Critical);
    QVERIFY(!window->isEnabled());
    QVERIFY(exitRequested);
}

QTEST_MAIN(TestKavroStartup)
#include "tst_kavrostartup.moc"
