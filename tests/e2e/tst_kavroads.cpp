#include <QtTest>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <limits>
#include <memory>

#include "app/adscontroller.h"
#include "app/adwidget.h"
#include "app/kavro.h"
#include "app/loginform.h"
#include "core/adsrecord.h"
#include "core/appflags.h"
#include "core/sessioninfo.h"
#include "core/tools.h"
#include "core/userauth.h"
#include "peerprocess.h"
#include "recordingdesktopservices.h"
#include "recordingmessages.h"
#include "recordingtrayservices.h"
#include "sharedstate.h"
#include "transferfixtures.h"

namespace {

QSettings *store()
{
    return Tools::instance()->settings();
}

} // namespace

// The main window's advertisements against the fake service: a picture in the tool bar and an
// HTML pop-up shown at once, for the built-in anonymous, free and premium accounts.
class TestKavroAds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void anonymousStartShowsAds();
    void popUpInterval_data();
    void popUpInterval();
    void loginFromTheForm_data();
    void loginFromTheForm();
    void addTransferOpensPayments_data();
    void addTransferOpensPayments();

private:
    AdsController *ads() const { return m_window->findChild<AdsController *>(); }

    PeerProcess m_peer;
    QString m_web;
    std::unique_ptr<RecordingDesktopServices> m_desktop;
    std::unique_ptr<RecordingTrayServices> m_tray;
    std::unique_ptr<RecordingMessages> m_messages;
    std::unique_ptr<Kavro> m_window;
};

void TestKavroAds::initTestCase()
{
    // The web session's answer comes late, so that the window can go while it waits.
    QVERIFY(m_peer.start({"--login-ports",
                          "0",
                          "--web-port",
                          "0",
                          "--web-login-delay",
                          "300",
                          "--toolbar-ad",
                          "0:5:468:60",
                          "--popup-ad",
                          "3:8:300:250",
                          "--ad-interval",
                          "15",
                          "--ad-at-start",
                          "1"}));
    m_web = m_peer.address() + ':' + m_peer.waitFor("web-port ").section(' ', 1);
    store()->setValue("Connection/LoginHost", m_peer.address());
    store()->setValue("Connection/LSPort", m_peer.port(0));
    store()->setValue("Connection/WebHost", m_web);
}

// Every test starts as the program does without remembered credentials: anonymous.
void TestKavroAds::init()
{
    resetSharedState();
    QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).removeRecursively();
    storedUserData.clear();
    m_desktop = std::make_unique<RecordingDesktopServices>();
    m_tray = std::make_unique<RecordingTrayServices>();
    m_messages = std::make_unique<RecordingMessages>();
    QVERIFY(TransferFixtures::logIn("anonymous"));
    QVERIFY(sessionRecord.accountFlags & AccountFlag::Anonymous);
    m_window = std::make_unique<Kavro>();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTRY_VERIFY_WITH_TIMEOUT(ads()->toolBar() && ads()->toolBar()->isVisible(), 10000);
}

void TestKavroAds::cleanup()
{
    m_window.reset();
    m_messages.reset();
    m_tray.reset();
    m_desktop.reset();
}

// The tool bar shows its picture, the pop-up shows at once and is reported each time it shows.
void TestKavroAds::anonymousStartShowsAds()
{
    AdToolBar *bar = ads()->toolBar();
    QCOMPARE(m_window->toolBarArea(bar), Qt::BottomToolBarArea);
    QVERIFY(bar->adWidget()->isLoaded());
    QCOMPARE(bar->adWidget()->cachedFile(),
             AdWidget::cachePath("http://" + m_web + "/ads/banner.png"));
    QVERIFY(ads()->popUp()->isVisible());
    QVERIFY(ads()->timer()->isActive());
    QCOMPARE(ads()->timer()->interval(), 15 * 60000);
    QCOMPARE(m_peer.waitFor("ad-shown "), QStringLiteral("ad-shown 8 user 1000"));

    // Each timeout offers the pop-up again: a closed one comes back, an open one is left alone.
    ads()->popUp()->close();
    ads()->timer()->start(1);
    QTRY_VERIFY(ads()->popUp()->isVisible());
    QTest::qWait(50);
    // A later request on the same connection comes after every report sent before it.
    QVERIFY(TransferFixtures::logIn("anonymous"));
    QCOMPARE(m_peer.count("ad-shown 8 user 1000"), 2);
}

