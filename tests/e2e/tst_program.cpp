#include <csignal>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "app/updatesignature.h"
#include "core/kavrohostclient.h"
#include "core/rsscontroller.h"
#include "core/settingskeys.h"
#include "core/storedsecrets.h"
#include "core/task.h"
#include "core/tools.h"
#include "core/userauth.h"
#include "dialogs/settings.h"
#include "dialogs/settingshost.h"
#include "peerprocess.h"
#include "processstatus.h"
#include "queuefixtures.h"
#include "recordingdesktopservices.h"
#include "testsupport.h"
#include "transferfixtures.h"
#include "unusedaddress.h"
#include "widgets/performancechart.h"

namespace {

const int WaitMs = 60000;

// The feed the program checks: its path redirects to one that answers only with the cookie.
const QString FeedPath = QStringLiteral("/news.rss");
const QString PrivatePath = QStringLiteral("/private.rss");
const QString FeedCookie = QStringLiteral("session=feedfan");
const QString FeedPassword = QStringLiteral("feed s3cret");

QByteArray feedBody(const QStringList &keys)
{
    QByteArray body
            = "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>Uploads</title>\n";
    for (const QString &key : keys)
        body += "<item><title>New file</title><description>Get it:<br/>"
                + key.toHtmlEscaped().toUtf8() + "</description></item>\n";
    return body + "</channel></rss>\n";
}

// Whether the process has a handler of its own for the signal: once it has one for SIGTERM,
// the window is up and the signal closes it instead of killing the process.
bool catchesSignal(qint64 pid, int signal)
{
    return (processStatus(pid, "SigCgt").toULongLong(nullptr, 16) >> (signal - 1)) & 1;
}

// Ends the programs that an update started from below folder: they run detached, no child of
// ours.
void endUpdatedPrograms(const QString &folder)
{
    const QStringList entries = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        QFile cmdline("/proc/" + entry + "/cmdline");
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> arguments = cmdline.readAll().split('\0');
        if (arguments.size() < 3 || arguments.at(1) != "update"
            || !arguments.at(2).startsWith(folder.toLocal8Bit()))
            continue;
        const pid_t pid = pid_t(entry.toInt());
        ::kill(pid, SIGTERM);
        // Ended, or a zombie that no one of ours reaps.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo("/proc/" + entry + "/exe").symLinkTarget().isEmpty(),
                                 WaitMs);
    }
}

// The main window as the settings dialog sees it, with nothing behind it.
class StandInWindow : public QWidget, public SettingsHost
{
public:
    void addDownload(const QString &, const QString &, bool) override { }
    PerformanceChart *speedChart(bool download) override
    {
        return download ? &m_downloadChart : &m_uploadChart;
    }

private:
    PerformanceChart m_downloadChart{this, 100, 24, true};
    PerformanceChart m_uploadChart{this, 100, 24, true};
};

} // namespace

// The built program against the fake service, in a home and XDG folders of its own.
class TestProgram : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void endsWithTheSession();
    void refusedLoginEndsWithoutWindow();
    void registersTheUrlSchemeOnFirstRun();
    void updatesItself();
    void stalledAdFetchDoesNotHoldTheExit();
    void feedCheckDownloadsOnlyWhatIsNew();
    void feedCheckGetsPastASilentFeed();
    void feedCheckOffersAgainAfterAFailedLogin();
    // Last: the client it logs in with stays bound to this test's proxy.
    void proxyFromTheDialogCarriesTheLogins();

private:
    bool startService(const QStringList &extra = {});
    bool writeServiceSettings();
    void startProgram(const QString &program = kavroProgram(), const QStringList &arguments = {});
    bool startFeedService();
    QString uploadToFeed(const QString &name);
    void writeFeed(int number, const QString &path, const QList<quint16> &cache = {});
    QString feedFolder() const;
    QList<quint16> storedCache(int number) const;
    QProcessEnvironment environment() const;
    void closeProgram();
    QString dataFile(const QString &name) const;
    QStringList runtimeEntries() const;

    QScopedPointer<QTemporaryDir> m_folders;
    QScopedPointer<PeerProcess> m_peer;
    QProcess m_program;
    QString m_webHost;
    QStringList m_feedKeys;
    QList<QByteArray> m_feedFiles;
};

