/*
 * Checks what the desktop, power and keep-awake services ask of the system, with no real desktop
 * behind them. Helpers in Tools are called while a RecordingDesktopServices exists, and what it
 * noted is compared. The D-Bus tests use a private bus: initTestCase starts the daemon, opens one
 * connection for the fakes and one for the code under test, and puts the fakes on their own
 * thread. A call goes from the client connection to a fake, which notes it in a shared CallLog,
 * and the test then takes the notes and compares them.
 */
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <utility>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QMutex>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include "core/tools.h"
#include "platform/systemdesktopservices.h"
#include "platform/systemkeepawake.h"
#include "platform/systempowerservices.h"
#include "recordingdesktopservices.h"
#include "unusedaddress.h"

namespace {

// QtDBus keeps the two connections under these names. The classes under test are given just the
// client's name, so initTestCase has to open that connection before they are used.
const QString FakesBus = QStringLiteral("kavro-test-fakes");
const QString ClientBus = QStringLiteral("kavro-test-client");
const QString Login = QStringLiteral("org.freedesktop.login1");
const QString FileManager = QStringLiteral("org.freedesktop.FileManager1");

// What the fake services were asked, as "Member(arguments)"; they answer on a thread of their
// own, since the calls under test block the test's thread until the reply.
class CallLog
{
public:
    void add(const QString &call)
    {
        QMutexLocker locker(&m_mutex);
        m_calls.append(call);
    }
    // Empties the log as it reads it, under one lock, so a test sees just the calls since the last
    // take and none is lost between reading and clearing.
    QStringList take()
    {
        QMutexLocker locker(&m_mutex);
        return std::exchange(m_calls, {});
    }

private:
    QMutex m_mutex;
    QStringList m_calls;
};

// True once the last write end of the pipe is closed. The zero timeout makes it a look, not a
// wait, and a negative descriptor gives false, as poll skips it.
bool hungUp(int fd)
{
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, 0) == 1 && (entry.revents & POLLHUP);
}

} // namespace

// Stands in for logind's manager object. The class info sets the interface name the slots are
// exported under, and QDBusContext lets a slot answer with an error. The slots run on the fakes'
// thread while the test reads lockEnd and sets refuse, so both values are atomic.
class FakeLoginManager : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    explicit FakeLoginManager(CallLog *log)
        : m_log(log)
    {
    }
    ~FakeLoginManager() override { closeLock(); }

    // The far end of the last inhibitor handed out: it hangs up once every copy is closed.
    int lockEnd() const { return m_lockEnd.loadAcquire(); }
    QAtomicInt refuse = 0;

public slots:
    void PowerOff(bool interactive) { answer(QStringLiteral("PowerOff"), interactive); }
    void Reboot(bool interactive) { answer(QStringLiteral("Reboot"), interactive); }
    void Hibernate(bool interactive) { answer(QStringLiteral("Hibernate"), interactive); }
    void Suspend(bool interactive) { answer(QStringLiteral("Suspend"), interactive); }
    QDBusUnixFileDescriptor Inhibit(const QString &what,
                                    const QString &who,
                                    const QString &why,
                                    const QString &mode)
    {
        m_log->add(QStringLiteral("Inhibit(%1, %2, %3, %4)").arg(what, who, why, mode));
        closeLock();
        // The caller gets the write end of a new pipe and the read end stays here, so hungUp on it
        // tells whether the caller still holds the lock. O_CLOEXEC keeps programs started
        // meanwhile from inheriting a copy, which would hold the pipe open.
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return {};
        m_lockEnd.storeRelease(ends[0]);
        // QDBusUnixFileDescriptor makes its own duplicate, so this one is closed at once; left
        // open, it would keep the pipe from ever hanging up.
        const QDBusUnixFileDescriptor lock(ends[1]);
        ::close(ends[1]);
        return lock;
    }

