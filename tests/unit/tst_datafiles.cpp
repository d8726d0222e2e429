/*
 * Checks which folder Tools picks for settings.ini and tasks.bin, and that both files are written
 * for their owner only. The choice depends on the application name and on files beside the
 * executable, so the tests set these up and then ask for a path or for a new store with
 * settings(true). That state is shared by the whole process, and cleanup resets it after each
 * test. The executable also has a second mode, started by one test as a child process, that prints
 * the two paths and ends.
 */
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "core/tasks.h"
#include "core/tools.h"

// Where the data files go: next to the executable when they are there, otherwise in the
// per-user folder, which is one "Kavro" folder whatever the application name is at the time.
class TestDataFiles : public QObject
{
    Q_OBJECT

private slots:
    // Slots run in the order declared, so this one comes before the first cleanup, which makes a
    // store itself.
    void recreateWithoutStoreCreatesOne();
    void perUserFolder_data();
    void perUserFolder();
    void portableWins();
    void filesArePlacedIndependently();
    void recreationFollowsTheFile();
    void oneFolderFromOneStart_data();
    void oneFolderFromOneStart();
    void filesAreOwnerOnly_data();
    void filesAreOwnerOnly();
    void cleanup();

private:
    QString portable(const QString &name) const
    {
        return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
    }
    QString dataHome() const { return QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")); }
};

// Runs after each test function and each data row. The store is recreated last, since its place is
// chosen from the name and the files found at that moment.
void TestDataFiles::cleanup()
{
    QFile::remove(portable(QStringLiteral("settings.ini")));
    QFile::remove(portable(QStringLiteral("tasks.bin")));
    QCoreApplication::setApplicationName(QStringLiteral("tst_datafiles"));
    Tools::instance()->settings(true);
}

void TestDataFiles::recreateWithoutStoreCreatesOne()
{
    QSettings *store = Tools::instance()->settings(true);
    QVERIFY(store);
    QCOMPARE(Tools::instance()->settings(), store);
}

void TestDataFiles::perUserFolder_data()
{
    QTest::addColumn<QString>("appName");
    QTest::addColumn<QString>("folder");
    // A "Kavro" folder is added only when the name does not hold that word in the same case:
    // "setup" and "kavro" get it, "Kavro-portable" does not.
    QTest::newRow("named Kavro") << "Kavro"
                                 << "/Kavro/";
    QTest::newRow("other name") << "setup"
                                << "/setup/Kavro/";
    QTest::newRow("case matters") << "kavro"
                                  << "/kavro/Kavro/";
    QTest::newRow("name containing it") << "Kavro-portable"
                                        << "/Kavro-portable/";
}

void TestDataFiles::perUserFolder()
{
    QFETCH(QString, appName);
    QFETCH(QString, folder);
    QVERIFY(!dataHome().isEmpty());
    QCoreApplication::setApplicationName(appName);
    QCOMPARE(Tools::dataFilePath(QStringLiteral("settings.ini")),
             dataHome() + folder + QLatin1String("settings.ini"));
    QCOMPARE(Tools::dataFilePath(QStringLiteral("tasks.bin")),
             dataHome() + folder + QLatin1String("tasks.bin"));
    // Asking for a path must leave the disk alone. This relies on the folder not being there yet,
    // so the test has to run before portableWins, which creates the Kavro one.
    QVERIFY2(!QFileInfo::exists(dataHome() + folder), "no folder is created");
}

void TestDataFiles::portableWins()
{
    QCoreApplication::setApplicationName(QStringLiteral("Kavro"));
    const QString perUser = dataHome() + QLatin1String("/Kavro/settings.ini");
    QVERIFY(QDir().mkpath(QFileInfo(perUser).path()));
    QFile userFile(perUser);
    QVERIFY(userFile.open(QIODevice::WriteOnly));
    userFile.write("[Main]\nWhere=user\n");
    userFile.close();
    QFile portableFile(portable(QStringLiteral("settings.ini")));
    QVERIFY(portableFile.open(QIODevice::WriteOnly));
    portableFile.write("[Main]\nWhere=portable\n");
    portableFile.close();

    QCOMPARE(Tools::dataFilePath(QStringLiteral("settings.ini")), portableFile.fileName());
    QSettings *store = Tools::instance()->settings(true);
    QCOMPARE(store->value(QStringLiteral("Main/Where")).toString(), QStringLiteral("portable"));

    QVERIFY(portableFile.remove());
    // Nothing was set in the portable store, so deleting it has nothing to write that would bring
    // the removed file back, and the new store falls back to the user's file.
    store = Tools::instance()->settings(true);
    QCOMPARE(store->fileName(), perUser);
    QCOMPARE(store->value(QStringLiteral("Main/Where")).toString(), QStringLiteral("user"));
}

void TestDataFiles::filesArePlacedIndependently()
{
    QCoreApplication::setApplicationName(QStringLiteral("Kavro"));
    QFile portableFile(portable(QStringLiteral("tasks.bin")));
    // An empty file is enough: what counts is that it exists, and only for the file of that name.
    QVERIFY(portableFile.open(QIODevice::WriteOnly));
    portableFile.close();
    QCOMPARE(Tools::dataFilePath(QStringLiteral("tasks.bin")), portableFile.fileName());
    QCOMPARE(Tools::dataFilePath(QStringLiteral("settings.ini")),
             dataHome() + QLatin1String("/Kavro/settings.ini"));
}

void TestDataFiles::recreationFollowsTheFile()
{
    QCoreApplication::setApplicationName(QStringLiteral("Kavro"));
    // QPointer turns null once the store is deleted, which a plain pointer could not show. The
    // value set next is not synced here, so the copy below depends on that deletion to put it on
    // disk.
    QPointer<QSettings> first = Tools::instance()->settings(true);
    first->setValue(QStringLiteral("Main/Language"), QStringLiteral("pl_PL"));
    const QString perUser = first->fileName();

    QSettings *moved = Tools::instance()->settings(true);
    QVERIFY2(first.isNull(), "the old store is deleted, which writes its file");
    QCOMPARE(moved->fileName(), perUser);
    QVERIFY(QFile::copy(perUser, portable(QStringLiteral("settings.ini"))));

    QSettings *second = Tools::instance()->settings(true);
    QCOMPARE(Tools::instance()->settings(), second);
    QCOMPARE(second->fileName(), portable(QStringLiteral("settings.ini")));
    QCOMPARE(second->value(QStringLiteral("Main/Language")).toString(), QStringLiteral("pl_PL"));
}

void TestDataFiles::oneFolderFromOneStart_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("settingsFolder");
    QTest::addColumn<QString>("tasksFolder");
    QTest::newRow("Kavro") << "Kavro"
                           << "/Kavro/"
                           << "/Kavro/";
    // Until a name is set Qt uses the executable's file name, so the store of "setup" goes under
    // /setup/Kavro/, while the task file, looked up after the name is set, goes to /Kavro/.
    QTest::newRow("renamed executable") << "setup"
                                        << "/setup/Kavro/"
                                        << "/Kavro/";
}

