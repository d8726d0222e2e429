/*
 * Checks how secrets are written to the settings store, read back and sealed. The tests share the
 * one store of Tools, which cleanup() empties after every test and data row. Values are judged
 * from two sides: through StoredSecrets::read() or the applied proxy, which must give the clear
 * text, and through the raw bytes of the settings file, which must not contain it.
 */
#include <QFile>
#include <QNetworkProxy>
#include <QSettings>
#include <QtTest>

#include "core/settingskeys.h"
#include "core/storedcredentials.h"
#include "core/storedsecrets.h"
#include "core/tools.h"
#include "core/userauth.h"

namespace {

QSettings *store()
{
    return Tools::instance()->settings();
}

// QSettings may hold changes back in memory, so the sync comes before the read. A file that cannot
// be opened gives an empty array.
QByteArray fileBytes()
{
    store()->sync();
    QFile file(Tools::dataFilePath(QStringLiteral("settings.ini")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The rows "sealed here" and "sealed empty" open only if this is the key that
// StoredSecrets::read() uses itself.
QByteArray thisMachine()
{
    return StoredCredentials::cipherKey(UserAuth::computeMachineKey());
}

} // namespace

// The passwords the store keeps are sealed under the machine's credentials key; older clear
// values still read, and one start seals them.
class TestStoredSecrets : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void reads_data();
    void reads();
    void writtenSecretsStayOutOfTheFile();
    void plainValuesAreAppliedThenSealedOnce();
};

void TestStoredSecrets::cleanup()
{
    store()->clear();
    store()->sync();
}

void TestStoredSecrets::reads_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("logs");
    const QByteArray otherMachine = StoredCredentials::cipherKey(QByteArray(16, 'x'));
    // Non-ASCII letters, quotes and a backslash must survive both the sealing and the settings
    // format.
    const QString sealed = StoredSecrets::seal(QStringLiteral("zażółć \"p\\w\""), thisMachine());
    // An invalid variant tells reads() to store nothing, so the fallback is due. An empty stored
    // value is different: it reads as empty.
    QTest::newRow("absent") << QVariant() << "fallback" << false;
    QTest::newRow("older clear value") << QVariant("old pass") << "old pass" << false;
    QTest::newRow("empty clear value") << QVariant("") << "" << false;
    QTest::newRow("sealed here") << QVariant(sealed) << "zażółć \"p\\w\"" << false;
    QTest::newRow("sealed empty") << QVariant(StoredSecrets::seal("", thisMachine())) << ""
                                  << false;
    QTest::newRow("sealed on another machine")
            << QVariant(StoredSecrets::seal("s3cret", otherMachine)) << "fallback" << true;
    // The start of the text, with its marker, is kept. The value therefore counts as sealed but
    // damaged, and must give the fallback instead of being returned as a clear password.
    QTest::newRow("cut short") << QVariant(sealed.left(sealed.size() - 8)) << "fallback" << true;
    // Keeps everything up to and including the first colon: with the colon at index 3, left(4)
    // takes four characters.
    QTest::newRow("marker only") << QVariant(sealed.left(sealed.indexOf(':') + 1)) << "fallback"
                                 << true;
}

void TestStoredSecrets::reads()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, expected);
    QFETCH(bool, logs);
    if (stored.isValid())
        store()->setValue(Key::ConnectionProxyPassword, stored);
    // An announced message that does not come fails the test, so this also requires the log entry.
    if (logs)
        QTest::ignoreMessage(QtDebugMsg,
                             "The stored Connection/Proxy/Password does not open on this machine");
    QCOMPARE(StoredSecrets::read(store(), Key::ConnectionProxyPassword, "fallback"), expected);
}

void TestStoredSecrets::writtenSecretsStayOutOfTheFile()
{
    StoredSecrets::write(store(), Key::ConnectionProxyPassword, QStringLiteral("proxy-Pa55"));
    StoredSecrets::write(store(), Key::MainDefaultPassword, QStringLiteral("upload-Pa55"));
    const QByteArray file = fileBytes();
    // Shows that the file was read and holds a password entry; on an empty array the two checks
    // below would pass without proving anything.
    QVERIFY(file.contains("Password="));
    QVERIFY(!file.contains("proxy-Pa55"));
    QVERIFY(!file.contains("upload-Pa55"));
    QCOMPARE(StoredSecrets::read(store(), Key::ConnectionProxyPassword), QString("proxy-Pa55"));
    QCOMPARE(StoredSecrets::read(store(), Key::MainDefaultPassword), QString("upload-Pa55"));

    // Taken before the second write of the same password, whose stored text must differ.
    const QString first = store()->value(Key::MainDefaultPassword).toString();
    StoredSecrets::write(store(), Key::MainDefaultPassword, QStringLiteral("upload-Pa55"));
    QVERIFY2(store()->value(Key::MainDefaultPassword).toString() != first, "a fresh IV each time");
}

void TestStoredSecrets::plainValuesAreAppliedThenSealedOnce()
{
    store()->setValue(Key::ConnectionProxyEnabled, true);
    store()->setValue(Key::ConnectionProxyHost, "proxy.test");
    store()->setValue(Key::ConnectionProxyAuth, true);
    store()->setValue(Key::ConnectionProxyUsername, "user");
    store()->setValue(Key::ConnectionProxyPassword, "clear-proxy");
    store()->setValue(Key::MainLastDownloadPassword, "clear-last");
    store()->setValue(Key::FeedSource.arg(1), "http://feed.test/");
    store()->setValue(Key::FeedPassword.arg(1), "clear-feed");
    // Applied before any sealing, so the proxy has to accept the clear value.
    Tools::instance()->applyProxy();
    QCOMPARE(QNetworkProxy::applicationProxy().password(), QString("clear-proxy"));

    StoredSecrets::sealPlainValues(store());
    const QByteArray file = fileBytes();
    for (const char *clear : {"clear-proxy", "clear-last", "clear-feed"})
        QVERIFY2(!file.contains(clear), clear);
    QVERIFY2(!store()->contains(Key::MainDefaultPassword), "absent secrets stay absent");
    const QString sealed = store()->value(Key::ConnectionProxyPassword).toString();
    // Since each sealing yields a different text, an unchanged value proves that the second pass
    // left the sealed one alone.
    StoredSecrets::sealPlainValues(store());
    QCOMPARE(store()->value(Key::ConnectionProxyPassword).toString(), sealed);

    // Clears the proxy set earlier, so that the password checked next can only come from the
    // sealed value.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    Tools::instance()->applyProxy();
    QCOMPARE(QNetworkProxy::applicationProxy().password(), QString("clear-proxy"));
    QCOMPARE(StoredSecrets::read(store(), Key::FeedPassword.arg(1)), QString("clear-feed"));
}

QTEST_GUILESS_MAIN(TestStoredSecrets)
#include "tst_storedsecrets.moc"