private:
    void answer(const QString &member, bool interactive)
    {
        // Noted before the refusal, so a refused call shows in the log as well. After
        // sendErrorReply QtDBus sends no normal reply.
        m_log->add(QStringLiteral("%1(%2)").arg(member, interactive ? "true" : "false"));
        if (refuse)
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Not allowed"));
    }
    void closeLock()
    {
        // Swapping in -1 takes the descriptor and marks it gone in one step, so an end is not
        // closed twice, and before the first lock nothing is closed.
        const int end = m_lockEnd.fetchAndStoreAcquire(-1);
        if (end >= 0)
            ::close(end);
    }

    CallLog *m_log;
    QAtomicInt m_lockEnd = -1;
};

class FakeLoginSession : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")

public:
    explicit FakeLoginSession(CallLog *log)
        : m_log(log)
    {
    }

public slots:
    void Terminate() { m_log->add(QStringLiteral("Terminate()")); }

private:
    CallLog *m_log;
};

class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    explicit FakeFileManager(CallLog *log)
        : m_log(log)
    {
    }

public slots:
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        m_log->add(QStringLiteral("ShowItems([%1], %2)").arg(uris.join(", "), startupId));
    }

private:
    CallLog *m_log;
};

// Records the folder it would open instead of starting a file manager.
class FolderRecordingDesktop : public SystemDesktopServices
{
public:
    using SystemDesktopServices::SystemDesktopServices;

    // Replaces just the opening itself, so showItem still runs as in the system class; true stands
    // for a folder that opened.
    bool openUrl(const QUrl &url) override
    {
        opened.append(url);
        return true;
    }

    QList<QUrl> opened;
};

// Starting programs and opening folders and links, seen through the recording desktop; what
// the system implementation reports when a program cannot start; and what the system stand-ins
// ask of logind and the file manager, on a bus of the test's own holding fakes of both.
class TestDesktop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void powerActions_data();
    void powerActions();
    void showItem_data();
    void showItem();
    void keepAwakeInhibitor();
    void startProcessPassesArgumentsAsGiven();
    void startProcessLogsTheReason();
    void systemStart_data();
    void systemStart();
    void openDirectory_data();
    void openDirectory();
    void paymentsLink_data();
    void paymentsLink();
    void fileIcon_data();
    void fileIcon();

private:
    QProcess m_daemon;
    QThread m_fakesThread;
    CallLog m_log;
    FakeLoginManager *m_manager = nullptr;
};

// A session-type bus on a socket in the test's runtime folder, with no services to start: only
// the fakes answer.
void TestDesktop::initTestCase()
{
    UnusedAddress::pointAtNoService(Tools::store());
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR", QDir::tempPath());
    QFile config(runtime + QStringLiteral("/kavro-bus.conf"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral("<busconfig><type>session</type>"
                                "<listen>unix:path=%1/kavro-bus</listen><auth>EXTERNAL</auth>"
                                "<policy context=\"default\"><allow send_destination=\"*\"/>"
                                "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy>"
                                "</busconfig>")
                         .arg(runtime)
                         .toUtf8());
    config.close();
    // With --nofork the daemon stays a child of the test, so that terminate reaches it. The line
    // that --print-address writes is both the address to connect to and the sign that the daemon
    // is up.
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--nofork"),
                    QStringLiteral("--print-address"),
                    QStringLiteral("--config-file=") + config.fileName()});
    QVERIFY2(m_daemon.waitForReadyRead(10000),
             "dbus-daemon did not start: tools/setup.sh installs it");
    const QString address = QString::fromUtf8(m_daemon.readLine()).trimmed();

    QDBusConnection fakes = QDBusConnection::connectToBus(address, FakesBus);
    QVERIFY(QDBusConnection::connectToBus(address, ClientBus).isConnected());
    QVERIFY(fakes.isConnected());
    m_manager = new FakeLoginManager(&m_log);
    auto *session = new FakeLoginSession(&m_log);
    auto *fileManager = new FakeFileManager(&m_log);
    // The fakes have no parent, as moveToThread demands, and are moved before they are registered,
    // so that calls are delivered on that thread. Their deletion is tied to its finish, since they
    // live there.
    for (QObject *fake : std::initializer_list<QObject *>{m_manager, session, fileManager}) {
        fake->moveToThread(&m_fakesThread);
        connect(&m_fakesThread, &QThread::finished, fake, &QObject::deleteLater);
    }
    m_fakesThread.start();
    const auto exported = QDBusConnection::ExportAllSlots;
    // The objects are registered before the names are claimed, so that no caller finds a name with
    // nothing behind it.
    QVERIFY(fakes.registerObject(QStringLiteral("/org/freedesktop/login1"), m_manager, exported));
    QVERIFY(fakes.registerObject(
            QStringLiteral("/org/freedesktop/login1/session/auto"), session, exported));
    QVERIFY(fakes.registerObject(
            QStringLiteral("/org/freedesktop/FileManager1"), fileManager, exported));
    QVERIFY(fakes.registerService(Login));
    QVERIFY(fakes.registerService(FileManager));
}