void TestKavroAds::popUpInterval_data()
{
    QTest::addColumn<qint32>("minutes");
    QTest::addColumn<int>("intervalMs");

    constexpr int Longest = std::numeric_limits<int>::max();
    QTest::newRow("longest that fits") << 35791 << 35791 * 60000;
    QTest::newRow("just beyond an int") << 35792 << Longest;
    QTest::newRow("wraps to seconds in int") << 71583 << Longest;
    QTest::newRow("largest") << std::numeric_limits<qint32>::max() << Longest;
}

// A long interval from the service waits as long as a timer can, never a short wrapped time.
void TestKavroAds::popUpInterval()
{
    QFETCH(qint32, minutes);
    QFETCH(int, intervalMs);

    // The account update of a free account, which makes the pop-up timer anew.
    adsRecord.popUpInterval = minutes;
    sessionRecord.accountFlags = 0;
    QMetaObject::invokeMethod(m_window.get(), "UpdateAccountStatus", Q_ARG(bool, false));
    QVERIFY(ads()->timer()->isActive());
    QCOMPARE(ads()->timer()->interval(), intervalMs);
}

void TestKavroAds::loginFromTheForm_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<bool>("premium");

    QTest::newRow("premium") << "premium" << true;
    QTest::newRow("free") << "free" << false;
}

// Premium takes every advertisement away; a free account gets a new pop-up and timer and keeps
// the tool bar.
void TestKavroAds::loginFromTheForm()
{
    QFETCH(QString, login);
    QFETCH(bool, premium);

    QPointer<QTimer> timer = ads()->timer();
    QPointer<AdsPopup> popup = ads()->popUp();
    QPointer<AdToolBar> bar = ads()->toolBar();
    QVERIFY(timer && popup && bar);
    const LoginForm *form = m_window->findChild<LoginForm *>();
    auto *name = form->form()->findChild<QLineEdit *>("loginEdit");
    auto *password = form->form()->findChild<QLineEdit *>("passEdit");
    QTest::keyClicks(name, login);
    QTest::keyClicks(password, login);
    QTest::keyClick(password, Qt::Key_Return);
    QPushButton *no = nullptr;
    for (QPushButton *button : m_window->findChildren<QPushButton *>()) {
        if (button->text() == QLatin1String("No"))
            no = button;
    }
    QVERIFY(no);
    QTest::mouseClick(no, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!form->form(), 10000);

    QTRY_VERIFY(!timer && !popup);
    QCOMPARE(!ads()->timer(), premium);
    QCOMPARE(!ads()->popUp(), premium);
    QCOMPARE(!ads()->toolBar(), premium);
    QCOMPARE(!bar, premium);
    if (premium)
        return;
    QCOMPARE(ads()->toolBar(), bar.data());
    QTRY_VERIFY(bar->isVisible());
    QVERIFY(ads()->popUp()->isVisible());
    QVERIFY(ads()->timer()->isActive());
}

void TestKavroAds::addTransferOpensPayments_data()
{
    QTest::addColumn<bool>("windowStays");

    QTest::newRow("window stays") << true;
    QTest::newRow("window gone") << false;
}

void TestKavroAds::addTransferOpensPayments()
{
    QFETCH(bool, windowStays);

    if (!windowStays)
        QTimer::singleShot(100, this, [this] { m_window.reset(); });
    m_window->form().actionDodaj_transfer->trigger();
    const QString guid = "guid-1000-" + QByteArray("anonymous").toHex().left(16);
    const QList<QUrl> expected{QUrl("http://" + m_web + "/payments.html?guid=" + guid)};
    QCOMPARE(m_desktop->urls, windowStays ? expected : QList<QUrl>());
}

QTEST_MAIN(TestKavroAds)
#include "tst_kavroads.moc"
