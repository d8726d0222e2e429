/*
 * Drives the account dialog, its buttons and the menu action that opens it, against two local
 * service processes, one of which delays its web login. Qt Test starts both once in initTestCase,
 * then runs init and cleanup around each test and data row. init rebuilds the shared session
 * record, settings and stored credentials, which the tests adjust before they create the dialog.
 * Opened addresses and messages go to recorders, so the tests can check them afterwards.
 */
#include <QtTest>

#include <QApplication>
#include <QLocale>
#include <QPointer>
#include <memory>

#include "app/kavro.h"
#include "core/appflags.h"
#include "core/fileserverlist.h"
#include "core/sessioninfo.h"
#include "core/tools.h"
#include "core/userauth.h"
#include "dialogs/accountinfo.h"
#include "peerprocess.h"
#include "recordingdesktopservices.h"
#include "recordingmessages.h"
#include "recordingtrayservices.h"
#include "sharedstate.h"
#include "unusedaddress.h"

namespace {

// The session id the fake service hands its built-in free account.
const QString FreeGuidPrefix = QStringLiteral("guid-1001-");

QSettings *store()
{
    return Tools::instance()->settings();
}

// Stands in for the main window as the receiver of the logout's relogin.
class ReloginTarget : public QWidget
{
    Q_OBJECT

public:
    // One entry for each call, in order of arrival, so a test can check both how often and with
    // what argument it was called.
    QList<bool> calls;

private slots:
    // The dialog cannot know this class, so the call reaches it through the meta-object by name
    // and signature; changing either breaks the logout test.
    void UpdateAccountStatus(bool relogin) { calls.append(relogin); }
};

// Formats with the default locale, as the expected text must follow the machine's decimal sign:
// 1.5 becomes 1.50 where that is a point.
QString largeNumber(double value, const QString &unit)
{
    return "<span style=\"font-size: 16px;\">" + QLocale().toString(value, 'f', 2) + " </span> "
            + unit;
}

} // namespace

class TestAccountInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void transferLabel_data();
    void transferLabel();
    void accountType_data();
    void accountType();
    void markupInTheAddress();
    void logout();
    void pageButtons_data();
    void pageButtons();
    void closedDuringSlowFetch();
    void actionRunsItModally();

private:
    PeerProcess m_slowWeb;
    QString m_slowHost;
    PeerProcess m_web;
    QString m_host;
    std::unique_ptr<RecordingDesktopServices> m_desktop;
    std::unique_ptr<RecordingMessages> m_messages;
};

void TestAccountInfo::initTestCase()
{
    // Port 0 lets the system choose a free port, so parallel runs do not collide. The chosen one
    // is taken from the service's output: the section call keeps what follows the first space.
    QVERIFY(m_web.start({"--login-ports", "0", "--web-port", "0"}));
    m_host = m_web.address() + ':' + m_web.waitFor("web-port ").section(' ', 1);
    QVERIFY(m_slowWeb.start(
            {"--login-ports", "0", "--web-port", "0", "--web-login-delay", "1500"}));
    m_slowHost = m_slowWeb.address() + ':' + m_slowWeb.waitFor("web-port ").section(' ', 1);
}

void TestAccountInfo::init()
{
    // The reset has to come first, or it would undo the session values and credentials set below.
    resetSharedState();
    store()->clear();
    store()->setValue("Connection/WebHost", m_host);
    UnusedAddress::pointAtNoService(store());
    storedUserData
            = UserAuth(QStringLiteral("free"), QStringLiteral("free")).encodeStoredCredentials();
    sessionRecord.login = QStringLiteral("free");
    sessionRecord.email = QStringLiteral("free@kavro.invalid");
    m_desktop = std::make_unique<RecordingDesktopServices>();
    m_messages = std::make_unique<RecordingMessages>();
}

