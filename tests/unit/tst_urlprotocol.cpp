/*
 * Registers and unregisters the program as handler of its link scheme and compares the two files
 * this touches, line by line: the desktop entry that starts the program and the list of default
 * applications. The tests work on the paths SystemUrlProtocol itself reports, so init() deletes
 * both files and clears the settings before each test and each data row. The last test reaches the
 * same code through the settings dialog's slot.
 */
#include <QtTest>

#include <QFile>
#include <QSettings>

#include "core/tools.h"
#include "dialogs/settings.h"
#include "platform/systemurlprotocol.h"

namespace {

const QString Entry = QStringLiteral("x-scheme-handler/kavro=kavro-url-handler.desktop");

// A file that ends in a newline yields an empty last item, hence the "" that closes the expected
// lists. A file that cannot be opened yields "(missing)", so comparisons fail instead of crashing.
QStringList fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("(missing)")};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

void writeFile(const QString &path, const QStringList &lines)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed QVERIFY leaves only this helper. The calling test goes on and fails at its own
    // comparisons.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines.join(QLatin1Char('\n')).toUtf8());
}

// Every group of other programs, and the scheme's lines that are not ours to keep.
const QStringList OtherLines = {"[Added Associations]",
                                "text/plain=editor.desktop;",
                                "x-scheme-handler/kavro=old-handler.desktop;",
                                "",
                                "[Default Applications]",
                                "x-scheme-handler/http=browser.desktop",
                                "x-scheme-handler/kavro = old-handler.desktop",
                                "x-scheme-handler/kavrox=other.desktop",
                                "",
                                "[Removed Associations]",
                                "image/png=viewer.desktop;",
                                ""};

} // namespace

class TestUrlProtocol : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void execLine_data();
    void execLine();
    void registerKeepsOtherLines_data();
    void registerKeepsOtherLines();
    void unregisterRemovesOnlyTheScheme();
    void headlessSettingsSlot();

private:
    SystemUrlProtocol m_protocol;
};

void TestUrlProtocol::init()
{
    QFile::remove(SystemUrlProtocol::desktopFilePath());
    QFile::remove(SystemUrlProtocol::mimeAppsPath());
    Tools::instance()->settings()->clear();
}

// The file holds the value's escapes over the argument's quoting: a quoted quote is \" and
// reaches the file as \\".
void TestUrlProtocol::execLine_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("exec");

    QTest::newRow("plain") << "/opt/kavro/Kavro"
                           << "Exec=\"/opt/kavro/Kavro\" %u";
    QTest::newRow("space and quote") << "/home/a b/it's \"new\"/Kavro"
                                     << "Exec=\"/home/a b/it's \\\\\"new\\\\\"/Kavro\" %u";
    // A backslash is doubled for the argument and doubled again for the value, so one becomes four
    // in the file. The dollar sign and the backquote get one backslash, which becomes two, and a
    // percent sign is doubled, since %u is a field code.
    QTest::newRow("shell characters")
            << "/tmp/$HOME/`x`/a\\b/100%/Kavro"
            << "Exec=\"/tmp/\\\\$HOME/\\\\`x\\\\`/a\\\\\\\\b/100%%/Kavro\" "
               "%u";
}

void TestUrlProtocol::execLine()
{
    QFETCH(QString, path);
    QFETCH(QString, exec);

    m_protocol.registerHandler(path);
    QVERIFY(m_protocol.isRegistered());
    QCOMPARE(fileLines(SystemUrlProtocol::desktopFilePath()),
             QStringList({"[Desktop Entry]",
                          "Type=Application",
                          "Name=Kavro",
                          "NoDisplay=true",
                          "MimeType=x-scheme-handler/kavro;",
                          exec,
                          ""}));
}

void TestUrlProtocol::registerKeepsOtherLines_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");

    // "(none)" is no file content: registerKeepsOtherLines() takes it as the sign to write
    // nothing, so registering has to create the file.
    QTest::newRow("no file") << QStringList{"(none)"}
                             << QStringList{"[Default Applications]", Entry, ""};
    QTest::newRow("no defaults group")
            << QStringList{"[Added Associations]", "text/plain=editor.desktop;"}
            << QStringList{"[Added Associations]",
                           "text/plain=editor.desktop;",
                           "[Default Applications]",
                           Entry,
                           ""};
    // Index 6 is the scheme's old default. The new entry goes to index 5, directly below the
    // group's heading, and the scheme's line under "[Added Associations]" stays.
    QStringList replaced = OtherLines;
    replaced.removeAt(6);
    replaced.insert(5, Entry);
    QTest::newRow("an earlier default replaced") << OtherLines << replaced;
}

void TestUrlProtocol::registerKeepsOtherLines()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);

    if (before != QStringList{"(none)"})
        writeFile(SystemUrlProtocol::mimeAppsPath(), before);
    m_protocol.registerHandler(QStringLiteral("/opt/kavro/Kavro"));
    QCOMPARE(fileLines(SystemUrlProtocol::mimeAppsPath()), after);
    // Registering again from another place must not add a second entry to the list. Only the Exec
    // line of the desktop file changes.
    m_protocol.registerHandler(QStringLiteral("/opt/moved/Kavro"));
    QCOMPARE(fileLines(SystemUrlProtocol::mimeAppsPath()), after);
    QVERIFY(fileLines(SystemUrlProtocol::desktopFilePath())
                    .contains("Exec=\"/opt/moved/Kavro\" %u"));
}

void TestUrlProtocol::unregisterRemovesOnlyTheScheme()
{
    writeFile(SystemUrlProtocol::mimeAppsPath(), OtherLines);
    m_protocol.registerHandler(QStringLiteral("/opt/kavro/Kavro"));
    m_protocol.unregisterHandler();

    QVERIFY(!m_protocol.isRegistered());
    QVERIFY(!QFile::exists(SystemUrlProtocol::desktopFilePath()));
    // Unregistering drops the scheme's lines from both groups and does not bring the old default
    // back. The higher index is removed first, since removing 2 first would move the old default
    // from 6 to 5.
    QStringList kept = OtherLines;
    kept.removeAt(6);
    kept.removeAt(2);
    QCOMPARE(fileLines(SystemUrlProtocol::mimeAppsPath()), kept);
}

void TestUrlProtocol::headlessSettingsSlot()
{
    QSettings *store = Tools::instance()->settings();
    Settings headless(nullptr, true);
    // The slot is called by its name in text, so renaming it is noticed only here, when
    // invokeMethod() returns false.
    QVERIFY(QMetaObject::invokeMethod(
            &headless, "on_browserintegration_stateChanged", Q_ARG(int, 1)));
    QVERIFY(m_protocol.isRegistered());
    // This line is built without escapes, so it matches as long as the test program's path has
    // none of the characters that execLine() covers.
    QVERIFY(fileLines(SystemUrlProtocol::desktopFilePath())
                    .contains("Exec=\"" + QCoreApplication::applicationFilePath() + "\" %u"));
    QVERIFY(fileLines(SystemUrlProtocol::mimeAppsPath()).contains(Entry));
    QCOMPARE(store->value("Main/BrowserIntegration"), QVariant(true));

    QVERIFY(QMetaObject::invokeMethod(
            &headless, "on_browserintegration_stateChanged", Q_ARG(int, 0)));
    QVERIFY(!m_protocol.isRegistered());
    QVERIFY(!fileLines(SystemUrlProtocol::mimeAppsPath()).contains(Entry));
    QCOMPARE(store->value("Main/BrowserIntegration"), QVariant(false));
}

QTEST_MAIN(TestUrlProtocol)
#include "tst_urlprotocol.moc"
