#include <QtTest>

#include <QFile>
#include <QHeaderView>
#include <memory>

#include "app/kavro.h"
#include "core/appflags.h"
#include "core/sessioninfo.h"
#include "core/tools.h"
#include "recordingdesktopservices.h"
#include "recordingmessages.h"
#include "recordingtrayservices.h"
#include "sharedstate.h"
#include "widgets/mylistwidget.h"
#include "windowfixtures.h"

using namespace WindowFixtures;

namespace {

const QString ToolBarsKey = QStringLiteral("States/MainToolBars");
const QString GeometryKey = QStringLiteral("States/WindowGeometry");
const QStringList HeaderKeys = {QStringLiteral("States/DlList"),
                                QStringLiteral("States/UlList"),
                                QStringLiteral("States/DdList"),
                                QStringLiteral("States/UdList")};
const QString AskKey = QStringLiteral("Main/AskBeforeClose");

QSettings *store()
{
    return Tools::instance()->settings();
}

QString taskFile()
{
    return Tools::dataFilePath(QStringLiteral("tasks.bin"));
}

// The settings file as it lies on disk, which a later start reads.
QByteArray settingsFile()
{
    QFile file(Tools::dataFilePath(QStringLiteral("settings.ini")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool onDisk(const QString &key)
{
    return settingsFile().contains(key.section(QLatin1Char('/'), 1).toLatin1() + '=');
}

QByteArray decoded(const QString &key)
{
    QString text = store()->value(key).toString();
    return QByteArray::fromBase64(
            text.replace(QLatin1String("|"), QLatin1String("AAAA")).toLatin1());
}

} // namespace

class TestKavroClose : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void close_data();
    void close();
    void shortHeaderIsReset_data();
    void shortHeaderIsReset();
    void oldVersionDropsHeaders_data();
    void oldVersionDropsHeaders();

private:
    QList<MyListWidget *> lists() const;

    std::unique_ptr<RecordingDesktopServices> m_desktop;
    std::unique_ptr<RecordingTrayServices> m_tray;
    std::unique_ptr<RecordingMessages> m_messages;
    std::unique_ptr<Kavro> m_window;
};

void TestKavroClose::init()
{
    m_desktop = std::make_unique<RecordingDesktopServices>();
    m_tray = std::make_unique<RecordingTrayServices>();
    m_messages = std::make_unique<RecordingMessages>();
    resetSharedState();
    store()->clear();
    store()->sync();
    QFile::remove(taskFile());
}

void TestKavroClose::cleanup()
{
    resetSharedState();
    m_window.reset();
    resetCloseFlags();
    clearPendingQuit();
    m_messages.reset();
    m_tray.reset();
    m_desktop.reset();
}

// In the order of HeaderKeys.
QList<MyListWidget *> TestKavroClose::lists() const
{
    const Ui::KavroClass &form = m_window->form();
    return {form.DownloadList, form.UploadList, form.DownloadedList, form.UploadedList};
}

void TestKavroClose::close_data()
{
    QTest::addColumn<QVariant>("askBeforeClose");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("dontAskAgain");
    QTest::addColumn<bool>("exit");
    QTest::addColumn<bool>("shutdown");
    QTest::addColumn<bool>("dontSaveStates");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("taskFileSaved");
    QTest::addColumn<QVariant>("askAfter");

    const QVariant absent;
    const QVariant yes(true);
    QTest::newRow("no question by default") << absent << false << false << false << false << false
                                            << false << true << true << absent;
    QTest::newRow("asked, yes") << yes << true << false << false << false << false << true << true
                                << true << yes;
    QTest::newRow("asked, yes, don't ask again") << yes << true << true << false << false << false
                                                 << true << true << true << QVariant(false);
    QTest::newRow("asked, no") << yes << false << false << false << false << false << true << false
                               << false << yes;
    QTest::newRow("exit requested") << absent << false << false << true << false << false << false
                                    << true << false << absent;
    QTest::newRow("exit requested, would ask")
            << yes << false << false << true << false << false << false << true << false << yes;
    QTest::newRow("shutdown in progress")
            << yes << false << false << false << true << false << false << true << true << yes;
    QTest::newRow("headers not saved") << absent << false << false << false << false << true
                                       << false << true << true << absent;
    QTest::newRow("headers not saved, asked, no")
            << yes << false << false << false << false << true << true << false << false << yes;
}

void TestKavroClose::close()
{
    QFETCH(QVariant, askBeforeClose);
    QFETCH(bool, answer);
    QFETCH(bool, dontAskAgain);
    QFETCH(bool, exit);
    QFETCH(bool, shutdown);
    QFETCH(bool, dontSaveStates);
    QFETCH(bool, asked);
    QFETCH(bool, closes);
    QFETCH(bool, taskFileSaved);
    QFETCH(QVariant, askAfter);
    if (askBeforeClose.isValid())
        store()->setValue(AskKey, askBeforeClose);
    QVERIFY((m_window = buildQuietWindow()));
    QVERIFY(m_window->isVisible());
    QVERIFY(m_window->speedTimer()->isActive());
    QVERIFY(m_window->sizeTimer()->isActive());
    m_messages->answers = {answer};
    m_messages->rememberAnswer = dontAskAgain;
    exitRequested = exit;
    shutdownInProgress = shutdown;
    if (dontSaveStates)
        m_window->setProperty("dontSaveStates", 1);
    store()->remove(ToolBarsKey);
    store()->remove(GeometryKey);
    for (const QString &key : HeaderKeys)
        store()->remove(key);
    store()->sync();
    QFile::remove(taskFile());

    QCOMPARE(m_window->close(), closes);

    QCOMPARE(m_messages->messages.size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(m_messages->messages.at(0).kind, RecordingMessages::RememberedQuestion);
        QCOMPARE(m_messages->messages.at(0).title, QStringLiteral("Closing"));
        QCOMPARE(m_messages->messages.at(0).text,
                 QStringLiteral("Do you really want to close the application?"));
    }
    QCOMPARE(m_window->isVisible(), !closes);
    // The states are written before the question, so a refused close has saved them too.
    QVERIFY(onDisk(ToolBarsKey));
    QVERIFY(onDisk(GeometryKey));
    QCOMPARE(decoded(ToolBarsKey), m_window->saveState());
    QCOMPARE(decoded(GeometryKey), m_window->saveGeometry());
    for (int index = 0; index < HeaderKeys.size(); ++index) {
        QCOMPARE(onDisk(HeaderKeys.at(index)), !dontSaveStates);
        if (!dontSaveStates)
            QCOMPARE(decoded(HeaderKeys.at(index)), lists().at(index)->header()->saveState());
    }
    QCOMPARE(QFile::exists(taskFile()), taskFileSaved);
    QCOMPARE(closingApplication, taskFileSaved);
    QCOMPARE(m_window->speedTimer()->isActive(), !closes);
    QCOMPARE(m_window->sizeTimer()->isActive(), !closes);
    QCOMPARE(store()->value(AskKey), askAfter);
}

void TestKavroClose::shortHeaderIsReset_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("width");

    for (int list = 0; list < HeaderKeys.size(); ++list) {
        for (const int width : {99, 100})
            QTest::addRow("%s, %d px", qPrintable(HeaderKeys.at(list)), width) << list << width;
    }
}

// A saved header narrower than 100 px is unusable: it is replaced by the default, its key goes,
// and this run saves no header state at all.
void TestKavroClose::shortHeaderIsReset()
{
    QFETCH(int, list);
    QFETCH(int, width);
    const int columns = list < 2 ? 7 : 6;
    const QByteArray state = headerState(columns, width);
    const int firstWidth = width - (width / columns) * (columns - 1);
    store()->setValue(QStringLiteral("Main/KavroVersion"), QStringLiteral("2"));
    store()->setValue(HeaderKeys.at(list), compactText(state));
    QVERIFY((m_window = buildQuietWindow()));
    const bool reset = width < 100;
    QHeaderView *header = lists().at(list)->header();

    QCOMPARE(store()->contains(HeaderKeys.at(list)), !reset);
    QCOMPARE(m_window->property("dontSaveStates").toInt(), reset ? 1 : 0);
    if (!reset) {
        QCOMPARE(header->sectionSize(0), firstWidth);
        QCOMPARE(header->length(), width);
    }
    const int fixedPart = header->length() - header->sectionSize(columns - 1);

    QVERIFY(m_window->close());
    for (const QString &key : HeaderKeys)
        QCOMPARE(onDisk(key), !reset);
    if (!reset)
        return;
    // The reset header is usable without what the last section's stretch adds on a shown page.
    QVERIFY(header->stretchLastSection());
    QVERIFY2(fixedPart >= 100, qPrintable(QString::number(fixedPart)));
}

void TestKavroClose::oldVersionDropsHeaders_data()
{
    QTest::addColumn<QVariant>("version");
    QTest::addColumn<bool>("dropped");

    QTest::newRow("absent") << QVariant() << true;
    QTest::newRow("1.95") << QVariant(QStringLiteral("1.95")) << true;
    QTest::newRow("1.96") << QVariant(QStringLiteral("1.96")) << false;
    QTest::newRow("2") << QVariant(QStringLiteral("2")) << false;
}

void TestKavroClose::oldVersionDropsHeaders()
{
    QFETCH(QVariant, version);
    QFETCH(bool, dropped);
    const int width = 500;
    if (version.isValid())
        store()->setValue(QStringLiteral("Main/KavroVersion"), version);
    for (int list = 0; list < HeaderKeys.size(); ++list)
        store()->setValue(HeaderKeys.at(list), compactText(headerState(list < 2 ? 7 : 6, width)));
    QVERIFY((m_window = buildQuietWindow()));

    // The saved first column is 74 px wide on the active lists and 85 px on the finished ones;
    // the window's own is 240 px and 400 px.
    for (int list = 0; list < HeaderKeys.size(); ++list) {
        const bool active = list < 2;
        QCOMPARE(store()->contains(HeaderKeys.at(list)), !dropped);
        QCOMPARE(lists().at(list)->header()->sectionSize(0),
                 dropped ? (active ? 240 : 400) : (active ? 74 : 85));
    }
    QCOMPARE(store()->value(QStringLiteral("Main/KavroVersion")).toString(), QStringLiteral("2"));
    QCOMPARE(m_window->property("dontSaveStates").toInt(), 0);
}

QTEST_MAIN(TestKavroClose)
#include "tst_kavroclose.moc"