void TestAccountInfo::cleanup()
{
    // Runs after every test and row, so a message nobody expected fails the test that caused it.
    QCOMPARE(m_messages->messages.size(), 0);
    m_messages.reset();
    m_desktop.reset();
}

void TestAccountInfo::transferLabel_data()
{
    QTest::addColumn<qint64>("left");
    QTest::addColumn<QString>("text");

    // The rows sit around the changes of unit: 1023 is the last value still shown in bytes, and 3
    // shifted by 29 is 1610612736 bytes, one and a half times 2 to the 30th.
    QTest::newRow("nothing") << qint64(0) << largeNumber(0, "B");
    QTest::newRow("just below a KB") << qint64(1023) << largeNumber(1023, "B");
    QTest::newRow("1.5 GiB") << (qint64(3) << 29) << largeNumber(1.5, "GB");
}

void TestAccountInfo::transferLabel()
{
    QFETCH(qint64, left);
    QFETCH(QString, text);

    // The session values are set before the dialog is created, because it fills its labels while
    // it is built.
    sessionRecord.transferLeft = left;
    sessionRecord.points = 7;
    AccountInfo dialog(nullptr);
    QCOMPARE(dialog.form().label_4->text(), text);
    QCOMPARE(dialog.form().label_6->text(),
             QStringLiteral("<span style=\"font-size: 16px;\">7 </span> points"));
    QVERIFY(dialog.form().label_4->toolTip().startsWith("When you run out of transfer"));
}

void TestAccountInfo::accountType_data()
{
    QTest::addColumn<qint32>("flags");
    QTest::addColumn<QDate>("expiry");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("limitsTip");

    QTest::newRow("premium") << qint32(AccountFlag::Premium) << QDate(2031, 2, 3) << "Premium"
                             << "2031-02-03" << false;
    QTest::newRow("free") << qint32(AccountFlag::BandwidthLimited) << QDate() << "Free"
                          << "" << true;
}

void TestAccountInfo::accountType()
{
    QFETCH(qint32, flags);
    QFETCH(QDate, expiry);
    QFETCH(QString, type);
    QFETCH(QString, date);
    QFETCH(bool, limitsTip);

    sessionRecord.accountFlags = flags;
    sessionRecord.premiumExpiry = expiry;
    FileServerList::instance()->setAccountDownloadLimit(300);
    AccountInfo dialog(nullptr);
    const Ui::AccountInfo &form = dialog.form();
    QCOMPARE(form.groupBox_3->title(), QStringLiteral("free - account details"));
    QCOMPARE(form.label->text(), QStringLiteral("E-mail: free@kavro.invalid"));
    QCOMPARE(form.label_8->text(), type);
    QCOMPARE(form.label_10->text(), date);
    const QString tip = form.label_8->toolTip();
    // The list of limits must be there for the free account and missing for the premium one,
    // although both rows set the same download limit.
    QCOMPARE(!tip.isEmpty(), limitsTip);
    if (limitsTip) {
        QVERIFY2(tip.contains("<li>Download speed: 300 KB/s</li>"), qPrintable(tip));
        QVERIFY2(tip.contains("visit <a href=\"http://" + m_host + "/payments.html\">" + m_host
                              + "</a> and buy premium account."),
                 qPrintable(tip));
    }
}

// The address is the service's: tags in it are shown as typed, not rendered.
void TestAccountInfo::markupInTheAddress()
{
    sessionRecord.email = QStringLiteral("<b>big</b><img src=\"x\">@kavro.invalid");
    AccountInfo dialog(nullptr);
    const QLabel *label = dialog.form().label;
    // The format is checked as well as the text: text() returns the string unchanged even when the
    // label would render its tags.
    QCOMPARE(label->text(), "E-mail: " + sessionRecord.email);
    QCOMPARE(label->textFormat(), Qt::PlainText);
}

