/*
 * Follows a dump beyond the crash to three ends: the host accepts the report, the host refuses it,
 * or the program is started directly on the dump's path. For the first two, crashAndReport()
 * starts the peer, hands its address to the helper through an environment variable, and waits for
 * the helper to be killed and for a .messages file to appear. The tests then compare the lines
 * read from the peer with the files left in the dump folder. That folder is shared by all three
 * tests, so init() removes it first.
 */
#include "crash/crashhandler.h"
#include "crashfixtures.h"
#include "peerprocess.h"
#include "testsupport.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

#include <csignal>

// A crash of the helper's window, reported by the program's own crash mode to the fake web
// host, which checks the upload part by part. Under X (QT_QPA_PLATFORM=xcb, run by xvfb-run)
// the reporter also grabs the crashed window.
class TestCrashReport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void reportReachesTheHost();
    void refusedReportIsKept();
    void programShowsTheWindowForADump();

private:
    // Crashes the helper with the reporter pointed at the peer; the dump's path, found by the
    // file the reporter leaves with its boxes.
    QString crashAndReport(PeerProcess *peer, const QStringList &peerArguments);
    static QString folder() { return CrashHandler::dumpFolder(); }
    static QStringList files(const QString &pattern);
    static QString text(const QString &line, int field);
};

void TestCrashReport::init()
{
    QDir(folder()).removeRecursively();
}

QStringList TestCrashReport::files(const QString &pattern)
{
    return QDir(folder()).entryList({pattern}, QDir::Files);
}

// Decodes one base64 field of a peer line, counting from 0 between single spaces. In "crash-text
// note YSBi" field 2 decodes to "a b".
QString TestCrashReport::text(const QString &line, int field)
{
    return QString::fromUtf8(QByteArray::fromBase64(line.section(' ', field, field).toLatin1()));
}

// Returns an empty string if the peer does not start, the helper ends in another way than by
// SIGKILL, or there is not exactly one .messages file in the end.
QString TestCrashReport::crashAndReport(PeerProcess *peer, const QStringList &peerArguments)
{
    if (!peer->start(QStringList{"--web-port", "0"} + peerArguments))
        return QString();
    // Port 0 leaves the choice of a free port to the system, so the real number has to be read
    // from the peer before the helper can be told where to report.
    const QString webPort = peer->waitFor("web-port ").section(' ', 1);
    QProcess helper;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KAVRO_CRASH_HELPER_REPORTER", peer->address() + ':' + webPort);
    helper.setProcessEnvironment(environment);
    helper.setProcessChannelMode(QProcess::ForwardedChannels);
    helper.start(QStringLiteral(KAVRO_CRASH_HELPER_PATH), {QStringLiteral("window")});
    if (!helper.waitForFinished(60000))
        return QString();
    // Ended by the reporter: the crashed process would otherwise end itself with 1.
    if (helper.exitStatus() != QProcess::CrashExit || helper.exitCode() != SIGKILL) {
        qWarning("helper ended with %d (%d)", helper.exitCode(), int(helper.exitStatus()));
        return QString();
    }
    // The reporter is not a child of this test, so its end cannot be waited for directly. The file
    // is looked for every 50 ms for up to a minute, and qWait keeps events running meanwhile.
    QElapsedTimer waited;
    waited.start();
    while (files("*.messages").isEmpty() && waited.elapsed() < 60000)
        QTest::qWait(50);
    const QStringList done = files("*.messages");
    if (done.size() != 1)
        return QString();
    // Cuts the nine characters of ".messages", so x.dmp.messages gives the path of x.dmp.
    return folder() + '/' + done.first().chopped(int(strlen(".messages")));
}

