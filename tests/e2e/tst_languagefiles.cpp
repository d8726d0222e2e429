/*
 * Runs end-to-end checks of how translations are created, downloaded and loaded, against a fake
 * web host that runs as a separate peer process. Tests point the program at a host through the
 * Connection/WebHost setting, then drive the real dialogs. Those dialogs block in their own event
 * loops, so reactions to a menu or modal window are registered with PopupChoice before the call
 * that opens it. Results are read from the program's folder, the settings store and a recorder of
 * desktop requests, which cleanup resets between tests. The same executable doubles as a fresh
 * program start when given "language-setup".
 */
#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app/setuplanguage.h"
#include "core/tools.h"
#include "dialogs/settings.h"
#include "dialogs/translationdialog.h"
#include "peerprocess.h"
#include "popupchoice.h"
#include "recordingdesktopservices.h"
#include "widgets/mylistwidget.h"

namespace {

QSettings *store()
{
    return Tools::instance()->settings();
}

// The files a new de_DE translation lays into the program's folder.
const QStringList GermanFiles
        = {"kavro_de_DE.ts", "kavro_www_de_DE.ts", "qt_de.qm", "kavro_de_DE.gif"};

// A file that cannot be opened reads as empty, so the tests that care whether a file is there ask
// QFile::exists instead.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Column 3 holds the locale id, such as "de_DE". Gives nullptr when no top-level row has that id.
QTreeWidgetItem *localeRow(MyListWidget *list, const QString &name)
{
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        if (list->topLevelItem(row)->text(3) == name)
            return list->topLevelItem(row);
    }
    return nullptr;
}

// Chooses de_DE and OK in the next "Create new translation" window, then runs then.
void chooseGermanAndOk(const std::function<void(TranslationDialog *)> &then = {})
{
    // The callback copies then, because this function returns before the window opens.
    PopupChoice::onNextModal<TranslationDialog>([then](TranslationDialog *dialog) {
        QTreeWidgetItem *row = localeRow(dialog->localeList(), "de_DE");
        QVERIFY(row);
        row->setSelected(true);
        // This has to run before the click: OK starts the downloads, and a watcher such as the one
        // in cancelStopsTheSequence must be in place by then.
        if (then)
            then(dialog);
        dialog->findChild<QPushButton *>("ok")->click();
    });
}

} // namespace

// New translations from the fake web host, and translation files loaded into the running
// program and into its next start.
class TestLanguageFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void failedDownloadsGiveNothing_data();
    void failedDownloadsGiveNothing();
    void progressNeedsATotal();
    void flagsComeFromTheSprite();
    void createsTheFilesAndOpensThePage();
    void cancelStopsTheSequence();
    void closeWaitsForTheSpriteDownload();
    void loadedFileTranslatesNowAndAtTheNextStart();

private:
    // A web host of its own that stalls the file at path half-way.
    std::unique_ptr<PeerProcess> stallingPeer(const QString &path);
    void useWebHost(PeerProcess &peer);
    QByteArray fetch(const QString &path);
    void openLanguageMenu(Settings &dialog, const QString &entry);

    RecordingDesktopServices m_desktop;
    PeerProcess m_peer;
    QString m_webHost;
};

void TestLanguageFiles::initTestCase()
{
    Tools::instance()->installTranslators();
    // Port 0 lets the system pick a free port, so the peer has to report which one it got.
    QVERIFY(m_peer.start({"--web-port", "0"}));
    // section(' ', 1) keeps what follows the first space: "web-port 40123" gives "40123", which
    // joins the address as host:port.
    m_webHost = m_peer.address() + ':' + m_peer.waitFor("web-port ").section(' ', 1);
}

// Runs after each test function and each data row. The timeout, the file selector and the loaded
// translations belong to the whole process, and leftover German files would upset the tests that
// check a file is absent.
void TestLanguageFiles::cleanup()
{
    TranslationDialog::setTransferTimeout(TranslationDialog::DefaultTransferTimeoutMs);
    setTranslationFileSelector({});
    Tools::instance()->loadTranslations(QLocale::English, QString());
    store()->clear();
    for (const QString &name : GermanFiles)
        QFile::remove(Tools::appDirPath(name));
    m_desktop.urls.clear();
    m_desktop.shownItems.clear();
}