void TestDesktop::cleanupTestCase()
{
    // The connections go first, so that no call reaches a fake being deleted. Ending the thread
    // then deletes the fakes, and the wait is needed because destroying a running QThread aborts
    // the program. The daemon goes last, when nobody uses it.
    QDBusConnection::disconnectFromBus(ClientBus);
    QDBusConnection::disconnectFromBus(FakesBus);
    m_fakesThread.quit();
    m_fakesThread.wait();
    m_daemon.terminate();
    m_daemon.waitForFinished();
}

void TestDesktop::powerActions_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("call");

    // The number is an index into the actions array in powerActions, so rows and array must change
    // together. The false in PowerOff(false) is the interactive argument: logind is not to ask the
    // user for authorization.
    QTest::newRow("shut down") << 0 << false << "PowerOff(false)";
    QTest::newRow("restart") << 1 << false << "Reboot(false)";
    QTest::newRow("hibernate") << 2 << false << "Hibernate(false)";
    QTest::newRow("suspend") << 3 << false << "Suspend(false)";
    QTest::newRow("log off") << 4 << false << "Terminate()";
    QTest::newRow("shut down refused") << 0 << true << "PowerOff(false)";
}

// Each is one call of logind's, its result logged.
void TestDesktop::powerActions()
{
    QFETCH(int, action);
    QFETCH(bool, refused);
    QFETCH(QString, call);
    using Action = bool (PowerServices::*)();
    const Action actions[] = {&PowerServices::powerOff,
                              &PowerServices::reboot,
                              &PowerServices::hibernate,
                              &PowerServices::suspend,
                              &PowerServices::logOff};
    // "PowerOff(false)" gives "PowerOff", the name the logged message carries. ignoreMessage has
    // to come before the call, and the test fails if the message never comes.
    const QString member = call.section(QLatin1Char('('), 0, 0);
    if (refused)
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("logind refused %1: "
                                                       "org.freedesktop.DBus.Error.AccessDenied "
                                                       "Not allowed")
                                                .arg(member)));
    else
        QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("logind accepted ") + member));
    m_manager->refuse = refused;
    SystemPowerServices power(ClientBus);

    const bool done = (power.*actions[action])();
    // Reset before the comparisons, because a failed QCOMPARE returns at once and would leave the
    // later tests refused.
    m_manager->refuse = false;
    QCOMPARE(done, !refused);
    QCOMPARE(m_log.take(), QStringList{call});
}

void TestDesktop::showItem_data()
{
    QTest::addColumn<bool>("fileManager");

    QTest::newRow("file manager") << true;
    QTest::newRow("no file manager") << false;
}