void TestProgram::init()
{
    m_folders.reset(new QTemporaryDir);
    for (const char *name : {"home", "config", "data/Kavro", "cache", "run"})
        QVERIFY(QDir().mkpath(m_folders->filePath(name)));
    QVERIFY(QFile::setPermissions(m_folders->filePath("run"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QSettings settings(dataFile("settings.ini"), QSettings::IniFormat);
    UnusedAddress::pointAtNoService(&settings);
    m_peer.reset(new PeerProcess);
}

void TestProgram::cleanup()
{
    endUpdatedPrograms(m_folders->path());
    if (m_program.state() != QProcess::NotRunning) {
        m_program.kill();
        m_program.waitForFinished(WaitMs);
    }
}

bool TestProgram::startService(const QStringList &extra)
{
    return m_peer->start(QStringList{"--login-ports", "0"} + extra) && writeServiceSettings();
}

bool TestProgram::writeServiceSettings()
{
    // The program finds the login host through its settings, in the folder it keeps them in.
    QSettings settings(dataFile("settings.ini"), QSettings::IniFormat);
    settings.setValue("Connection/LoginHost", m_peer->address());
    settings.setValue("Connection/LSPort", m_peer->port(0));
    settings.setValue("Main/Language", "en_US");
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QProcessEnvironment TestProgram::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", m_folders->filePath("home"));
    environment.insert("XDG_CONFIG_HOME", m_folders->filePath("config"));
    environment.insert("XDG_DATA_HOME", m_folders->filePath("data"));
    environment.insert("XDG_CACHE_HOME", m_folders->filePath("cache"));
    environment.insert("XDG_RUNTIME_DIR", m_folders->filePath("run"));
    return environment;
}

void TestProgram::startProgram(const QString &program, const QStringList &arguments)
{
    m_program.setProcessEnvironment(environment());
    m_program.setProcessChannelMode(QProcess::ForwardedChannels);
    m_program.start(program, arguments);
    QVERIFY(m_program.waitForStarted(WaitMs));
}

// Once the window is up, SIGTERM closes it and the program ends normally.
void TestProgram::closeProgram()
{
    QTRY_VERIFY_WITH_TIMEOUT(catchesSignal(m_program.processId(), SIGTERM), WaitMs);
    ::kill(pid_t(m_program.processId()), SIGTERM);
    QVERIFY(m_program.waitForFinished(WaitMs));
    QCOMPARE(m_program.exitCode(), 0);
}

QString TestProgram::dataFile(const QString &name) const
{
    return m_folders->filePath("data/Kavro/" + name);
}

QStringList TestProgram::runtimeEntries() const
{
    return QDir(m_folders->filePath("run"))
            .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
}

// SIGTERM closes the window as a shutdown after transfers does: no question, the states and the
// task file saved, the single-instance lock and socket released, and a normal exit.
void TestProgram::endsWithTheSession()
{
    QVERIFY(startService());
    // A close that asked would wait for an answer here until the time-out.
    QSettings(dataFile("settings.ini"), QSettings::IniFormat).setValue("Main/AskBeforeClose", true);
    startProgram();
    QVERIFY(!QTest::currentTestFailed());
    QTRY_VERIFY_WITH_TIMEOUT(catchesSignal(m_program.processId(), SIGTERM), WaitMs);
    QVERIFY(!m_peer->waitFor("login anonymous ").isEmpty());
    QVERIFY(!runtimeEntries().isEmpty());

    ::kill(pid_t(m_program.processId()), SIGTERM);
    QVERIFY(m_program.waitForFinished(WaitMs));
    QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program.exitCode(), 0);

    QSettings settings(dataFile("settings.ini"), QSettings::IniFormat);
    QCOMPARE(settings.value("Main/KavroVersion").toString(), QString("2"));
    for (const char *key :
         {"MainToolBars", "WindowGeometry", "DlList", "UlList", "DdList", "UdList"})
        QVERIFY2(!settings.value(QStringLiteral("States/") + key).toString().isEmpty(), key);
    QFile tasks(dataFile("tasks.bin"));
    QVERIFY(tasks.open(QIODevice::ReadOnly));
    QCOMPARE(tasks.read(1), QByteArray(1, '\x04'));
    QCOMPARE(runtimeEntries(), QStringList());
}

void TestProgram::refusedLoginEndsWithoutWindow()
{
    QVERIFY(startService({"--login-status", QString::number(KavroHostClient::UserNotFound)}));
    startProgram();
    QVERIFY(m_program.waitForFinished(WaitMs));
    QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program.exitCode(), 1);
    QVERIFY(!m_peer->waitFor("login anonymous ").isEmpty());
    QVERIFY(!QFile::exists(dataFile("tasks.bin")));
    QCOMPARE(runtimeEntries(), QStringList());
}

void TestProgram::registersTheUrlSchemeOnFirstRun()
{
    QVERIFY(startService());
    startProgram();
    closeProgram();
    QVERIFY(!QTest::currentTestFailed());

    QSettings settings(dataFile("settings.ini"), QSettings::IniFormat);
    QCOMPARE(settings.value("Main/BrowserIntegration").toString(), QString("true"));
    QCOMPARE(settings.value("Main/KavroVersion").toString(), QString("2"));
    QVERIFY(QFile::exists(m_folders->filePath("data/applications/kavro-url-handler.desktop")));
    QFile defaults(m_folders->filePath("config/mimeapps.list"));
    QVERIFY(defaults.open(QIODevice::ReadOnly));
    QVERIFY(defaults.readAll().contains("x-scheme-handler/kavro=kavro-url-handler.desktop\n"));
}

// The program in a folder of its own downloads the newer version, starts it and ends; the new
// one takes the old path and the single instance.
void TestProgram::updatesItself()
{
    if (!UpdateSignature::hasTrustedKey())
        QSKIP("this build holds no trusted update key");
    const QString folder = m_folders->filePath("install");
    const QString installed = folder + "/Kavro";
    const QString update = m_folders->filePath("Kavro-2.01");
    QFile program(kavroProgram());
    QVERIFY(program.open(QIODevice::ReadOnly));
    // Runs the same; told apart by its end.
    const QByteArray newer = program.readAll() + "newer";
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(program.copy(installed));
    QFile file(update);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(newer) == newer.size());
    file.close();
    QVERIFY(startService({"--web-port",
                          "0",
                          "--first-latest-version",
                          "2.01",
                          "--update-file",
                          update,
                          "--update-key",
                          updateSigningKey()}));
    const QString webPort = m_peer->waitFor("web-port ").section(' ', 1);
    QSettings(dataFile("settings.ini"), QSettings::IniFormat)
            .setValue("Connection/WebHost", m_peer->address() + ':' + webPort);

    startProgram(installed);
    QVERIFY(m_program.waitForFinished(WaitMs));
    QCOMPARE(m_program.exitCode(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(installed).size(), qint64(newer.size()), WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(folder + "/Kavro_new-v2.01.exe"), WaitMs);
    QFile replaced(installed);
    QVERIFY(replaced.open(QIODevice::ReadOnly));
    QCOMPARE(replaced.readAll(), newer);
    QProcess message;
    message.setProcessEnvironment(environment());
    QTRY_VERIFY_WITH_TIMEOUT(
            (message.start(instanceProgram(), {"Kavro", "hello"}), message.waitForFinished(WaitMs))
                    && message.exitCode() == 0,
            WaitMs);
}

// The fetches of both ads wait on a web host that never answers; the exit must not wait for
// them.
void TestProgram::stalledAdFetchDoesNotHoldTheExit()
{
    QVERIFY(startService({"--web-port",
                          "0",
                          "--web-silent",
                          "--toolbar-ad",
                          "0:5:468:60",
                          "--popup-ad",
                          "1:6:300:250"}));
    startProgram();
    QVERIFY(!QTest::currentTestFailed());
    QTRY_VERIFY_WITH_TIMEOUT(catchesSignal(m_program.processId(), SIGTERM), WaitMs);
    QVERIFY(!m_peer->waitFor("web GET /ads/banner.png", WaitMs).isEmpty());
    QVERIFY(!m_peer->waitFor("web GET /ads/anim.gif", WaitMs).isEmpty());

    // An exit held by the fetches would wait for their stall time-out of 30 s.
    ::kill(pid_t(m_program.processId()), SIGTERM);
    QVERIFY(m_program.waitForFinished(20000));
    QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program.exitCode(), 0);
}