// Reports a failed start as nullptr, since QVERIFY cannot be used in a function that returns a
// value. The caller owns the peer and must keep it for as long as the test downloads from it.
std::unique_ptr<PeerProcess> TestLanguageFiles::stallingPeer(const QString &path)
{
    auto peer = std::make_unique<PeerProcess>();
    if (!peer->start({"--web-port", "0", "--web-stall", path}))
        return nullptr;
    return peer;
}

void TestLanguageFiles::useWebHost(PeerProcess &peer)
{
    store()->setValue("Connection/WebHost",
                      peer.address() + ':' + peer.waitFor("web-port ").section(' ', 1));
}

// An independent reading of what the web host serves.
QByteArray TestLanguageFiles::fetch(const QString &path)
{
    // Declared before the reply so that the reply is destroyed first; the manager is its parent
    // and would otherwise delete it a second time.
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(
            network.get(QNetworkRequest(QUrl("http://" + m_webHost + path))));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    // Neither the wait's result nor the HTTP status is looked at, so the body of a 404 answer
    // comes back like any other.
    finished.wait(10000);
    return reply->readAll();
}

void TestLanguageFiles::openLanguageMenu(Settings &dialog, const QString &entry)
{
    // The choice is registered first because the menu opens inside the emit below. The handler
    // runs within that emit, so callers can check its results as soon as this function returns.
    PopupChoice::chooseFromNextMenu(entry);
    emit dialog.form().language->customContextMenuRequested(QPoint(5, 5));
}

void TestLanguageFiles::failedDownloadsGiveNothing_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("stall");
    QTest::newRow("HTML page") << "/translations/moved.ts" << false;
    QTest::newRow("404") << "/translations/gone.ts" << false;
    QTest::newRow("time-out") << "/translations/qt/qt_de.qm" << true;
}

void TestLanguageFiles::failedDownloadsGiveNothing()
{
    QFETCH(QString, path);
    QFETCH(bool, stall);
    std::unique_ptr<PeerProcess> stalling;
    if (stall) {
        stalling = stallingPeer(path);
        QVERIFY(stalling);
        useWebHost(*stalling);
        // Short, so that the stalled row ends quickly.
        TranslationDialog::setTransferTimeout(300);
    } else {
        store()->setValue("Connection/WebHost", m_webHost);
        // Proves that the host does send bytes for this path, so the empty results below come from
        // the dialog rejecting them and not from an empty answer.
        QVERIFY2(!fetch(path).isEmpty(), "a body arrives");
    }
    TranslationDialog dialog;
    const QString file = Tools::appDirPath("qt_de.qm");
    dialog.downloadToFile(path, file);
    QVERIFY(!QFile::exists(file));
    QCOMPARE(dialog.downloadSync(path, false), QByteArray());
}

void TestLanguageFiles::progressNeedsATotal()
{
    TranslationDialog dialog;
    auto *label = dialog.findChild<QLabel *>();
    dialog.showDownloadProgress(50, 200);
    QCOMPARE(label->text(), QString("Downloading language files - 25%"));
    // A total of 0 would divide by zero, and Qt reports -1 when the size is unknown. Both must
    // leave the last text, 25%, standing.
    dialog.showDownloadProgress(10, 0);
    dialog.showDownloadProgress(10, -1);
    QCOMPARE(label->text(), QString("Downloading language files - 25%"));
    // Both numbers exceed the 32-bit maximum of 2147483647, so the percentage comes out as 75 only
    // with 64-bit arithmetic.
    dialog.showDownloadProgress(3000000000LL, 4000000000LL);
    QCOMPARE(label->text(), QString("Downloading language files - 75%"));
}