// The store is opened before the application name is set and the task file after: a copy of
// this test under the executable's name shows where each lands in one run.
void TestDataFiles::oneFolderFromOneStart()
{
    QFETCH(QString, executable);
    QFETCH(QString, settingsFolder);
    QFETCH(QString, tasksFolder);
    // In a folder of its own the copy has no data files beside it, so both paths are per-user
    // ones. The folder is removed when dir goes out of scope.
    QTemporaryDir dir(QCoreApplication::applicationDirPath() + QLatin1String("/start-XXXXXX"));
    const QString program = dir.filePath(executable);
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
    QProcess process;
    process.start(program, {QStringLiteral("--print-data-files")});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n');
    QCOMPARE(lines.value(0), dataHome() + settingsFolder + QLatin1String("settings.ini"));
    QCOMPARE(lines.value(1), dataHome() + tasksFolder + QLatin1String("tasks.bin"));
}

void TestDataFiles::filesAreOwnerOnly_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("existing");
    QTest::newRow("new store") << "settings.ini" << false;
    QTest::newRow("store others could read") << "settings.ini" << true;
    QTest::newRow("new task file") << "tasks.bin" << false;
    QTest::newRow("task file others could read") << "tasks.bin" << true;
}

// Both files hold passwords: the store the remembered and stored ones, the task file the
// tasks' file passwords in clear.
void TestDataFiles::filesAreOwnerOnly()
{
    QFETCH(QString, name);
    QFETCH(bool, existing);
    constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    constexpr QFileDevice::Permissions Owner = OwnerOnly | QFileDevice::ExeOwner;
    constexpr QFileDevice::Permissions Readable
            = OwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QCoreApplication::setApplicationName(QStringLiteral("owner-only"));
    const QString folder = dataHome() + QLatin1String("/owner-only/Kavro");
    // The folder is cleared so that in the rows for new files it is made by the code under test,
    // and its permissions can be checked too.
    QDir(folder).removeRecursively();
    const QString path = Tools::dataFilePath(name);
    if (existing) {
        QVERIFY(QDir().mkpath(folder));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(name == QLatin1String("tasks.bin") ? "old" : "[Main]\nOld=1\n");
        file.close();
        QVERIFY(file.setPermissions(Readable));
    }

    if (name == QLatin1String("tasks.bin")) {
        Tasks::instance()->Save(true);
    } else {
        QSettings *store = Tools::instance()->settings(true);
        QCOMPARE(store->fileName(), path);
        store->setValue(QStringLiteral("Main/New"), 1);
        store->sync();
        QCOMPARE(store->status(), QSettings::NoError);
    }
    // On Unix Qt reports the current user's rights beside the owner's, so a file of mode 0600 also
    // has ReadUser and WriteUser set; without the mask the comparison would fail.
    const auto ownBits = [](const QString &file) {
        return QFile(file).permissions()
                & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    };
    QCOMPARE(ownBits(path), OwnerOnly);
    QVERIFY(QFileInfo(path).size() > 0);
    if (!existing)
        QCOMPARE(ownBits(folder), Owner);
}

static int printDataFiles(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    // The store must be opened before the name is set and the task path asked for after it, or the
    // two folders the calling test expects would not differ.
    out << Tools::instance()->settings()->fileName() << '\n';
    QCoreApplication::setApplicationName(QStringLiteral("Kavro"));
    out << Tools::dataFilePath(QStringLiteral("tasks.bin")) << '\n';
    return 0;
}

int main(int argc, char *argv[])
{
    // Decided before QApplication is made, since printDataFiles makes its own application object
    // and a process may have only one at a time. It also keeps test output out of the lines the
    // parent reads.
    if (argc == 2 && qstrcmp(argv[1], "--print-data-files") == 0)
        return printDataFiles(argc, argv);
    QApplication app(argc, argv);
    TestDataFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_datafiles.moc"
