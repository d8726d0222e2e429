#include <QFile>
#include <QIcon>
#include <QtTest>

#include "core/tools.h"
#include "platform/systemdesktopservices.h"
#include "recordingdesktopservices.h"

// Starting programs and opening folders and links, seen through the recording desktop; and
// what the system implementation reports when a program cannot start.
class TestDesktop : public QObject
{
    Q_OBJECT

private slots:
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
};

void TestDesktop::startProcessPassesArgumentsAsGiven()
{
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
    QTest::newRow("opens") << "/home/u/Down loads/" << QList<bool>{true}
                           << QStringList{"file:///home/u/Down%20loads/"} << true;
    QTest::newRow("falls back to the parent")
            << "/home/u/gone/" << QList<bool>{false, true}
            << QStringList{"file:///home/u/gone/", "file:///home/u"} << true;
    QTest::newRow("both fail") << "/a/b/" << QList<bool>{false, false}
                               << QStringList{"file:///a/b/", "file:///a"} << false;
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
    for (const QUrl &url : desktop.urls)
        urls << url.toString(QUrl::FullyEncoded);
    QCOMPARE(urls, opened);
}

void TestDesktop::paymentsLink_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("opened");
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
    const QStringList before = temp.entryList(QDir::Files);
    QVERIFY(!Tools::fileIcon(pathOrName, extensionOnly).isNull());
    QCOMPARE(temp.entryList(QDir::Files), before);
}

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