void TestAccountInfo::logout()
{
    // The credentials are put into the settings too, so that their removal from both places can be
    // seen.
    store()->setValue("Main/UserData", storedUserData);
    ReloginTarget window;
    QPointer<AccountInfo> dialog = new AccountInfo(&window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();

    QTest::mouseClick(dialog->form().logoutButton, Qt::LeftButton);
    QVERIFY(storedUserData.isEmpty());
    QVERIFY(!store()->contains("Main/UserData"));
    // Right after the click the dialog is hidden but still exists, and the relogin has not been
    // called. Both the call and the deletion arrive only when the waiting checks below run the
    // event loop.
    QVERIFY(dialog && dialog->isHidden());
    QCOMPARE(window.calls, QList<bool>());
    QTRY_COMPARE(window.calls, QList<bool>{true});
    QTRY_VERIFY(!dialog);
}

void TestAccountInfo::pageButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("page");

    QTest::newRow("buy transfer") << "buyTransfer"
                                  << "/payments.html";
    QTest::newRow("hand over transfer") << "handOverTransfer"
                                        << "/give_transfer.html";
    QTest::newRow("redeem points") << "redeemPoints"
                                   << "/redeem_points.html";
    QTest::newRow("hand over points") << "handOverPoints"
                                      << "/give_points.html";
}

void TestAccountInfo::pageButtons()
{
    QFETCH(QString, button);
    QFETCH(QString, page);

    AccountInfo dialog(nullptr);
    dialog.show();
    // The rows hold object names, so renaming a button in the form makes this lookup return null.
    QTest::mouseClick(dialog.findChild<QPushButton *>(button), Qt::LeftButton);
    QCOMPARE(m_desktop->urls.size(), 1);
    const QUrl url = m_desktop->urls.at(0);
    // The address is compared without its query, because the session id in it is known only by its
    // prefix.
    QCOMPARE(url.scheme() + "://" + url.authority() + url.path(), "http://" + m_host + page);
    QVERIFY2(url.query().startsWith("guid=" + FreeGuidPrefix), qPrintable(url.toString()));
    QVERIFY(dialog.isVisible());
}

// The web host holds its answer while the window is closed; closing deletes it.
void TestAccountInfo::closedDuringSlowFetch()
{
    store()->setValue("Connection/WebHost", m_slowHost);
    QPointer<AccountInfo> dialog = new AccountInfo(nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    // The click does not return until the fetch is over or given up, so the close has to come from
    // a timer that fires in the event loop running meanwhile.
    QTimer::singleShot(300, dialog, &QWidget::close);
    QTest::mouseClick(dialog->form().buyTransfer, Qt::LeftButton);

    QVERIFY(!dialog);
    // Waits until the service has reported the login; checking earlier could pass simply because
    // the answer was still on its way.
    QVERIFY(!m_slowWeb.waitFor("web-login free ok").isEmpty());
    QCOMPARE(m_desktop->urls, QList<QUrl>());
}

void TestAccountInfo::actionRunsItModally()
{
    RecordingTrayServices tray;
    sessionRecord.rights = RightsFlag::CanDownload | RightsFlag::CanUpload;
    sessionRecord.accountFlags = AccountFlag::Premium;
    Kavro window;
    QPointer<QWidget> seen;
    bool modal = false;
    // Triggering the action blocks until the dialog closes, so the inspection is queued beforehand
    // and runs inside the dialog's own loop. It has to close the dialog as well, or the trigger
    // would never return.
    QTimer::singleShot(0, [&] {
        seen = qobject_cast<AccountInfo *>(QApplication::activeModalWidget());
        modal = seen && seen->isModal() && seen->parentWidget() == &window;
        if (seen)
            seen->close();
    });
    window.form().actionAccount_Information->trigger();

    QVERIFY(modal);
    // exec deletes a window that deletes itself on close as it returns.
    QVERIFY(!seen);
}

// Supplies main with a QApplication, which the widgets need; the moc include follows because the
// Q_OBJECT classes are defined in this source file.
QTEST_MAIN(TestAccountInfo)
#include "tst_accountinfo.moc"