// The fake service with a file server and a web host that serves the feed, the test logged in
// to upload to it, and the program's settings pointing at all three.
bool TestProgram::startFeedService()
{
    Task::registerMetaTypes();
    m_feedKeys.clear();
    m_feedFiles.clear();
    if (!QDir().mkpath(feedFolder()) || !QDir().mkpath(m_folders->filePath("sources"))
        || !TransferFixtures::writeFile(m_folders->filePath("feed.rss"), feedBody({})))
        return false;
    const QStringList options = {"--web-port",
                                 "0",
                                 "--toolbar-ad",
                                 "1:0",
                                 "--popup-ad",
                                 "3:0",
                                 "--feed",
                                 PrivatePath + '=' + m_folders->filePath("feed.rss"),
                                 "--feed-cookie",
                                 PrivatePath + '=' + FeedCookie};
    if (!TransferFixtures::startService(*m_peer, options) || !TransferFixtures::logIn("free")
        || !writeServiceSettings())
        return false;
    m_webHost = m_peer->address() + ':' + m_peer->waitFor("web-port ").section(' ', 1);
    m_peer->command("feed-redirect " + FeedPath + " http://" + m_webHost + PrivatePath);
    QSettings settings(dataFile("settings.ini"), QSettings::IniFormat);
    settings.setValue(Key::ConnectionFSPort,
                      Tools::instance()->settings()->value(Key::ConnectionFSPort));
    settings.setValue(Key::ConnectionWebHost, m_webHost);
    return true;
}

