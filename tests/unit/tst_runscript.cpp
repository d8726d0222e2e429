#include <QtTest>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <sys/types.h>

namespace {

bool writeScript(const QString &path, const QByteArray &body)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("#!/bin/bash\n" + body);
    file.close();
    return file.setPermissions(file.permissions() | QFile::ExeOwner);
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A process that ended but is not yet reaped still takes signals: it counts as gone.
bool processAlive(qint64 pid)
{
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0)
        return false;
    const QStringList stat = readText(QString("/proc/%1/stat").arg(pid)).split(' ');
    return stat.value(2) != "Z";
}

} // namespace

// The README's run command, run in a copy of the tools folder against stand-ins for the
// package query, the build and the two programs: what it builds, how it starts the service and
// that the service ends with it.
class TestRunScript : public QObject
{
    Q_OBJECT

private slots:
    void buildsProgramAndServiceOnly();
};

void TestRunScript::buildsProgramAndServiceOnly()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir dir(root.path());
    QVERIFY(dir.mkpath("tools") && dir.mkpath("bin") && dir.mkpath("tests/peer")
            && dir.mkpath("build-run/tests"));
    for (const char *name : {"tools/run.sh", "tools/setup.sh", "tools/bundled-service.sh"})
        QVERIFY(QFile::copy(QStringLiteral(KAVRO_SOURCE_DIR "/") + name, dir.filePath(name)));
    // Every package counts as installed; the build only records what it was asked.
    QVERIFY(writeScript(dir.filePath("bin/dpkg-query"), "echo 'install ok installed'\n"));
    QVERIFY(writeScript(dir.filePath("bin/cmake"), "echo \"$*\" >> \"$RECORD/cmake\"\n"));
    QVERIFY(writeScript(dir.filePath("build-run/tests/kavro-peer"),
                        "echo \"$*\" > \"$RECORD/peer\"\necho $$ > \"$RECORD/peer.pid\"\n"
                        "echo 'login host ready'\nexec sleep 60\n"));
    QVERIFY(writeScript(dir.filePath("build-run/Kavro"),
                        "for i in $(seq 100); do [ -s \"$RECORD/peer.pid\" ] && break; sleep 0.1; "
                        "done\necho \"$*\" > \"$RECORD/program\"\n"));

    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PATH", dir.filePath("bin") + ':' + environment.value("PATH"));
    environment.insert("RECORD", root.path());
    environment.remove("CMAKE_GENERATOR");
    run.setProcessEnvironment(environment);
    run.start("bash", {dir.filePath("tools/run.sh"), "--minimized"});
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitCode(), 0);

    const QStringList builds = readText(dir.filePath("cmake")).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(builds.size(), 2);
    QVERIFY2(builds.at(0).startsWith("-S . -B build-run "), qPrintable(builds.at(0)));
    QVERIFY(builds.at(0).split(' ').contains("-DKAVRO_UPDATE_KEY="));
    QVERIFY2(builds.at(1).startsWith("--build build-run ")
                     && builds.at(1).endsWith(" --target Kavro kavro-peer"),
             qPrintable(builds.at(1)));
    const QStringList arguments = readText(dir.filePath("peer")).trimmed().split(' ');
    QCOMPARE(arguments.mid(0, 2), QStringList({"--address", "127.0.0.1"}));
    // One store from run to run, beside the build.
    QCOMPARE(arguments.value(arguments.indexOf("--store") + 1),
             QString("build-run/kavro-peer-store"));
    // The service of the first run is the one that the end-to-end tests start from its script.
    QVERIFY(writeScript(dir.filePath("bin/record-peer"), "echo \"$*\" > \"$RECORD/bundled\"\n"));
    QProcess bundled;
    bundled.setProcessEnvironment(environment);
    bundled.start("bash",
                  {dir.filePath("tools/bundled-service.sh"),
                   dir.filePath("bin/record-peer"),
                   "--store",
                   "build-run/kavro-peer-store"});
    QVERIFY(bundled.waitForFinished(10000));
    QCOMPARE(bundled.exitCode(), 0);
    QCOMPARE(readText(dir.filePath("peer")), readText(dir.filePath("bundled")));
    QCOMPARE(readText(dir.filePath("build-run/kavro-peer.log")), QString("login host ready\n"));
    QCOMPARE(readText(dir.filePath("program")), QString("--minimized\n"));
    const qint64 peer = readText(dir.filePath("peer.pid")).trimmed().toLongLong();
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(peer), 10000);
}

QTEST_GUILESS_MAIN(TestRunScript)
#include "tst_runscript.moc"