// The file manager gets a URI proper; without one the folder opens.
void TestDesktop::showItem()
{
    QFETCH(bool, fileManager);
    QDBusConnection fakes(FakesBus);
    // With no owner of the name and no services for this bus to start, the call to the file
    // manager cannot succeed, and showItem has to fall back to the folder.
    if (!fileManager)
        QVERIFY(fakes.unregisterService(FileManager));
    FolderRecordingDesktop desktop(ClientBus);
    const QString path = QStringLiteral("/tmp/Pobrane pliki/żółw #1.txt");

    QVERIFY(desktop.showItem(path));
    if (!fileManager)
        QVERIFY(fakes.registerService(FileManager));
    // Characters outside ASCII are percent-encoded as UTF-8, ż as %C5%BC, and # becomes %23, since
    // a bare one would start a fragment. The empty place after the comma in the expected call is
    // the startup id.
    const QString uri
            = QStringLiteral("file:///tmp/Pobrane%20pliki/%C5%BC%C3%B3%C5%82w%20%231.txt");
    QCOMPARE(m_log.take(),
             fileManager ? QStringList{QStringLiteral("ShowItems([%1], )").arg(uri)}
                         : QStringList());
    QCOMPARE(desktop.opened,
             fileManager ? QList<QUrl>()
                         : QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/Pobrane pliki"))});
}

// One block lock of the sleep, held as long as its descriptor stays open here.
void TestDesktop::keepAwakeInhibitor()
{
    SystemKeepAwake lock(ClientBus);
    QVERIFY(lock.acquire());
    QVERIFY(lock.isHeld());
    // The lock is held already, so the second acquire succeeds without another Inhibit: the log
    // has one entry for both.
    QVERIFY(lock.acquire());
    QCOMPARE(m_log.take(),
             QStringList{QStringLiteral("Inhibit(sleep, Kavro, Transfers are running, block)")});
    const int far = m_manager->lockEnd();
    QVERIFY(far >= 0);
    QVERIFY(!hungUp(far));

    lock.release();
    QVERIFY(!lock.isHeld());
    // The pipe hangs up only when the last copy of the descriptor is closed, and one outside this
    // thread may go a little later, so this waits up to five seconds.
    QTRY_VERIFY_WITH_TIMEOUT(hungUp(far), 5000);
}

void TestDesktop::startProcessPassesArgumentsAsGiven()
{
    // It is not passed to Tools, but has to exist during the call, which is recorded in its
    // starts. The space and quotes in the arguments show that they travel as a list, not joined
    // and split again.
    RecordingDesktopServices desktop;
    const QStringList arguments
            = {QStringLiteral("update"), QStringLiteral("/opt/My Apps/Kavro \"old\"")};
    Tools::StartProcess(QStringLiteral("/opt/My Apps/Kavro_new-v2.1"), arguments);
    QCOMPARE(desktop.starts.size(), 1);
    QCOMPARE(desktop.starts.at(0).program, QStringLiteral("/opt/My Apps/Kavro_new-v2.1"));
    QCOMPARE(desktop.starts.at(0).arguments, arguments);
}

void TestDesktop::startProcessLogsTheReason()
{
    RecordingDesktopServices desktop;
    desktop.startResult = false;
    desktop.startError = QStringLiteral("Permission denied");
    QTest::ignoreMessage(QtWarningMsg, "StartProcess failed: Permission denied");
    Tools::StartProcess(QStringLiteral("/x"), {});
}

void TestDesktop::systemStart_data()
{
    const QString here = QCoreApplication::applicationDirPath();
    // A script without the execute bit, made here so that the file is there before the row naming
    // it runs.
    QFile plain(here + QStringLiteral("/not-a-program"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.write("#!/bin/sh\n");
    plain.close();
    QVERIFY(plain.setPermissions(QFile::ReadOwner | QFile::WriteOwner));

    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("error");
    QTest::newRow("on the path") << "true" << true << "";
    QTest::newRow("missing path") << here + "/none" << false << "No such file or directory";
    QTest::newRow("missing name") << "kavro-no-such-program" << false
                                  << "No such file or directory";
    QTest::newRow("not executable") << plain.fileName() << false << "Permission denied";
}

void TestDesktop::systemStart()
{
    QFETCH(QString, program);
    QFETCH(bool, started);
    QFETCH(QString, error);
    SystemDesktopServices system;
    QString reason;
    QCOMPARE(system.startDetached(program, {QStringLiteral("a b")}, &reason), started);
    QCOMPARE(reason, error);
}

void TestDesktop::openDirectory_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<bool>("result");
    // The answers are what the recorder returns for the URLs in turn, and opened lists those it
    // was asked for. When the folder fails its parent is tried: for /home/u/gone/ that is /home/u,
    // not the same folder without its slash.
    QTest::newRow("opens") << "/home/u/Down loads/" << QList<bool>{true}
                           << QStringList{"file:///home/u/Down%20loads/"} << true;
    QTest::newRow("falls back to the parent")
            << "/home/u/gone/" << QList<bool>{false, true}
            << QStringList{"file:///home/u/gone/", "file:///home/u"} << true;
    QTest::newRow("both fail") << "/a/b/" << QList<bool>{false, false}
                               << QStringList{"file:///a/b/", "file:///a"} << false;
    // Left unencoded, # would begin a fragment and ? could begin a query, so the path would end
    // before "#1".
    QTest::newRow("odd characters stay in the path")
            << "/tmp/50% #1?/" << QList<bool>{true} << QStringList{"file:///tmp/50%25%20%231%3F/"}
            << true;
}

void TestDesktop::openDirectory()
{
    QFETCH(QString, path);
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, opened);
    QFETCH(bool, result);
    RecordingDesktopServices desktop;
    desktop.urlResults = answers;
    QCOMPARE(Tools::openDirectory(path), result);
    QStringList urls;
    // Fully encoded, since the default form shows %20 as a space and would hide whether the path
    // was escaped.
    for (const QUrl &url : desktop.urls)
        urls << url.toString(QUrl::FullyEncoded);
    QCOMPARE(urls, opened);
}

void TestDesktop::paymentsLink_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("opened");
    // Links to the two payment pages get a guid query added, the others open as they are. The page
    // name is matched with its case, so Payments.html stays unchanged.
    QTest::newRow("payments") << "http://kavro.test/payments.html"
                              << "http://kavro.test/payments.html?guid=";
    QTest::newRow("Polish payments") << "http://kavro.test/platnosci.html"
                                     << "http://kavro.test/platnosci.html?guid=";
    QTest::newRow("other page") << "http://kavro.test/signup.html"
                                << "http://kavro.test/signup.html";
    QTest::newRow("case matters") << "http://kavro.test/Payments.html"
                                  << "http://kavro.test/Payments.html";
}