// Uploads a new file under the feed's password and lists it in the feed, beside a file the
// filter refuses and one under another password; its key text.
QString TestProgram::uploadToFeed(const QString &name)
{
    const int serial = m_feedFiles.size() + 1;
    const QByteArray data = TransferFixtures::pattern(30000 + serial * 1000, serial);
    const QString key = TransferFixtures::uploadFile(
            m_folders->filePath("sources"), name, data, FeedPassword);
    if (key.isEmpty())
        return {};
    m_feedKeys << TransferFixtures::newKey(name + ".txt", 100, FeedPassword)
               << TransferFixtures::newKey("other-" + name, 100, "another") << key;
    m_feedFiles << data;
    const bool written
            = TransferFixtures::writeFile(m_folders->filePath("feed.rss"), feedBody(m_feedKeys));
    return written ? key : QString();
}

// One active feed of "*.bin" files into the feed folder, its password sealed as the settings
// dialog stores it.
void TestProgram::writeFeed(int number, const QString &path, const QList<quint16> &cache)
{
    const QString source = "http://" + m_webHost + path
            + (path == FeedPath ? "?cookies=" + FeedCookie : QString());
    QSettings settings(dataFile("settings.ini"), QSettings::IniFormat);
    settings.setValue(Key::FeedSource.arg(number), source);
    settings.setValue(Key::FeedActive.arg(number), true);
    settings.setValue(Key::FeedDestination.arg(number), feedFolder());
    settings.setValue(Key::FeedFilter.arg(number), "*.bin");
    settings.setValue(Key::FeedDownloadCache.arg(number), encodeDownloadCache(cache));
    StoredSecrets::write(&settings, Key::FeedPassword.arg(number), FeedPassword);
}

QString TestProgram::feedFolder() const
{
    return m_folders->filePath("feeds");
}

QList<quint16> TestProgram::storedCache(int number) const
{
    const QSettings settings(dataFile("settings.ini"), QSettings::IniFormat);
    return decodeDownloadCache(settings.value(Key::FeedDownloadCache.arg(number)).toString());
}