void TestCrashReport::reportReachesTheHost()
{
    PeerProcess peer;
    const QString dump = crashAndReport(&peer, {});
    QVERIFY(!dump.isEmpty());
    QVERIFY(!peer.waitFor("crash-upload ok").isEmpty());
    QCOMPARE(peer.waitFor("crash-minidump "), QStringLiteral("crash-minidump MDMP"));
    const QString report = peer.waitFor("crash-report ");
    // The report's identifier is the dump's file name without .dmp, in upper case: ab12.dmp
    // becomes AB12.
    const QString guid = QFileInfo(dump).completeBaseName().toUpper();
    QCOMPARE(report.section(' ', 0, 3),
             QStringLiteral("crash-report wellformed %1 0xc0000005").arg(guid));
    // Everything from field 4 on is compared, so Login must be the only item. Its value contains
    // characters that XML has to escape, and it must come back unchanged as YTxiJmM+ in base64.
    QCOMPARE(report.section(' ', 4),
             QStringLiteral("Login=") + QString::fromLatin1(QByteArray("a<b&c>").toBase64()));
    QCOMPARE(text(peer.waitFor("crash-text description "), 2),
             QStringLiteral("It stopped while I watched"));
    QCOMPARE(text(peer.waitFor("crash-text e-mail "), 2), QStringLiteral("tester@example.com"));
    QCOMPARE(text(peer.waitFor("crash-text note "), 2), QStringLiteral("a note & more"));
    const QString attachment = peer.waitFor("crash-file attachment ");
    QCOMPARE(attachment.section(' ', 2, 2), QStringLiteral("kavro-attachment.txt"));
    QCOMPARE(text(attachment, 3), QStringLiteral("attached"));
    // Login belongs inside the report and must not also be sent as a part of its own.
    QCOMPARE(peer.count("crash-text Login"), 0);
    QCOMPARE(peer.count("crash-file Login"), 0);
    const QString screenshot = peer.waitFor("crash-file screenshot ");
    if (qgetenv("QT_QPA_PLATFORM") == "xcb") {
        QCOMPARE(peer.waitFor("crash-screenshot "), QStringLiteral("crash-screenshot png #2a7fff"));
    } else {
        // Without X the screenshot part is still sent, but with no content.
        QVERIFY(text(screenshot, 3).isEmpty());
        QCOMPARE(peer.count("crash-screenshot "), 0);
    }
    // Once the host has accepted the report, the dump (the empty suffix) and its companion files
    // must be gone. Only the .messages file stays, and it is empty because no box was shown.
    for (const char *suffix : {".details", "", ".xml", ".png", ".reporter"})
        QVERIFY2(!QFile::exists(dump + suffix), suffix);
    QFile messages(dump + ".messages");
    QVERIFY(messages.open(QIODevice::ReadOnly));
    QCOMPARE(messages.readAll(), QByteArray());
}

void TestCrashReport::refusedReportIsKept()
{
    PeerProcess peer;
    const QString dump = crashAndReport(&peer, {"--crash-reply", "500"});
    QVERIFY(!dump.isEmpty());
    // The peer still receives a correct upload and only answers with status 500, so the failure
    // lies in the reply alone.
    QVERIFY(!peer.waitFor("crash-upload ok").isEmpty());
    // The details are used up even when sending fails, while the dump and the .xml built for it
    // remain.
    QVERIFY(!QFile::exists(dump + ".details"));
    QVERIFY(QFile::exists(dump));
    QVERIFY(QFile::exists(dump + ".xml"));
    QFile messages(dump + ".messages");
    QVERIFY(messages.open(QIODevice::ReadOnly));
    QVERIFY(messages.readAll().startsWith("The crash report could not be sent\t"));
}

// The program itself on what a crash left: a details file that names a process long gone.
void TestCrashReport::programShowsTheWindowForADump()
{
    QProcess helper;
    helper.start(QStringLiteral(KAVRO_CRASH_HELPER_PATH), {QStringLiteral("segv")});
    QVERIFY(helper.waitForFinished(60000));
    const QStringList dumps = files("*.dmp");
    QCOMPARE(dumps.size(), 1);
    const QString dump = folder() + '/' + dumps.first();
    QVERIFY(QFile::exists(dump + ".details"));

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(kavroProgram(), {QStringLiteral("crash"), dump});
    QVERIFY(program.waitForStarted(30000));
    // The .xml shows that the program has read the dump's details, so the check that they are gone
    // must come after this wait.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dump + ".xml"), 30000);
    QVERIFY(!QFile::exists(dump + ".details"));
    // A program that quit right after writing the report would be noticed in this pause. It is
    // expected to keep running with its window open, so the test has to kill it.
    QTest::qWait(200);
    QCOMPARE(program.state(), QProcess::Running);
    program.kill();
    QVERIFY(program.waitForFinished(10000));
    QFile report(dump + ".xml");
    QVERIFY(report.open(QIODevice::ReadOnly));
    QVERIFY(report.readAll().contains("\t\t<Code>0xc0000005</Code>\r\n"));
}

// No GUI application is needed in this process, as the windows belong to the helper and the
// program it starts.
QTEST_GUILESS_MAIN(TestCrashReport)
#include "tst_crashreport.moc"
