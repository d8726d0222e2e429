/*
 * Runs the crash report window against a web host in a separate process, once for each way that
 * host can end the upload. A row picks the host's reply; the test then builds a dump with its side
 * files, sends the report with a click and compares what the host parsed with what is left on
 * disk. The dump folder, the upload timeout and the web host setting are shared by the whole
 * process, so the folder is emptied before a row and the timeout put back after it.
 */
#include "core/tools.h"
#include "crash/crashhandler.h"
#include "crash/crashreporter.h"
#include "crashfixtures.h"
#include "peerprocess.h"
#include "recordingdesktopservices.h"
#include "recordingmessages.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

// The window's upload against the fake web host, which checks the form with its own parser.
// Files of the crash are deleted only once the host has taken them.
class TestCrashUpload : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void upload_data();
    void upload();

private:
    RecordingDesktopServices m_desktop;
    RecordingMessages *m_messages = nullptr;
};

void TestCrashUpload::init()
{
    // Rows in which the host refuses the report leave their files behind, and these must not mix
    // with the dump of the next row.
    QDir(CrashHandler::dumpFolder()).removeRecursively();
    m_messages = new RecordingMessages;
}

void TestCrashUpload::cleanup()
{
    // The timeout is static, so the short one of the "stall" row would otherwise carry over to
    // whatever runs next. This is also reached when a check in the row has failed.
    CrashReporter::setUploadTimeout(CrashReporter::DefaultUploadTimeoutMs);
    delete m_messages;
}

void TestCrashUpload::upload_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("accepted");
    // An empty reply means that the host gets no --crash-reply argument and answers in its default
    // way.
    QTest::newRow("200") << QString() << true;
    QTest::newRow("500") << "500" << false;
    QTest::newRow("closed without an answer") << "close" << false;
    QTest::newRow("never answered") << "stall" << false;
}

void TestCrashUpload::upload()
{
    QFETCH(QString, reply);
    QFETCH(bool, accepted);
    // Short only where the host never answers: on a loaded machine a working upload can pause
    // longer than that.
    if (reply == QLatin1String("stall"))
        CrashReporter::setUploadTimeout(400);
    PeerProcess peer;
    QStringList arguments{"--web-port", "0"};
    if (!reply.isEmpty())
        arguments << "--crash-reply" << reply;
    QVERIFY(peer.start(arguments));
    const QString webPort = peer.waitFor("web-port ");
    // The host chose its own port and prints it, so a line "web-port 8080" gives "8080" here. The
    // setting has to be in place before the click starts the upload.
    Tools::instance()->settings()->setValue("Connection/WebHost",
                                            peer.address() + ':' + webPort.section(' ', 1));

    QTemporaryDir elsewhere;
    // This file lies outside the dump folder, yet the details file lists it as temporary. It is
    // uploaded like the others, but must survive even an accepted report.
    const QString users = elsewhere.filePath(QStringLiteral("notes.txt"));
    QVERIFY(CrashFixtures::writeFile(users, "mine"));
    const QString extra = CrashHandler::dumpFolder() + QStringLiteral("/extra.log");
    const QString dump = CrashFixtures::makeDump();
    QVERIFY(CrashFixtures::writeFile(extra, "log"));
    QVERIFY(CrashFixtures::writeFile(
            dump + QStringLiteral(".details"),
            CrashFixtures::detailsFile(
                    {{QStringLiteral("extra"), ReportItem::TemporaryFile, extra.toUtf8()},
                     {QStringLiteral("forged"), ReportItem::TemporaryFile, users.toUtf8()}},
                    QString(),
                    CrashFixtures::factLines(0, 1700000000, 1, QStringLiteral("E: d")))));
    CrashReporter window(dump, nullptr);
    window.show();
    QTest::keyClicks(window.findChild<QTextEdit *>(QStringLiteral("comments")), "it broke");
    QVERIFY(window.findChild<QCheckBox *>(QStringLiteral("sendReport"))->isChecked());
    // A second close while the upload runs is ignored: it would send the report again.
    QTimer::singleShot(20, &window, [&window] { window.close(); });
    window.findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();

    QVERIFY(!window.isVisible());
    QVERIFY(m_desktop.starts.isEmpty());
    // The host's verdict on the form does not depend on its reply, so this holds in the refusing
    // rows too.
    QVERIFY(!peer.waitFor("crash-upload ok", 5000).isEmpty());
    QCOMPARE(m_messages->messages.size(), accepted ? 0 : 1);
    // The host prints the text in base64, which keeps it on one line: "it broke" comes as
    // aXQgYnJva2U=.
    QCOMPARE(peer.waitFor("crash-text description "),
             QStringLiteral("crash-text description ")
                     + QString::fromLatin1(QByteArray("it broke").toBase64()));
    QVERIFY(!peer.waitFor("crash-text e-mail ").isEmpty());
    QCOMPARE(peer.waitFor("crash-minidump "), QStringLiteral("crash-minidump MDMP"));
    QVERIFY(peer.waitFor("crash-report ").startsWith(QLatin1String("crash-report wellformed ")));
    for (const char *part : {"screenshot", "extra", "forged"})
        QVERIFY2(!peer.waitFor(QStringLiteral("crash-file %1 ").arg(part)).isEmpty(), part);

    // Existence must be the opposite of acceptance: an accepted report has removed all three
    // files, a failed one has kept all three.
    for (const QString &path : {dump, dump + QStringLiteral(".xml"), extra})
        QVERIFY2(QFile::exists(path) != accepted, qPrintable(path));
    QVERIFY(QFile::exists(users));
    if (accepted) {
        QVERIFY(m_messages->messages.isEmpty());
        return;
    }
    QCOMPARE(m_messages->titles(), QStringList{"The crash report could not be sent"});
    // The files were kept, so the message has to tell the user where they are.
    QVERIFY(m_messages->messages.first().text.contains(CrashHandler::dumpFolder()));
}

QTEST_MAIN(TestCrashUpload)
#include "tst_crashupload.moc"