void TestLanguageFiles::flagsComeFromTheSprite()
{
    store()->setValue("Connection/WebHost", m_webHost);
    const QImage sprite = QImage::fromData(fetch("/images/lang/flags.gif"));
    // Flags are 16 by 11 pixels, so this size makes 15 columns and 17 rows. The German one starts
    // at (160, 33), which is column 10, row 3, counted from zero.
    QCOMPARE(sprite.size(), QSize(240, 187));
    // The middle of the German flag, (160 + 8, 33 + 5), must differ from the same spot one flag to
    // the left, or a lookup off by one column would go unnoticed.
    QVERIFY(sprite.pixelColor(168, 38) != sprite.pixelColor(152, 38));
    TranslationDialog dialog;
    MyListWidget *list = dialog.localeList();
    QVERIFY(list->topLevelItem(0)->text(2) <= list->topLevelItem(1)->text(2));
    QTreeWidgetItem *german = localeRow(list, "de_DE");
    QVERIFY(german);
    QCOMPARE(german->text(0), QString("Deutsch"));
    QCOMPARE(german->text(2), QString("German / Germany"));
    QColor shown;
    // Registered before run(), which blocks until reject() ends the window; shown is filled in by
    // then.
    PopupChoice::onNextModal<TranslationDialog>([&](TranslationDialog *window) {
        // The sprite is decoded apart from the window, which shows meanwhile.
        if (!QTest::qWaitFor([german] { return !german->icon(0).isNull(); }, 10000))
            qWarning("no flag decoded");
        shown = german->icon(0).pixmap(16, 11).toImage().pixelColor(8, 5);
        window->reject();
    });
    dialog.run();
    QCOMPARE(shown, sprite.pixelColor(160 + 8, 33 + 5));
    QVERIFY(!dialog.isOpen());
}

void TestLanguageFiles::createsTheFilesAndOpensThePage()
{
    store()->setValue("Connection/WebHost", m_webHost);
    Settings dialog(nullptr, false);
    chooseGermanAndOk();
    openLanguageMenu(dialog, "Create new translation");

    const QString first = Tools::appDirPath("kavro_de_DE.ts");
    const QByteArray lang = readFile(first);
    QVERIFY(lang.contains("language=\"de_DE\""));
    QVERIFY(!lang.contains("%LOCALE_ID%"));
    // The expected text is fetched separately and given the same replacement, so any other change
    // to the template shows up too.
    QCOMPARE(lang, fetch("/translations/kavro_lang.ts").replace("%LOCALE_ID%", "de_DE"));
    QCOMPARE(readFile(Tools::appDirPath("kavro_www_de_DE.ts")),
             fetch("/translations/kavro_www.ts").replace("%LOCALE_ID%", "de_DE"));
    QCOMPARE(readFile(Tools::appDirPath("qt_de.qm")), fetch("/translations/qt/qt_de.qm"));
    QCOMPARE(readFile(Tools::appDirPath("kavro_de_DE.gif")), fetch("/images/lang/de.gif"));
    QCOMPARE(m_desktop.shownItems, QStringList{first});
    QVERIFY(m_desktop.urls.contains(QUrl("http://" + m_webHost + "/translations.html")));
}

void TestLanguageFiles::cancelStopsTheSequence()
{
    std::unique_ptr<PeerProcess> stalling = stallingPeer("/translations/qt/qt_de.qm");
    QVERIFY(stalling);
    useWebHost(*stalling);
    // Far beyond the bound below: only the abort can end the stalled download in time.
    TranslationDialog::setTransferTimeout(120000);
    Settings dialog(nullptr, false);
    QPointer<TranslationDialog> window;
    chooseGermanAndOk([&window](TranslationDialog *translation) {
        window = translation;
        // Once the second file exists, the sequence has reached qt_de.qm, which the host stalls,
        // so Cancel is clicked in the middle of a download. Capturing window by reference works
        // because openLanguageMenu below blocks until the window is done.
        PopupChoice::runWhen([] { return QFile::exists(Tools::appDirPath("kavro_www_de_DE.ts")); },
                             [&window] { window->findChild<QPushButton *>("cancel")->click(); });
    });
    QElapsedTimer clock;
    clock.start();
    openLanguageMenu(dialog, "Create new translation");

    QVERIFY2(clock.elapsed() < 30000, "Cancel aborts the stalled download");
    QVERIFY(window.isNull());
    QVERIFY(QFile::exists(Tools::appDirPath("kavro_de_DE.ts")));
    QVERIFY(!QFile::exists(Tools::appDirPath("qt_de.qm")));
    QVERIFY(!QFile::exists(Tools::appDirPath("kavro_de_DE.gif")));
    QVERIFY(m_desktop.urls.isEmpty());
    QVERIFY(m_desktop.shownItems.isEmpty());
}