void TestDesktop::paymentsLink()
{
    QFETCH(QString, link);
    QFETCH(QString, opened);
    RecordingDesktopServices desktop;
    openPaymentsLink(link);
    QCOMPARE(desktop.urls.size(), 1);
    QCOMPARE(desktop.urls.at(0).toString(), opened);
}

void TestDesktop::fileIcon_data()
{
    const QString existing = QCoreApplication::applicationFilePath();
    QTest::addColumn<QString>("pathOrName");
    QTest::addColumn<bool>("extensionOnly");
    QTest::newRow("existing file") << existing << false;
    QTest::newRow("missing file of a type") << "/nowhere/report.PDF" << false;
    QTest::newRow("bare extension") << "txt" << false;
    QTest::newRow("unknown type") << "archive.kavro-unknown" << false;
}

void TestDesktop::fileIcon()
{
    QFETCH(QString, pathOrName);
    QFETCH(bool, extensionOnly);
    const QDir temp = QDir::temp();
    // Looking up an icon must leave no files behind, so the names in the temporary folder are
    // compared before and after. The icon must not be null even for a missing file or an unknown
    // type.
    const QStringList before = temp.entryList(QDir::Files);
    QVERIFY(!Tools::fileIcon(pathOrName, extensionOnly).isNull());
    QCOMPARE(temp.entryList(QDir::Files), before);
}

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