// A check started by the system: the first finds the new file and starts the program to fetch
// it; the next finds nothing and ends without a window; one started beside a running program
// hands the check over to it.
void TestProgram::feedCheckDownloadsOnlyWhatIsNew()
{
    QVERIFY(startFeedService());
    const QString first = uploadToFeed("first.bin");
    QVERIFY(!first.isEmpty());
    writeFeed(1, FeedPath);

    startProgram(kavroProgram(), {"check-feed"});
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY(!m_peer->waitFor("web GET " + FeedPath, WaitMs).isEmpty());
    const QString request = m_peer->waitFor("web GET " + PrivatePath, WaitMs);
    QVERIFY2(request.contains(FeedCookie), qPrintable(request));
    QVERIFY(!m_peer->waitFor("login anonymous ", WaitMs).isEmpty());
    const QString target = feedFolder() + "/first.bin";
    QTRY_COMPARE_WITH_TIMEOUT(TransferFixtures::readFile(target), m_feedFiles.at(0), WaitMs);
    QVERIFY(!m_peer->waitFor("download-finished ", WaitMs).isEmpty());
    closeProgram();
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(runtimeEntries(), QStringList());
    QCOMPARE(storedCache(1), QList<quint16>{hashcodeChecksum(first)});

    int mark = m_peer->lines().size();
    startProgram(kavroProgram(), {"check-feed"});
    QVERIFY(m_program.waitForFinished(WaitMs));
    QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program.exitCode(), 0);
    QVERIFY(!m_peer->waitFor("web GET " + PrivatePath).isEmpty());
    // The window logs in first thing: no login, no window.
    QCOMPARE(QueueFixtures::linesSince(*m_peer, mark, {"login "}), QStringList());

    // The only check is then the handed one.
    QSettings(dataFile("settings.ini"), QSettings::IniFormat)
            .setValue(Key::FeedCheckWithProgramStart, false);
    startProgram();
    QVERIFY(!QTest::currentTestFailed());
    QTRY_VERIFY_WITH_TIMEOUT(catchesSignal(m_program.processId(), SIGTERM), WaitMs);
    const QString second = uploadToFeed("second.bin");
    QVERIFY(!second.isEmpty());
    mark = m_peer->lines().size();
    QProcess check;
    check.setProcessEnvironment(environment());
    check.setProcessChannelMode(QProcess::ForwardedChannels);
    check.start(kavroProgram(), {"check-feed"});
    QVERIFY(check.waitForFinished(WaitMs));
    QCOMPARE(check.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(
            TransferFixtures::readFile(feedFolder() + "/second.bin"), m_feedFiles.at(1), WaitMs);
    // Checked once, by the running program alone.
    QVERIFY(!m_peer->waitFor("web GET " + PrivatePath).isEmpty());
    QCOMPARE(QueueFixtures::linesSince(*m_peer, mark, {"web GET " + PrivatePath}).size(), 1);
    QCOMPARE(QueueFixtures::linesSince(*m_peer, mark, {"login "}), QStringList());
    closeProgram();
}