void TestLanguageFiles::closeWaitsForTheSpriteDownload()
{
    std::unique_ptr<PeerProcess> stalling = stallingPeer("/images/lang/flags.gif");
    QVERIFY(stalling);
    useWebHost(*stalling);
    // Outlasts the 200 ms timer below, so the close request arrives while the sprite is still
    // stalled.
    TranslationDialog::setTransferTimeout(1000);
    QPointer<Settings> dialog = new Settings(nullptr, false);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // Starts as true so that the test also fails if the window does not appear and the callback
    // does not run.
    bool closedEarly = true;
    QTimer::singleShot(200, dialog, [&dialog] { dialog->close(); });
    PopupChoice::onNextModal<TranslationDialog>([&](TranslationDialog *window) {
        // Carries out deletions already queued by WA_DeleteOnClose, so that a dialog closed too
        // soon is seen as gone on the next line.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        closedEarly = dialog.isNull() || !dialog->isVisible();
        window->reject();
    });
    openLanguageMenu(*dialog, "Create new translation");

    QVERIFY2(!closedEarly, "the dialog waits for the handler");
    // Once the handler has returned, the postponed close takes effect; the deletion goes through
    // the event loop, hence the retry.
    QTRY_VERIFY(dialog.isNull());
}

void TestLanguageFiles::loadedFileTranslatesNowAndAtTheNextStart()
{
    QTemporaryDir folder;
    const QString qm = folder.filePath("kavro_de_DE.qm");
    QVERIFY(QFile::copy(KAVRO_GERMAN_QM, qm));
    QString startFolder;
    // Stands in for the file dialog. An unexpected filter gets an empty path, so nothing is loaded
    // and the checks below fail. The folder parameter hides the temporary directory of the same
    // name.
    setTranslationFileSelector(
            [&](QWidget *, const QString &, const QString &folder, const QString &filter) {
                startFolder = folder;
                return filter == "Translation files (*.qm)" ? qm : QString();
            });
    Settings dialog(nullptr, false);
    openLanguageMenu(dialog, "Load translation file");
    QCOMPARE(startFolder, Tools::appDirPath(QString()));
    QCOMPARE(dialog.form().language->currentText(), QString("Deutsch"));
    // The settings dialog was built before the file was loaded, so this shows that an open window
    // is retranslated in place.
    QCOMPARE(dialog.form().listWidget->item(0)->text(), QString("Allgemein"));
    QCOMPARE(store()->value("Main/Language").toString(), qm);
    // Writes the setting to disk, where the separate process started below can read it.
    store()->sync();

    QProcess next;
    // Starts this same executable, whose main takes the "language-setup" branch. The .qm file must
    // still exist then, as the store holds only its path.
    next.start(QCoreApplication::applicationFilePath(), {"language-setup"});
    QVERIFY(next.waitForFinished(30000));
    QCOMPARE(next.readAllStandardOutput().trimmed(), QByteArray("Allgemein"));
}

// Run with "language-setup", the program's own language set-up on the store, and the text it
// then gives the first settings page.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Named as the program names itself, so that the language set-up below reads this store.
    app.setApplicationName(QStringLiteral("Kavro"));
    // value(1) gives an empty string when there is no argument, so a plain run goes on to the
    // tests.
    if (app.arguments().value(1) == "language-setup") {
        // Has to come before translate(), which uses the translators installed at that moment.
        setupLanguage(&app);
        QTextStream(stdout) << QCoreApplication::translate("SettingsClass", "General") << '\n';
        return 0;
    }
    TestLanguageFiles test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_languagefiles.moc"
