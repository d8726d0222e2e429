/*
 * Drives a provider's start() with a task that is missing, broken or whole, and checks the error
 * it signals, the warning it logs and the key bytes it leaves. Each data row carries a Setup, from
 * which start() builds the task, and a KeyExpected, which picks what the prepared key is compared
 * with. Shared state is reset before each row, and the task is parsed first and damaged
 * afterwards, so that one fault at a time reaches the provider.
 */
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include "core/constants.h"
#include "core/fileserverlist.h"
#include "core/hashcode.h"
#include "core/task.h"
#include "core/vexoprovider.h"
#include "keytextfixtures.h"
#include "sharedstate.h"
#include "taskfixtures.h"

namespace {

enum Setup { NoTask, NoId, PathWithoutDigits, ZeroModifier, OldKey, CurrentKey };
enum KeyExpected { NoKey, LegacyKey, KeyTextsKey };

QByteArray bytes(const quint8 *data, int size)
{
    return QByteArray(reinterpret_cast<const char *>(data), size);
}

// Joins the digits of the path and keeps the last nine, so the result fits 32 bits:
// /srv/12/file3456 gives 123456. A path without digits gives 0, since an empty string does not
// convert.
quint32 pathNumber(const Hashcode *hashcode)
{
    return hashcode->path().remove(QRegularExpression(QStringLiteral("\\D"))).right(9).toUInt();
}

} // namespace

// What a provider does before it connects: refuse a transfer it cannot run, check the key text
// and prepare the data key from it.
class TestAbstractProvider : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void start_data();
    void start();
};

void TestAbstractProvider::init()
{
    resetSharedState();
    // QSignalSpy records an argument only if its type is registered, and the error is read back
    // from the spy by type.
    AbstractProvider::registerMetaTypes();
}

void TestAbstractProvider::start_data()
{
    QTest::addColumn<int>("setup");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<AbstractProvider::Error>("error");
    QTest::addColumn<int>("key");
    // %1 stands for the key text, %2 for its path number.
    QTest::newRow("no task") << int(NoTask) << QString() << AbstractProvider::ConnectionError
                             << int(NoKey);
    QTest::newRow("task without id")
            << int(NoId) << QString() << AbstractProvider::ConnectionError << int(NoKey);
    QTest::newRow("path without digits")
            << int(PathWithoutDigits) << "Path modifier is empty! \"%1\""
            << AbstractProvider::UnknownError << int(NoKey);
    QTest::newRow("hash modifier 0")
            << int(ZeroModifier) << "Modifiers not greater than 0! %2 0 \"%1\""
            << AbstractProvider::UnknownError << int(NoKey);
    QTest::newRow("version c derives its key")
            << int(OldKey) << QString() << AbstractProvider::ConnectionError << int(LegacyKey);
    QTest::newRow("version d copies its key")
            << int(CurrentKey) << QString() << AbstractProvider::ConnectionError
            << int(KeyTextsKey);
}

// No file server is known once the task exists, so an attempt that passed its checks ends
// there, with the data key prepared.
void TestAbstractProvider::start()
{
    QFETCH(int, setup);
    QFETCH(QString, warning);
    QFETCH(AbstractProvider::Error, error);
    QFETCH(int, key);
    Task task;
    task.setId(setup == NoId ? 0 : 1);
    const QString text = setup == OldKey ? KeyTextFixtures::oldKeyText({})
                                         : TaskFixtures::keyText("start.bin", 1000);
    QVERIFY(task.hashcode()->parse(text));
    FileServerList::instance()->load(QByteArray());
    // The faults go in after the parse, which succeeds on the whole text; this path has no digit
    // left to make a number from.
    if (setup == PathWithoutDigits)
        task.hashcode()->setPath("/srv/files/none");
    if (setup == ZeroModifier)
        task.hashcode()->setHashModifier(0);
    // The key text goes in last, so that a %2 inside it would not be replaced by the path number.
    warning.replace("%2", QString::number(pathNumber(task.hashcode()))).replace("%1", text);
    // A message announced here that does not arrive fails the case.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));

    VexoProvider provider(setup == NoTask ? nullptr : &task, false);
    QSignalSpy failed(&provider, &AbstractProvider::error);
    provider.start();
    // No event loop runs in between, so the error has to be signalled before start() returns.
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).value<AbstractProvider::Error>(), error);
    // Only an attempt that got as far as choosing its server says which it did not find.
    QCOMPARE(provider.errorString().isEmpty(), key == NoKey);
    const QByteArray prepared = bytes(provider.fileKey(), 32);
    const QByteArray iv = bytes(provider.fileIv(), 16);
    if (key == NoKey) {
        QCOMPARE(prepared, QByteArray(32, '\0'));
    } else if (key == LegacyKey) {
        QCOMPARE(prepared,
                 KeyTextFixtures::legacyKey(task.hashcode()->path(),
                                            task.hashcode()->hashModifier()));
        QCOMPARE(iv, QByteArray(16, '\0'));
    } else {
        QCOMPARE(prepared, bytes(task.hashcode()->key(), 32));
        QCOMPARE(iv, bytes(task.hashcode()->iv(), 16));
    }
}

QTEST_MAIN(TestAbstractProvider)
#include "tst_abstractprovider.moc"