// The one wait on the real fetch time-out: a feed that never answers holds the check that
// long, and the feed after it is still checked and its file fetched.
void TestProgram::feedCheckGetsPastASilentFeed()
{
    // The program's real 30-second time-out: one build's run is enough.
    if (qEnvironmentVariableIsSet("KAVRO_SKIP_LONG_WAITS"))
        QSKIP("waits on the real fetch time-out");
    QVERIFY(startFeedService());
    const QString key = uploadToFeed("late.bin");
    QVERIFY(!key.isEmpty());
    m_peer->command("feed-silent /silent.rss");
    writeFeed(1, "/silent.rss");
    writeFeed(2, FeedPath);

    startProgram(kavroProgram(), {"check-feed"});
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY(!m_peer->waitFor("web GET /silent.rss", WaitMs).isEmpty());
    QVERIFY(!m_peer->waitFor("web GET " + PrivatePath, WaitMs).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(
            TransferFixtures::readFile(feedFolder() + "/late.bin"), m_feedFiles.at(0), WaitMs);
    closeProgram();
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(storedCache(2), QList<quint16>{hashcodeChecksum(key)});
}

// A check whose login host cannot be reached makes no task: the file it found is not marked as
// offered, and the next check, with the host back, fetches it.
void TestProgram::feedCheckOffersAgainAfterAFailedLogin()
{
    QVERIFY(startFeedService());
    const QString key = uploadToFeed("retried.bin");
    QVERIFY(!key.isEmpty());
    writeFeed(1, FeedPath);
    {
        QSettings settings(dataFile("settings.ini"), QSettings::IniFormat);
        settings.remove(Key::ConnectionLoginHost);
        UnusedAddress::pointAtNoService(&settings);
    }

    startProgram(kavroProgram(), {"check-feed"});
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY(!m_peer->waitFor("web GET " + PrivatePath, WaitMs).isEmpty());
    // The start-up waits on its failed login; whatever the check stored is on disk by then.
    if (!m_program.waitForFinished(5000)) {
        m_program.kill();
        QVERIFY(m_program.waitForFinished(WaitMs));
    }
    QCOMPARE(storedCache(1), QList<quint16>());

    QVERIFY(writeServiceSettings());
    startProgram(kavroProgram(), {"check-feed"});
    QVERIFY(!QTest::currentTestFailed());
    QTRY_COMPARE_WITH_TIMEOUT(
            TransferFixtures::readFile(feedFolder() + "/retried.bin"), m_feedFiles.at(0), WaitMs);
    closeProgram();
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(storedCache(1), QList<quint16>{hashcodeChecksum(key)});
}

// Only the proxy front knows the login host's name, so each login that reaches the host went
// through the proxy, and the front saw what the client told it.
void TestProgram::proxyFromTheDialogCarriesTheLogins()
{
    const QString loginHost = "login.kavro.invalid";
    const QString password = "pr0xy secret";
    // No ads: their fetches would only add refused targets.
    QVERIFY(m_peer->start({"--login-ports",
                           "0",
                           "--socks-port",
                           "0",
                           "--socks-login-name",
                           loginHost,
                           "--toolbar-ad",
                           "1:0",
                           "--popup-ad",
                           "3:0"}));
    const int socksPort = m_peer->waitFor("socks-port ").section(' ', 1).toInt();
    QSettings *store = Tools::instance()->settings();
    store->setValue(Key::ConnectionLoginHost, loginHost);
    store->setValue(Key::ConnectionLSPort, m_peer->port(0));
    store->setValue(Key::MainLanguage, "en_US");

    RecordingDesktopServices desktop;
    StandInWindow window;
    Settings dialog(&window, false);
    const Ui::SettingsClass &form = dialog.form();
    form.listWidget->setCurrentRow(1);
    form.proxyGroupBox->setChecked(true);
    QCOMPARE(form.proxyType->currentText(), QString("Socks5 Proxy"));
    QTest::keyClicks(form.proxyHost, m_peer->address());
    form.proxyPort->setValue(socksPort);
    form.proxyAuth->setChecked(true);
    QTest::keyClicks(form.proxyLogin, "proxyuser");
    QTest::keyClicks(form.proxyPass, password);
    dialog.close();
    // Without it the name would go to the system's resolver.
    QCOMPARE(QNetworkProxy::applicationProxy().type(), QNetworkProxy::Socks5Proxy);

    UserAuth auth("free", "free");
    auth.setSilent(true);
    QSignalSpy status(&auth, &UserAuth::loginStatus);
    auth.Login();
    QVERIFY(!status.isEmpty() || status.wait(WaitMs));
    QCOMPARE(status.at(0).at(0).value<KavroHostClient::LoginStatus>(), KavroHostClient::LoggedIn);
    const QString target = QString("socks-connect %1 %2").arg(loginHost).arg(m_peer->port(0));
    for (const QString &line : {QString("socks-method 2"),
                                "socks-auth proxyuser " + password,
                                target,
                                QString("login free ")})
        QVERIFY2(!m_peer->waitFor(line).isEmpty(), qPrintable(line));

    store->sync();
    QFile file(store->fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY2(!file.readAll().contains(password.toUtf8()), "the password is sealed");
    // The program keeps its files in a folder named after it: the same file as ours.
    const QFileInfo folder(QFileInfo(store->fileName()).absolutePath());
    QCOMPARE(folder.fileName(), QString("Kavro"));
    QProcessEnvironment child = environment();
    child.insert("XDG_DATA_HOME", folder.absolutePath());
    m_program.setProcessEnvironment(child);
    m_program.setProcessChannelMode(QProcess::ForwardedChannels);
    m_program.start(kavroProgram(), QStringList());
    QVERIFY(m_program.waitForStarted(WaitMs));
    for (const QString &line :
         {"socks-auth proxyuser " + password, target, QString("login anonymous ")})
        QVERIFY2(!m_peer->waitFor(line, WaitMs).isEmpty(), qPrintable(line));
    closeProgram();
}

QTEST_MAIN(TestProgram)
#include "tst_program.moc"
